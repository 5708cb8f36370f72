// Several PCs on one Firebird server: Zire's own login made by zire-setup, its
// rights, the encrypted wire, a schema out of date, and two PCs as two processes.
#include "act_store.h"
#include "app_fixture.h"
#include "inifile.h"
#include "journal.h"
#include "paths.h"
#include "startup.h"
#include "task_report_store.h"
#include "tasks_store.h"
#include "text1251.h"
#include "upgrade.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

using namespace zire;
using namespace zire::test;

namespace {

struct ToolRun {
    int code = -1;
    QString out;
    QString err;
};

// A tool of the build run as the server's administrator runs it (the
// administrator's login in Firebird's own ISC_USER and ISC_PASSWORD), or, not
// as the administrator, with the INI file's login alone.
ToolRun run_tool(const QString &tool, const QStringList &args, bool administrator)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("ISC_USER");
    env.remove("ISC_PASSWORD");
    if (administrator) {
        env.insert("ISC_USER", "SYSDBA");
        env.insert("ISC_PASSWORD", qEnvironmentVariable("ZIRE_DB_PASSWORD", "quietfrog"));
    }
    p.setProcessEnvironment(env);
    p.start(build_dir() + "/" + tool, args);
    ToolRun r;
    if (!p.waitForFinished(110000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

ToolRun as_administrator(const QString &tool, const QStringList &args) { return run_tool(tool, args, true); }

DbCredentials administrator() { return {"SYSDBA", qEnvironmentVariable("ZIRE_DB_PASSWORD", "quietfrog")}; }

// The database moved where the server's own user reaches it; its connection string.
QString serve(const TempHome &home, const QString &gdb)
{
    const QString dir = home.path() + "/srv";
    QDir().mkpath(dir);
    const QString served = dir + "/Zire.gdb";
    QFile::remove(served);
    EXPECT_TRUE(QFile::rename(gdb, served));
    for (QString d = dir; d.startsWith(home.path()); d = QFileInfo(d).absolutePath())
        QFile::setPermissions(d, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                     | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
    QFile::setPermissions(served, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther);
    return "localhost:" + served;
}

// A login made for one test, dropped at its end.
class Login {
public:
    Login(const QString &connection) : connection_(connection)
    {
        name_ = QString("ZT%1_%2").arg(QCoreApplication::applicationPid()).arg(++serial_);
        made = as_administrator("zire-setup", {"--database", connection, "--create-login", name_});
        const QStringList lines = made.out.split('\n', Qt::SkipEmptyParts);
        for (const QString &line : lines) {
            if (line.startsWith("DbUser="))
                credentials.user = line.mid(7);
            if (line.startsWith("DbPassword="))
                credentials.password = line.mid(11);
        }
    }
    ~Login()
    {
        Database &db = Database::current();
        try {
            db.open(connection_, administrator());
            db.exec("drop user " + name_);
            db.close();
        } catch (const DbError &e) {
            ADD_FAILURE() << "cannot drop " << name_.toStdString() << ": " << e.text().toStdString();
        }
    }
    QString name() const { return name_; }
    ToolRun made;
    DbCredentials credentials{"", ""};

private:
    static inline int serial_ = 0;
    QString connection_;
    QString name_;
};

bool refused(Database &db, const QString &statement)
{
    try {
        db.exec(statement);
        return false;
    } catch (const DbError &) {
        return true;
    }
}

} // namespace

TEST(ZireLogin, CreateLoginPrintsTwoIniLinesAndTheLoginMayDoWhatZireDoesAndNoMore)
{
    if (!server_listening())
        GTEST_SKIP() << "no Firebird server on 127.0.0.1:3050 (scripts/firebird-server.sh starts one)";
    TempHome home;
    const QString connection = serve(home, install_database(home));
    Login login(connection);
    ASSERT_EQ(login.made.code, 0) << login.made.err.toStdString();
    // Standard output holds the two INI lines and nothing else.
    const QStringList lines = login.made.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << login.made.out.toStdString();
    EXPECT_EQ(lines[0], "DbUser=" + login.name());
    EXPECT_TRUE(QRegularExpression("^DbPassword=[A-Za-z0-9]{20,}$").match(lines[1]).hasMatch());
    EXPECT_FALSE(login.made.err.contains(login.credentials.password));

    Database &db = Database::current();
    db.open(connection, login.credentials);
    // Another PC's connection: over TCP, logged in by SRP (whose session key
    // the wire encryption uses), and encrypted as the server requires.
    // Firebird 3's MON$ATTACHMENTS has no wire columns yet (they come with
    // Firebird 4); the attachment's own SYSTEM context tells it.
    const auto attachment = db.select("select MON$REMOTE_PROTOCOL, MON$AUTH_METHOD, MON$USER, "
                                      "RDB$GET_CONTEXT('SYSTEM', 'WIRE_ENCRYPTED') from MON$ATTACHMENTS "
                                      "where MON$ATTACHMENT_ID = CURRENT_CONNECTION");
    ASSERT_EQ(attachment.size(), 1);
    EXPECT_TRUE(attachment[0].value(0).toString().startsWith("TCP"));
    EXPECT_EQ(attachment[0].value(1).toString().trimmed(), "Srp");
    EXPECT_EQ(attachment[0].value(2).toString().trimmed(), login.name());
    EXPECT_EQ(attachment[0].value(3).toString(), "TRUE");

    // It forms a task, stores a result, reads and prints.
    EXPECT_NO_THROW(run_schema_upgrade(db)); // up to date: nothing to do, nothing refused
    EXPECT_TRUE(last_upgrade_statements().isEmpty());
    db.exec("insert into NP(KODNP,NAMENP,CODENP,DEL) values(1,'Бензин АИ-92','0092',0)");
    db.exec("insert into POSTAV(KODSEND,NAMESEND,DEL) values(1,'Лукойл',0)");
    db.exec("insert into  NUMTTN  values(1)");
    tasks::TankCarRecord car;
    car.product_key = 1;
    car.tank_car = "00000001";
    car.type_name = "869";
    car.supplier_key = 1;
    car.waybill = "Н-1";
    tasks::clear_working_table();
    tasks::insert_working_record(1, car, QDateTime::currentDateTime());
    const int number = tasks::save_new_standard_task("Иванов И.И.", QDateTime::currentDateTime());
    EXPECT_EQ(number, 1);
    db.exec("update TTN_TC set PRIZN_TC=2, HF=2500, V=60000, M=50000 where NUMTTN=1");
    db.exec("update TTN set PRIZN=3 where NUMTTN=1");
    EXPECT_EQ(db.scalar("select V from R_V(61000.0, 12.5)").isValid(), true);
    const QDate today = QDate::currentDate();
    EXPECT_EQ(reports::prepare_task_report(reports::Source::Current, today, today).rows.size(), 1);
    EXPECT_EQ(reports::prepare_act({reports::Source::Current, 1, "Н-1", 1, "Лукойл", std::nullopt}).rows.size(), 1);

    // The journal: read and added to, never changed nor emptied.
    JournalEvent event;
    event.kind = "CORRECTION";
    event.object = "CAR";
    event.after = {{"P", "0.8350"}};
    EXPECT_NO_THROW(record_event(db.connection(), event));
    for (const char *statement : {"update JOURNAL set KIND='X'", "delete from JOURNAL"}) {
        try {
            db.exec(statement);
            ADD_FAILURE() << statement << " was let through";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.text().contains("no permission")) << e.text().toStdString();
        }
    }
    EXPECT_TRUE(verify_journal(db.connection()).whole);
    EXPECT_EQ(db.scalar("select count(*) from JOURNAL").toInt(), 1);

    // No DDL and no user management.
    EXPECT_TRUE(refused(db, "drop table TTN_TC"));
    EXPECT_TRUE(refused(db, "alter table TTN add EXTRA integer"));
    EXPECT_TRUE(refused(db, "create table EXTRA (A integer)"));
    EXPECT_TRUE(refused(db, "create user ZT_INTRUDER password 'x1y2z3'"));
    EXPECT_EQ(db.scalar("select count(*) from TTN_TC").toInt(), 1);
    db.close();

    // The name goes into DDL: anything but a plain identifier is refused before the server is asked.
    const ToolRun odd = as_administrator("zire-setup", {"--database", connection, "--create-login", "x; drop table TTN"});
    EXPECT_NE(odd.code, 0);
    EXPECT_TRUE(odd.out.isEmpty());
}

// A new calibration type adds a GTAB column, which Zire's login may not do:
// zire-gtab --import says the administrator must run it, and he can.
TEST(ZireLogin, ImportingACalibrationTableIsLeftToTheAdministrator)
{
    if (!server_listening())
        GTEST_SKIP() << "no Firebird server on 127.0.0.1:3050";
    TempHome home;
    const QString connection = serve(home, install_database(home));
    Login login(connection);
    ASSERT_EQ(login.made.code, 0) << login.made.err.toStdString();
    {
        IniFile ini(ini_path());
        ini.setValue(ini_section, "DbUser", login.credentials.user);
        ini.setValue(ini_section, "DbPassword", login.credentials.password);
        ASSERT_TRUE(ini.save());
    }
    const QStringList args{"--import", source_dir() + "/db/calibration_sample.csv", "--database", connection};
    const ToolRun refused_run = run_tool("zire-gtab", args, false);
    EXPECT_EQ(refused_run.code, 1);
    EXPECT_TRUE(refused_run.err.contains(
        "zire-gtab: the login " + login.name()
        + " may not change the structure of the database; the server's administrator must run zire-gtab --import "
          "with ISC_USER and ISC_PASSWORD in the environment\nzire-gtab: nothing written\n"))
        << refused_run.err.toStdString();
    EXPECT_FALSE((refused_run.out + refused_run.err).contains(login.credentials.password));

    const ToolRun imported = as_administrator("zire-gtab", args);
    EXPECT_EQ(imported.code, 0) << imported.err.toStdString();
    EXPECT_TRUE(imported.out.contains("zire-gtab: imported type ")) << imported.out.toStdString();
}

TEST(ZireLogin, AnOutOfDateSchemaStopsStartUpUntilTheAdministratorUpgradesIt)
{
    if (!server_listening())
        GTEST_SKIP() << "no Firebird server on 127.0.0.1:3050";
    StartupHome home([] { add_current_console(6, "COM9", 5, 0); });
    write_file(home.data("VP.dat"), pack_int32({0}));
    write_file(home.data("TFD.dat"), pack_int32({0, 1}) + QByteArray(250, '\0'));
    const QString connection = serve(home, home.data("Zire.gdb"));
    Login login(connection);
    ASSERT_EQ(login.made.code, 0) << login.made.err.toStdString();
    // An older release's database: no REPTTN, and TTN_TIME an ordinary table.
    {
        Database &db = Database::current();
        db.open(connection, administrator());
        db.exec("drop table REPTTN");
        db.exec("drop table TTN_TIME");
        db.exec("create table TTN_TIME (NUM_Z integer, NUMTTN numeric(9,0), KODNP integer, NUM_TC varchar(9), "
                "TIP_TC varchar(9), PRIZN integer, DATE1 date, TIME1 char(8), DD integer, MM integer, YYYY integer, "
                "HH integer, NN integer, HF numeric(15,3), HW numeric(15,3), T numeric(15,3), P numeric(15,3), "
                "V numeric(15,3), M numeric(15,3), NUMTIP_TC integer, NUM_PK varchar(20), H_NAK numeric(15,3), "
                "T_NAK numeric(15,3), P_NAK numeric(15,3), M_NAK numeric(15,3), PLOMBA varchar(11), V1 numeric(15,3), "
                "M1 numeric(15,3), VW numeric(15,3), POG_PROC numeric(15,4), POG_M numeric(15,3), PRIZ_HW "
                "numeric(2,0), PRIZ_P numeric(2,0), P_20 double precision, KODSEND numeric(9,0), N_NAKLAD "
                "varchar(20), DATEZ date, TIMEZ char(8))");
        db.exec("grant all on TTN_TIME to " + login.name());
        db.exec("delete from POSTAV where KODSEND=-1"); // a placeholder the login could put back
        db.close();
    }
    {
        IniFile ini(ini_path());
        ini.setValue(ini_section, "Database", connection);
        ini.setValue(ini_section, "DbUser", login.credentials.user);
        ini.setValue(ini_section, "DbPassword", login.credentials.password);
        ASSERT_TRUE(ini.save());
    }
    const QString message = "Структура БД Zire.gdb устарела, а пользователь " + login.name()
                          + " не может её обновить.\nАдминистратор сервера должен выполнить:\n"
                            "zire-setup --database " + connection + " --upgrade\nПрограмма будет закрыта.";
    {
        ui::Capture capture;
        MainWindow w;
        w.start();
        EXPECT_EQ(capture.messages, QStringList{message});
        EXPECT_TRUE(w.endRequested());
        EXPECT_FALSE(Database::current().isOpen());
        const QString log = from_cp1251(read_file(home.data("Prot.txt")));
        EXPECT_TRUE(log.endsWith("БД Zire.gdb требует обновления структуры, у пользователя нет прав на него.\n"));
        EXPECT_FALSE(log.contains(login.credentials.password));
        w.finish();
    }
    // Nothing was changed, not even the placeholder the login could have written.
    Database &db = Database::current();
    db.open(connection, administrator());
    EXPECT_EQ(db.scalar("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME='REPTTN'").toInt(), 0);
    EXPECT_EQ(db.scalar("select count(*) from POSTAV where KODSEND=-1").toInt(), 0);
    db.close();

    const ToolRun upgrade = as_administrator("zire-setup", {"--database", connection, "--upgrade"});
    ASSERT_EQ(upgrade.code, 0) << upgrade.err.toStdString();
    EXPECT_TRUE(upgrade.out.contains("zire-setup: drop table TTN_TIME\n")) << upgrade.out.toStdString();
    EXPECT_TRUE(upgrade.out.endsWith("zire-setup: " + connection + " is up to date\n")) << upgrade.out.toStdString();
    db.open(connection, administrator());
    EXPECT_EQ(db.scalar("select RDB$RELATION_TYPE from RDB$RELATIONS where RDB$RELATION_NAME='TTN_TIME'").toInt(), 4);
    db.close();

    // The tables made again keep the login's rights: Zire starts and forms a task.
    {
        ui::Capture capture;
        MainWindow w;
        w.start();
        EXPECT_EQ(capture.messages, QStringList{"Ошибка открытия порта"});
        ASSERT_TRUE(Database::current().isOpen());
        EXPECT_EQ(Database::current().connection().userName(), login.credentials.user);
        tasks::TankCarRecord car;
        car.tank_car = "00000001";
        EXPECT_NO_THROW({
            tasks::insert_working_record(1, car, QDateTime::currentDateTime());
            EXPECT_EQ(tasks::working_record_count(), 1);
            tasks::save_new_standard_task("Иванов И.И.", QDateTime::currentDateTime());
            Database::current().exec("delete from REPTTN");
        });
        w.finish();
    }
}

// Two PCs as two processes, each with its own login, forming standard tasks at
// the same moment: every task gets a number of its own and exactly the cars
// its PC typed (the bench checks both and fails otherwise).
TEST(SeveralPcs, TwoProcessesFormingAtOnceEachGetTheirOwnNumbersAndCars)
{
    if (!server_listening())
        GTEST_SKIP() << "no Firebird server on 127.0.0.1:3050";
    const ToolRun bench = as_administrator("zire-pcs-bench", {"--pcs", "2", "--tasks", "10"});
    EXPECT_EQ(bench.code, 0) << bench.out.toStdString() << bench.err.toStdString();
    EXPECT_TRUE(bench.out.contains("checked: every task number distinct, every car stored once under its own task"))
        << bench.out.toStdString();
    EXPECT_TRUE(bench.out.contains("saves per second: ")) << bench.out.toStdString();
}
