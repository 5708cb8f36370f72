// Database fixtures: one template from zire-setup, copied per test.
#include "dbtestsupport.h"

#include "database.h"
#include "messages.h"
#include "row_list.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zire::test {

// zire-setup takes seconds (isql-fb and the engine's forced writes), and
// every test case is a process of its own: the template is made once per
// build of zire-setup and kept in the build folder, which every process of
// a ctest run shares. Its name carries the tool's digest, so a rebuilt
// set-up (new scripts) makes a new template.
static QString make_template(const QTemporaryDir &dir)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", dir.path() + "/data");
    env.insert("XDG_CONFIG_HOME", dir.path() + "/config");
    p.setProcessEnvironment(env);
    p.start(build_dir() + "/zire-setup", {});
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        ADD_FAILURE() << "zire-setup failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    const QString made = dir.path() + "/data/Zire/Zire.gdb";
    if (!QFile::exists(made)) {
        ADD_FAILURE() << "zire-setup made no " << made.toStdString();
        return {};
    }
    return made;
}

static QString template_database()
{
    static QString path;
    if (!path.isEmpty())
        return path;
    QFile tool(build_dir() + "/zire-setup");
    if (!tool.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "no " << tool.fileName().toStdString();
        return {};
    }
    QCryptographicHash digest(QCryptographicHash::Sha1);
    digest.addData(&tool);
    const QString folder = build_dir() + "/test-databases";
    QDir().mkpath(folder);
    const QString kept = folder + "/Zire-" + QString::fromLatin1(digest.result().toHex().left(16)) + ".gdb";
    QLockFile lock(folder + "/making.lock");
    lock.setStaleLockTime(0);
    if (!lock.tryLock(300000)) {
        ADD_FAILURE() << "cannot lock " << folder.toStdString();
        return {};
    }
    if (!QFile::exists(kept)) {
        const QTemporaryDir dir(folder + "/making-XXXXXX");
        const QString made = make_template(dir);
        if (made.isEmpty() || !QFile::rename(made, kept)) {
            ADD_FAILURE() << "cannot keep the template database as " << kept.toStdString();
            return {};
        }
    }
    path = kept;
    return path;
}

QString install_database(const TempHome &home)
{
    const QString target = home.data("Zire.gdb");
    QFile::remove(target);
    const QString source = template_database();
    if (source.isEmpty() || !QFile::copy(source, target))
        ADD_FAILURE() << "cannot copy the template database";
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                      | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther);
    return target;
}

QString open_database(const TempHome &home)
{
    const QString path = install_database(home);
    try {
        Database::current().open(path, DbCredentials{});
    } catch (const DbError &e) {
        ADD_FAILURE() << "cannot open " << path.toStdString() << ": " << e.text().toStdString();
    }
    return path;
}

DbHome::DbHome() : gdb(open_database(*this)) {}
DbHome::~DbHome() { Database::current().close(); }

void sql(const QString &statement, const QVariantMap &params) { Database::current().exec(statement, params); }

QStringList dump(const QString &statement)
{
    QStringList out;
    for (const QSqlRecord &r : Database::current().select(statement)) {
        QStringList cells;
        for (int i = 0; i < r.count(); ++i) {
            if (r.isNull(i))
                cells << QStringLiteral("<null>");
            else if (r.value(i).typeId() == QMetaType::QDate && r.value(i).toDate() == QDate::currentDate())
                cells << QStringLiteral("today");
            else
                cells << r.value(i).toString().trimmed();
        }
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

void add_suppliers()
{
    sql("insert into POSTAV(KODSEND,NAMESEND,DEL) values(1,'Лукойл',0)");
    sql("insert into POSTAV(KODSEND,NAMESEND,DEL) values(2,'Роснефть',0)");
}

void add_products(int count)
{
    static const char *const products[] = {"'Бензин АИ-92','0092'", "'Дизельное топливо','0050'", "'Керосин','12A4'",
                                           "'Мазут','7'", "'Масло','A1'"};
    for (int key = 1; key <= count && key <= int(std::size(products)); ++key)
        sql(QStringLiteral("insert into NP(KODNP,NAMENP,CODENP,DEL) values(%1,%2,0)")
                .arg(key)
                .arg(QString::fromUtf8(products[key - 1])));
}

void add_task_row(const TaskRow &t, const QString &table)
{
    sql("insert into " + table
            + "(KODP,KODMS,DATE1,TIME1,NUMTTN,KOL_TC,TIP_BD,FIO,PRIZN,KODSEND) "
              "values(:P,:MS,:D,'10:00:00',:N,:K,:B,:F,:S,-1)",
        {{"P", t.console}, {"MS", t.dipstick}, {"D", t.date}, {"N", t.number}, {"K", t.cars}, {"B", t.kind},
         {"F", t.fio}, {"S", t.state}});
}

static QString cells(ui::RowList *list, int row)
{
    QStringList out;
    for (int c = 0; c < list->model()->columnCount(); ++c)
        out << list->cell(row, c);
    return out.join(QLatin1Char('|'));
}

QStringList shown(ui::RowList *list)
{
    QStringList out;
    for (int row = 0; row < list->rowCount(); ++row)
        out << cells(list, row);
    return out;
}

QString cursor_row(ui::RowList *list)
{
    const int row = list->currentRow();
    return row < 0 ? QString() : cells(list, row);
}

void run(ui::Capture &capture, QDialog *window, std::function<void(QDialog &)> body)
{
    capture.script(window->objectName(), [&](QDialog &d) { body(d); });
    ui::exec_modal(*window);
}

DbCredentials server_credentials()
{
    DbCredentials c;
    c.password = qEnvironmentVariable("ZIRE_DB_PASSWORD", c.password);
    return c;
}

bool server_listening()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(3050);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
    if (fd >= 0)
        close(fd);
    return ok;
}

QStringList stored_journal_events()
{
    QStringList out;
    const Rows rows = Database::current().select(
        "select KIND,OBJ,NUMTTN,NUM_TC,OBJ_KEY,OPERATOR,BEFORE_TEXT,AFTER_TEXT from JOURNAL order by ID");
    for (const QSqlRecord &r : rows) {
        QStringList cells;
        for (int i = 0; i < r.count(); ++i) {
            const QVariant v = r.value(i);
            cells << (v.isNull() ? QStringLiteral("<null>")
                                 : v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray())
                                                                       : v.toString());
        }
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

} // namespace zire::test
