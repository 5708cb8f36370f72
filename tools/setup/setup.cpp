// zire-setup: creates Zire.gdb from the supplied SQL scripts when it is missing,
// on request an empty measurements store (IZ.mdb, table TDATA), and for the
// server's administrator the upgrade of the schema and Zire's own login.
#include "database.h"
#include "paths.h"
#include "upgrade.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

const char *const scripts[] = {"01_schema.sql", "02_procedures.sql", "03_gtab.sql"};

QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

QByteArray script_text(const QString &sql_dir, const QString &name)
{
    QFile f(sql_dir.isEmpty() ? QStringLiteral(":/sql/") + name : QDir(sql_dir).filePath(name));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QString sql_literal(const QString &text)
{
    QString t = text;
    return QLatin1Char('\'') + t.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

// Builds the database under a temporary name beside the target and moves it
// into place only when every script has run, so a failed run leaves nothing.
int create_database(const QString &target, const QString &sql_dir, const QString &isql)
{
    // A name that links to a file not made yet: the database goes where it points.
    const QFileInfo named(target);
    const QFileInfo info(named.isSymLink() ? named.symLinkTarget() : named.absoluteFilePath());
    // Folders this run makes, deepest first: a failed run takes them away again.
    QStringList made;
    for (QString dir = info.absolutePath(); !QFileInfo::exists(dir); dir = QFileInfo(dir).absolutePath())
        made << dir;
    const auto fail = [&made] {
        for (const QString &dir : made)
            QDir().rmdir(dir);
        return 1;
    };
    if (!QDir().mkpath(info.absolutePath())) {
        err() << "zire-setup: cannot create folder " << info.absolutePath() << Qt::endl;
        return fail();
    }
    const QString part = info.absoluteFilePath() + QStringLiteral(".part-") + QString::number(QCoreApplication::applicationPid());
    QFile::remove(part);

    QByteArray script = "set sql dialect 3;\ncreate database " + sql_literal(part).toUtf8()
        + " user 'SYSDBA' page_size 8192 default character set WIN1251;\n";
    for (const char *name : scripts) {
        const QByteArray text = script_text(sql_dir, QString::fromLatin1(name));
        if (text.isEmpty()) {
            err() << "zire-setup: script " << name << " not found" << Qt::endl;
            return fail();
        }
        script += "\n/* " + QByteArray(name) + " */\n" + text;
    }
    QTemporaryDir tmp;
    const QString script_path = tmp.filePath(QStringLiteral("create.sql"));
    QFile sf(script_path);
    if (!tmp.isValid() || !sf.open(QIODevice::WriteOnly) || sf.write(script) != script.size()) {
        err() << "zire-setup: cannot write a temporary script" << Qt::endl;
        return fail();
    }
    sf.close();

    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // The scripts are UTF-8 text: without a connection character set isql
    // would store their bytes as they are, and a Cyrillic type name in a
    // WIN1251 column would come out garbled.
    p.start(isql, {QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("-ch"), QStringLiteral("UTF8"),
                   QStringLiteral("-i"), script_path});
    const bool finished = p.waitForFinished(300000);
    const QByteArray out = p.readAll();
    if (!finished || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        err() << "zire-setup: " << isql << " failed:\n" << QString::fromLocal8Bit(out) << Qt::endl;
        QFile::remove(part);
        return fail();
    }
    // link() never replaces a name that exists; a rename that fails falls back
    // to copying over whatever appeared at the name meanwhile.
    const QString made_path = info.absoluteFilePath();
    bool placed = ::link(QFile::encodeName(part).constData(), QFile::encodeName(made_path).constData()) == 0;
    const bool taken = !placed && errno == EEXIST;
    if (!placed && !taken) // a file system without hard links
        placed = QFile::rename(part, made_path);
    QFile::remove(part);
    if (!placed) {
        // Someone made the database meanwhile: keep theirs.
        if (taken || QFileInfo::exists(made_path)) {
            QTextStream(stdout) << "zire-setup: " << target << " exists, left as it is" << Qt::endl;
            return 0;
        }
        err() << "zire-setup: cannot move the new database to " << target << Qt::endl;
        return fail();
    }
    QTextStream(stdout) << "zire-setup: created " << target << Qt::endl;
    return 0;
}

// Every column accepts an empty value: the task list writes rows of a tank-car
// number and fill height only.
const char *const tdata_sql = "create table TDATA (Snum text, Date date, Time text, CodeNP text, TypeZC text, "
                              "NameZC text, Level real, Temp real, Volume real)";

// Copies a file to a name that must not exist yet; O_EXCL refuses one that
// does, as link() would. Sets errno and leaves nothing behind on failure.
bool copy_to_new_file(const QString &from, const QString &to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = source.readAll();
    const int fd = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    const bool written = done == bytes.size() && ::fsync(fd) == 0;
    const int write_error = errno;
    if (::close(fd) != 0 || !written) {
        ::unlink(QFile::encodeName(to).constData());
        errno = written ? errno : write_error;
        return false;
    }
    return true;
}

// Makes an empty store under a temporary name and links it into place, so an
// existing file is never overwritten, not even one that appears meanwhile.
int create_measurements_store(const QString &target)
{
    const QFileInfo info(target);
    if (info.exists() || info.isSymLink()) {
        err() << "zire-setup: " << target << " exists; an existing store is never overwritten" << Qt::endl;
        return 1;
    }
    if (!QFileInfo(info.absolutePath()).isDir()) {
        err() << "zire-setup: folder " << info.absolutePath() << " does not exist" << Qt::endl;
        return 1;
    }
    const QString part = info.absoluteFilePath() + QStringLiteral(".part-") + QString::number(QCoreApplication::applicationPid());
    QFile::remove(part);
    QString failure;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("store"));
        db.setDatabaseName(part);
        if (!db.open()) {
            failure = db.lastError().text();
        } else {
            QSqlQuery q(db);
            if (!q.exec(QString::fromLatin1(tdata_sql)))
                failure = q.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("store"));
    if (!failure.isEmpty()) {
        QFile::remove(part);
        err() << "zire-setup: cannot create " << target << ": " << failure << Qt::endl;
        return 1;
    }
    bool placed = ::link(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()) == 0;
    int link_error = errno;
    if (!placed && link_error != EEXIST) { // a file system without hard links
        placed = copy_to_new_file(part, target);
        link_error = errno;
    }
    QFile::remove(part);
    if (!placed) {
        if (link_error == EEXIST)
            err() << "zire-setup: " << target << " exists; an existing store is never overwritten" << Qt::endl;
        else
            err() << "zire-setup: cannot create " << target << ": " << qt_error_string(link_error) << Qt::endl;
        return 1;
    }
    QTextStream(stdout) << "zire-setup: created " << target << " (empty table TDATA)" << Qt::endl;
    return 0;
}

// The administrator's login, as Firebird's own tools take it: ISC_USER and
// ISC_PASSWORD in the environment, never on the command line.
zire::DbCredentials administrator()
{
    zire::DbCredentials c;
    c.user = qEnvironmentVariable("ISC_USER", QStringLiteral("SYSDBA"));
    c.password = qEnvironmentVariable("ISC_PASSWORD");
    return c;
}

bool open_as_administrator(const QString &connection)
{
    try {
        zire::Database::current().open(connection, administrator());
        return true;
    } catch (const zire::DbError &e) {
        err() << "zire-setup: cannot open " << connection << ":\n" << e.text() << Qt::endl;
        return false;
    }
}

// `quiet` keeps standard output for the login's INI lines.
int upgrade_schema(const QString &connection, bool quiet)
{
    if (!open_as_administrator(connection))
        return 1;
    zire::Database &db = zire::Database::current();
    try {
        zire::run_schema_upgrade(db, [quiet](const QString &statement) {
            QTextStream(quiet ? stderr : stdout) << "zire-setup: " << statement << Qt::endl;
        });
    } catch (const zire::SchemaOutOfDate &e) {
        err() << "zire-setup: " << e.user() << " may not change the schema of " << connection
              << "; run this as the server's administrator (ISC_USER, ISC_PASSWORD)" << Qt::endl;
        return 1;
    } catch (const zire::DbError &e) {
        err() << "zire-setup: the upgrade of " << connection << " failed:\n" << e.text() << Qt::endl;
        return 1;
    }
    QTextStream(quiet ? stderr : stdout) << "zire-setup: " << connection << " is up to date" << Qt::endl;
    db.close();
    return 0;
}

// A password of `length` letters and digits from the system's random source;
// 62 signs give almost six bits each.
QString generated_password(int length)
{
    static const QString signs = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    QString p;
    for (int i = 0; i < length; ++i)
        p += signs[int(QRandomGenerator::system()->bounded(quint32(signs.size())))];
    return p;
}

int create_login(const QString &connection, const QString &requested)
{
    // The name goes into DDL, where nothing can be bound: a plain identifier only.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z][A-Za-z0-9_]{0,30}$"));
    if (!identifier.match(requested).hasMatch()) {
        err() << "zire-setup: a login name is a letter and then letters, digits or _, at most 31" << Qt::endl;
        return 1;
    }
    const QString name = requested.toUpper();
    if (name == QLatin1String("SYSDBA")) {
        err() << "zire-setup: SYSDBA is the server's administrator, not Zire's login" << Qt::endl;
        return 1;
    }
    if (!open_as_administrator(connection))
        return 1;
    zire::Database &db = zire::Database::current();
    try {
        if (!zire::planned_upgrade(db).isEmpty()) {
            err() << "zire-setup: the schema of " << connection << " is out of date; run zire-setup --database "
                  << connection << " --upgrade first" << Qt::endl;
            return 1;
        }
        if (!db.select(QStringLiteral("select 1 from SEC$USERS where SEC$USER_NAME = :N"), {{QStringLiteral("N"), name}})
                 .isEmpty()) {
            err() << "zire-setup: the server already has a user " << name
                  << "; choose another name or drop that user first" << Qt::endl;
            return 1;
        }
        const QString password = generated_password(24);
        // The password is letters and digits only, so it cannot leave its quotes.
        db.exec(QStringLiteral("create user %1 password '%2'").arg(name, password));
        try {
            const QStringList grants = zire::login_grants(db, name);
            zire::SqlTransaction tr(db);
            for (const QString &grant : grants) {
                QSqlQuery q(db.connection());
                if (!q.exec(grant))
                    throw zire::DbError(grant + QLatin1Char('\n') + q.lastError().text());
            }
            tr.commit();
        } catch (const zire::DbError &) {
            // No login with half its rights.
            try {
                db.exec(QStringLiteral("drop user %1").arg(name));
            } catch (const zire::DbError &e) {
                err() << "zire-setup: the login " << name << " has no rights and could not be dropped:\n"
                      << e.text() << Qt::endl;
            }
            throw;
        }
        // The two INI lines and nothing else on standard output.
        QTextStream(stdout) << "DbUser=" << name << "\nDbPassword=" << password << Qt::endl;
    } catch (const zire::DbError &e) {
        err() << "zire-setup: cannot create the login " << name << ":\n" << e.text() << Qt::endl;
        return 1;
    }
    db.close();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zire-setup"));
    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral(
        "Creates the Zire database from its SQL scripts when it is missing; an existing file is never touched."));
    cli.addHelpOption();
    const QCommandLineOption database_opt({QStringLiteral("d"), QStringLiteral("database")},
        QStringLiteral("Database file to create (default: Zire.gdb in the data folder); with --upgrade or "
                       "--create-login a Firebird connection string (host:path, or an alias) as well."),
        QStringLiteral("path"));
    const QCommandLineOption sql_opt(QStringLiteral("sql-dir"),
        QStringLiteral("Folder with 01_schema.sql, 02_procedures.sql, 03_gtab.sql (default: the scripts built in)."),
        QStringLiteral("dir"));
    const QCommandLineOption isql_opt(QStringLiteral("isql"),
        QStringLiteral("Firebird's isql program (default: isql-fb or isql on PATH)."), QStringLiteral("program"));
    const QCommandLineOption store_opt(QStringLiteral("measurements"),
        QStringLiteral("Creates an empty measurements store (table TDATA) at this path instead; an existing file is "
                       "refused."),
        QStringLiteral("path"));
    const QCommandLineOption upgrade_opt(QStringLiteral("upgrade"),
        QStringLiteral("Brings the database named by --database (a file or a server's connection string) up to the "
                       "current schema, as the server's administrator: ISC_USER and ISC_PASSWORD in the environment."));
    const QCommandLineOption login_opt(QStringLiteral("create-login"),
        QStringLiteral("Creates Zire's own login NAME on the server of --database, with a generated password and the "
                       "rights Zire needs, as the server's administrator (ISC_USER, ISC_PASSWORD); prints the INI lines "
                       "DbUser= and DbPassword= on standard output."),
        QStringLiteral("NAME"));
    cli.addOptions({database_opt, sql_opt, isql_opt, store_opt, upgrade_opt, login_opt});
    cli.process(app);
    if (cli.isSet(store_opt))
        return create_measurements_store(cli.value(store_opt));

    const QString target = cli.isSet(database_opt) ? cli.value(database_opt) : zire::data_file(QStringLiteral("Zire.gdb"));
    if (cli.isSet(upgrade_opt) || cli.isSet(login_opt)) {
        zire::prepare_firebird_environment();
        if (cli.isSet(upgrade_opt) && upgrade_schema(target, cli.isSet(login_opt)) != 0)
            return 1;
        return cli.isSet(login_opt) ? create_login(target, cli.value(login_opt)) : 0;
    }
    if (QFileInfo::exists(target)) {
        QTextStream(stdout) << "zire-setup: " << target << " exists, left as it is" << Qt::endl;
        return 0;
    }
    QString isql = cli.value(isql_opt);
    if (isql.isEmpty())
        isql = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
    if (isql.isEmpty())
        isql = QStandardPaths::findExecutable(QStringLiteral("isql-fb"), {QStringLiteral("/usr/bin")});
    if (isql.isEmpty()) {
        err() << "zire-setup: Firebird's isql-fb not found (Debian package firebird3.0-utils)" << Qt::endl;
        return 1;
    }
    zire::prepare_firebird_environment();
    return create_database(target, cli.value(sql_opt), isql);
}
