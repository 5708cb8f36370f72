// zire-backup run as the administrator runs it, against real databases made by zire-setup.
#include "backup_status.h"
#include "database.h"
#include "dbtestsupport.h"
#include "fixtures.h"
#include "inifile.h"
#include "paths.h"
#include "testsupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zire;
using namespace zire::test;

namespace {

struct ToolRun {
    int code = -1;
    QString out, err;
};

ToolRun run_backup(const QStringList &args, const QMap<QString, QString> &env = {})
{
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (auto it = env.cbegin(); it != env.cend(); ++it)
        e.insert(it.key(), it.value());
    p.setProcessEnvironment(e);
    p.start(build_dir() + "/zire-backup", args);
    ToolRun r;
    if (!p.waitForFinished(110000)) {
        p.kill();
        p.waitForFinished();
        r.err = "timed out";
        return r;
    }
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return r;
}

ino_t inode_of(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

QStringList files_in(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// One value read back from a database file with the embedded engine.
QString station_of(const QString &database)
{
    Database &db = Database::current();
    db.open(database, DbCredentials{});
    const QString name = db.scalar("select NAMESTN from STN").toString();
    db.close();
    return name;
}

void set_station(const QString &database, const QString &name)
{
    Database &db = Database::current();
    db.open(database, DbCredentials{});
    db.exec("delete from STN");
    db.exec("insert into STN values(:N)", {{"N", name}});
    db.close();
}

// A gbak that notes how it was called, then runs the real one. With
// BEFORE_BACKUP set, that SQL changes the source first, as a Zire on
// another PC does while the backup starts; with AFTER_RESTORE set, that SQL
// runs on the database it restored, a copy that no longer matches its source.
QString spy_gbak(const TempHome &home)
{
    const QString path = home.path() + "/gbak-spy.sh";
    write_file(path, "#!/bin/sh\n"
                     "echo \"args: $*\" >> \"$SPY_LOG\"\n"
                     "echo \"password: $ISC_PASSWORD\" >> \"$SPY_LOG\"\n"
                     "if [ \"$1\" = -b ] && [ -n \"$BEFORE_BACKUP\" ]; then\n"
                     "  echo \"$BEFORE_BACKUP commit;\" | isql-fb -q -b \"$4\" -user SYSDBA >/dev/null || exit 9\n"
                     "fi\n"
                     "/usr/bin/gbak \"$@\" || exit $?\n"
                     "if [ \"$1\" = -c ] && [ -n \"$AFTER_RESTORE\" ]; then\n"
                     "  last=\"\"; for a in \"$@\"; do last=\"$a\"; done\n"
                     "  echo \"$AFTER_RESTORE commit;\" | isql-fb -q -b \"$last\" -user SYSDBA >/dev/null || exit 9\n"
                     "fi\n");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

QString only_backup(const QString &folder)
{
    const QStringList names = QDir(folder).entryList({"Zire-*.fbk"}, QDir::Files);
    return names.size() == 1 ? folder + "/" + names.first() : QString();
}

// Lets the server's own user through the test's private folders.
void open_to_server(const TempHome &home, const QString &path)
{
    for (QString dir = QFileInfo(path).absolutePath(); dir.startsWith(home.path()); dir = QFileInfo(dir).absolutePath())
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                       | QFile::WriteOther | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
}

void write_login(const DbCredentials &c, const QString &database = {})
{
    IniFile ini(ini_path());
    ini.load();
    ini.setValue(ini_section, "DbUser", c.user);
    ini.setValue(ini_section, "DbPassword", c.password);
    if (!database.isEmpty())
        ini.setValue(ini_section, "Database", database);
    ASSERT_TRUE(ini.save());
}

} // namespace

TEST(Backup, ACheckedBackupLandsInTheDefaultFolderWithItsFiguresAndTheLoginStaysOffTheCommandLine)
{
    TempHome home;
    const QString gdb = install_database(home);
    set_station(gdb, "Разъезд 12");
    const QString spy_log = home.path() + "/spy.log";
    const ToolRun r = run_backup({"--gbak", spy_gbak(home)}, {{"SPY_LOG", spy_log}});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();

    const QString folder = home.data("backup");
    const QString file = only_backup(folder);
    ASSERT_FALSE(file.isEmpty()) << files_in(folder).join(' ').toStdString();
    EXPECT_EQ(files_in(folder), QStringList{QFileInfo(file).fileName()}) << "no part or scratch file is left";
    EXPECT_TRUE(r.out.contains("backed up " + gdb + " to " + file)) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QString("size %1 bytes").arg(QFileInfo(file).size()))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QRegularExpression("\\n  STN +1\\n"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QRegularExpression("\\n  TTN_TC +0\\n"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QRegularExpression("took \\d+\\.\\d s \\(backup"))) << r.out.toStdString();

    const std::optional<BackupStatus> status = read_backup_status(backup_status_path());
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->succeeded);
    EXPECT_EQ(status->file, file);
    EXPECT_EQ(status->last_good, status->last_run);

    // gbak had the password in its environment only, and made and restored the backup.
    const QString calls = QString::fromUtf8(read_file(spy_log));
    EXPECT_FALSE(calls.contains(QRegularExpression("args:.*quietfrog"))) << calls.toStdString();
    EXPECT_EQ(calls.count("password: quietfrog"), 2) << calls.toStdString();
    EXPECT_TRUE(calls.contains("args: -b -g -v " + gdb + " " + file + ".part-")) << calls.toStdString();

    // The backup holds the database as it was.
    set_station(gdb, "Узловая");
    QFile::remove(gdb);
    const ToolRun back = run_backup({"--restore", file});
    ASSERT_EQ(back.code, 0) << back.err.toStdString();
    EXPECT_EQ(station_of(gdb), "Разъезд 12");
}

TEST(Backup, ACopyThatDiffersFromItsSourceIsRemovedAndNothingIsPruned)
{
    struct Case {
        const char *sql;
        const char *fault;
    } cases[] = {
        {"delete from TTN_Y; insert into TTN_Y(NUMTTN) values(7);", "table TTN_Y: 0 rows backed up, 1 rows in the restored copy"},
        {"delete from TIPTC where NUM=1;", "table TIPTC: "},
        // Same row count, one calibration value off.
        {"update GTAB set T1 = T1 + 1 where URO = 100;", "table GTAB: the restored rows differ from the source's"},
    };
    for (const Case &c : cases) {
        TempHome home;
        install_database(home);
        const QString folder = home.path() + "/backups";
        QDir().mkpath(folder);
        const QStringList old = {"Zire-2020-01-01-000000.fbk", "Zire-2020-01-02-000000.fbk"};
        for (const QString &name : old)
            write_file(folder + "/" + name, "an older backup");
        const ToolRun r = run_backup({"--to", folder, "--keep", "1", "--gbak", spy_gbak(home)},
                                 {{"SPY_LOG", home.path() + "/spy.log"}, {"AFTER_RESTORE", c.sql}});
        EXPECT_EQ(r.code, 1) << c.sql;
        EXPECT_TRUE(r.err.contains("the restored backup differs from the source:")) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.fault)) << r.err.toStdString();
        EXPECT_EQ(files_in(folder), old) << c.sql;
        const std::optional<BackupStatus> status = read_backup_status(backup_status_path());
        ASSERT_TRUE(status);
        EXPECT_FALSE(status->succeeded);
        EXPECT_TRUE(status->message.contains(c.fault)) << status->message.toStdString();
    }
}

TEST(Backup, WhatZireWroteAsTheBackupStartedIsTakenAsTheSourceAfterIt)
{
    const struct {
        const char *sql;
        const char *found;  // one row in the backup
    } changes[] = {
        {"insert into TTN(NUMTTN,PRIZN) values(5,3); insert into TTN_TC(NUMTTN,NUM_TC) values(5,'50123456');",
         "select count(*) from TTN_TC where NUM_TC='50123456'"},
        // An import of calibration tables.
        {"update GTAB set T1 = T1 + 1 where URO = 100; insert into TIPTC(NAME,NUM) values('7777',9);",
         "select count(*) from TIPTC where NUM=9"},
    };
    for (const auto &change : changes) {
        const char *sql = change.sql;
        TempHome home;
        install_database(home);
        const ToolRun r = run_backup({"--gbak", spy_gbak(home)}, {{"SPY_LOG", home.path() + "/spy.log"}, {"BEFORE_BACKUP", sql}});
        ASSERT_EQ(r.code, 0) << sql << "\n" << r.err.toStdString();
        const QString file = only_backup(home.data("backup"));
        ASSERT_FALSE(file.isEmpty());
        // The backup holds the change.
        QFile::remove(home.data("Zire.gdb"));
        ASSERT_EQ(run_backup({"--restore", file}).code, 0);
        Database &db = Database::current();
        db.open(home.data("Zire.gdb"), DbCredentials{});
        EXPECT_EQ(db.scalar(change.found).toInt(), 1) << sql;
        db.close();
    }
}

TEST(Backup, OnlyTheNewestCheckedBackupsAreKept)
{
    TempHome home;
    install_database(home);
    const QString folder = home.path() + "/backups";
    QDir().mkpath(folder);
    for (const char *name : {"Zire-2020-01-01-000000.fbk", "Zire-2020-01-03-000000.fbk", "Zire-2020-01-02-000000.fbk",
                                "notes.txt", "Zire-copy.fbk"})
        write_file(folder + "/" + QString(name), "kept or not");
    // What a killed run left goes; a running one's files stay.
    const QString running = QString("Zire-2020-01-04-000000.fbk.part-%1").arg(getpid());
    write_file(folder + "/" + running, "being written");
    write_file(folder + "/Zire-2020-01-04-000000.fbk.part-999999999", "left by a killed run");
    write_file(folder + "/Zire-2020-01-04-000000.check-999999999.fdb", "left by a killed run");
    const ToolRun r = run_backup({"--to", folder, "--keep", "2"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QStringList left = files_in(folder);
    ASSERT_EQ(left.size(), 5) << left.join(' ').toStdString();
    EXPECT_EQ(left.mid(0, 2), (QStringList{"Zire-2020-01-03-000000.fbk", running}));
    EXPECT_TRUE(backup_file_time(left[2])) << left[2].toStdString();
    EXPECT_EQ(left.mid(3), (QStringList{"Zire-copy.fbk", "notes.txt"}));
    EXPECT_TRUE(r.out.contains("removed the older Zire-2020-01-02-000000.fbk, Zire-2020-01-01-000000.fbk (keeping the newest 2)"))
        << r.out.toStdString();
}

TEST(Backup, BadInputGetsAMessageAndChangesNothing)
{
    TempHome home;
    const QString gdb = install_database(home);
    const QString folder = home.path() + "/backups";
    QDir().mkpath(folder);
    write_file(folder + "/Zire-2020-01-01-000000.fbk", "an older backup");
    const QByteArray database_bytes = read_file(gdb);
    struct Case {
        QStringList args;
        const char *message;
    } cases[] = {
        {{"--to", home.path() + "/nowhere"}, "folder %H/nowhere does not exist"},
        {{"--to", gdb}, "%G is not a folder"},
        {{"--to", folder, "--database", home.path() + "/none.gdb"}, "cannot open the database %H/none.gdb"},
        {{"--to", folder, "--database", "127.0.0.1/1:/srv/zire/Zire.gdb"}, "Unable to complete network request to host"},
        {{"--to", folder, "--keep", "0"}, "--keep needs a whole number of at least 1"},
    };
    for (const Case &c : cases) {
        const ToolRun r = run_backup(c.args);
        EXPECT_NE(r.code, 0) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(QString(c.message).replace("%H", home.path()).replace("%G", gdb)))
            << r.err.toStdString();
        EXPECT_EQ(files_in(folder), QStringList{"Zire-2020-01-01-000000.fbk"});
    }
    EXPECT_TRUE(read_file(gdb) == database_bytes) << "the database changed";
    const std::optional<BackupStatus> status = read_backup_status(backup_status_path());
    ASSERT_TRUE(status);
    EXPECT_FALSE(status->succeeded);
}

TEST(Backup, AFullOrReadOnlyDiskLeavesNothingBehind)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a small file system needs root";
    TempHome home;
    const QString gdb = install_database(home);
    const QString mnt = home.path() + "/small";
    QDir().mkpath(mnt);
    struct Unmount {
        QByteArray path;
        ~Unmount() { while (::umount(path.constData()) == 0) {} }
    } unmount{QFile::encodeName(mnt)};
    // The supplied database backs up to some 55 kB and restores to more than a megabyte.
    const struct {
        const char *size;
        const char *stage;
        const char *cause;
    } disks[] = {{"size=32k", "the backup failed: the disk of %M/ is full", "Backup incomplete"},
                 {"size=256k", "the backup does not restore:", "No space left on device"}};
    for (const auto &disk : disks) {
        if (::mount("tmpfs", QFile::encodeName(mnt).constData(), "tmpfs", 0, disk.size) != 0)
            GTEST_SKIP() << "cannot mount a tmpfs here";
        const ToolRun full = run_backup({"--to", mnt});
        EXPECT_EQ(full.code, 1);
        EXPECT_TRUE(full.err.contains(QString(disk.stage).replace("%M", mnt))) << full.err.toStdString();
        EXPECT_TRUE(full.err.contains(disk.cause)) << full.err.toStdString();
        EXPECT_EQ(files_in(mnt), QStringList{}) << disk.size;
        if (&disk != &disks[1])
            ::umount(QFile::encodeName(mnt).constData());
    }

    ASSERT_EQ(::mount("tmpfs", QFile::encodeName(mnt).constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=256k"), 0);
    const ToolRun read_only = run_backup({"--to", mnt});
    EXPECT_EQ(read_only.code, 1);
    EXPECT_TRUE(read_only.err.contains("cannot write in folder " + mnt + ": ")) << read_only.err.toStdString();
    ::umount(QFile::encodeName(mnt).constData());
    EXPECT_TRUE(QFileInfo::exists(gdb));
}

TEST(Restore, PutsACheckedBackupInPlaceAndKeepsTheOldDatabase)
{
    TempHome home;
    const QString gdb = install_database(home);
    set_station(gdb, "Разъезд 12");
    ASSERT_EQ(run_backup({}).code, 0);
    const QString file = only_backup(home.data("backup"));
    set_station(gdb, "Узловая");

    const ToolRun r = run_backup({"--restore", file});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(station_of(gdb), "Разъезд 12");
    const QStringList kept = QDir(home.data()).entryList({"Zire.gdb.*"}, QDir::Files);
    ASSERT_EQ(kept.size(), 1) << kept.join(' ').toStdString();
    EXPECT_TRUE(QRegularExpression("^Zire\\.gdb\\.before-restore-\\d{4}-\\d\\d-\\d\\d-\\d{6}$").match(kept[0]).hasMatch())
        << kept[0].toStdString();
    EXPECT_EQ(station_of(home.data(kept[0])), "Узловая");
    EXPECT_TRUE(r.out.contains("restored " + file + " into " + gdb)) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("the old database is kept as " + home.data(kept[0]))) << r.out.toStdString();

    // The case a restore exists for: the database is gone.
    QFile::remove(gdb);
    const ToolRun again = run_backup({"--restore", file, "--database", gdb});
    ASSERT_EQ(again.code, 0) << again.err.toStdString();
    EXPECT_TRUE(again.out.contains("there was no database at " + gdb)) << again.out.toStdString();
    EXPECT_EQ(station_of(gdb), "Разъезд 12");
    EXPECT_EQ(QDir(home.data()).entryList({"Zire.gdb.*"}, QDir::Files), kept);
}

TEST(Restore, ABadBackupOrADatabaseInUseIsRefusedAndNothingChanges)
{
    TempHome home;
    const QString gdb = install_database(home);
    ASSERT_EQ(run_backup({}).code, 0);
    const QString good = only_backup(home.data("backup"));
    const QByteArray bytes = read_file(good);
    const QString truncated = home.path() + "/truncated.fbk";
    write_file(truncated, bytes.left(bytes.size() / 2));
    const QString foreign = home.path() + "/foreign.fbk";
    write_file(foreign, "this is a spreadsheet, not a backup\n");
    // A sound backup of a database that is not Zire's.
    const QString other_db = home.path() + "/other.fdb";
    const QString other = home.path() + "/other.fbk";
    ASSERT_EQ(run_isql({}, QString("create database '%1' user 'SYSDBA'; create table T(X integer); commit;")
                               .arg(other_db).toUtf8()).code, 0);
    QProcess gbak;
    gbak.start("/usr/bin/gbak", {"-b", other_db, other});
    ASSERT_TRUE(gbak.waitForFinished(60000) && gbak.exitCode() == 0);

    struct Case {
        QString file;
        QString message;
    } cases[] = {
        {home.path() + "/missing.fbk", home.path() + "/missing.fbk does not exist or is not a file"},
        {truncated, truncated + " does not restore, it is no complete backup of a Firebird database:"},
        {foreign, foreign + " does not restore"},
        {other, other + " is refused:\nit is not a backup of Zire's database: no table ADDRPULT, MSHTOK"},
    };
    set_station(gdb, "Разъезд 12");
    const ino_t inode = inode_of(gdb);
    for (const Case &c : cases) {
        const ToolRun r = run_backup({"--restore", c.file});
        EXPECT_EQ(r.code, 1) << c.file.toStdString();
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("nothing was changed")) << r.err.toStdString();
        EXPECT_EQ(QDir(home.data()).entryList({"Zire.gdb*"}, QDir::Files), QStringList{"Zire.gdb"});
        EXPECT_EQ(inode_of(gdb), inode) << "the database was replaced";
        EXPECT_EQ(station_of(gdb), "Разъезд 12");
    }

    // Zire on this PC holds the file with the embedded engine.
    Database::current().open(gdb, DbCredentials{});
    const ToolRun in_use = run_backup({"--restore", good});
    Database::current().close();
    EXPECT_EQ(in_use.code, 1);
    EXPECT_TRUE(in_use.err.contains("the database is in use, close Zire on every PC first")) << in_use.err.toStdString();
    EXPECT_EQ(QDir(home.data()).entryList({"Zire.gdb*"}, QDir::Files), QStringList{"Zire.gdb"});

    // A Zire still running on a database deleted under it holds its lock.
    QLockFile zire_lock(home.data("zire.lock"));
    ASSERT_TRUE(zire_lock.tryLock(0));
    QFile::remove(gdb);
    const ToolRun running = run_backup({"--restore", good});
    EXPECT_EQ(running.code, 1);
    EXPECT_TRUE(running.err.contains(QString("Zire is running on this PC (process %1)").arg(getpid())))
        << running.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(gdb));
}

TEST(ServerBackup, AnotherPcsSessionIsBackedUpThroughTheServerAndRestoreWaitsForIt)
{
    if (!server_listening())
        GTEST_SKIP() << "no Firebird server on localhost:3050 (scripts/firebird-server.sh starts one)";
    TempHome home;
    const QString gdb = install_database(home);
    open_to_server(home, gdb);
    const DbCredentials login = server_credentials();
    write_login(login);
    {
        QSqlDatabase other = QSqlDatabase::addDatabase("QIBASE", "other-pc");
        other.setDatabaseName("localhost:" + gdb);
        other.setUserName(login.user);
        other.setPassword(login.password);
        ASSERT_TRUE(other.open()) << other.lastError().text().toStdString();
        QSqlQuery(other).exec("insert into STN values('Разъезд 12')");
        other.commit();

        // The other PC keeps its session: the backup goes through the server.
        const ToolRun r = run_backup({});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        // The client library reaches a file the server holds through the server itself.
        EXPECT_TRUE(r.out.contains(QRegularExpression("backed up (localhost:)?" + QRegularExpression::escape(gdb) + " to ")))
            << r.out.toStdString();

        const ToolRun refused = run_backup({"--restore", only_backup(home.data("backup"))});
        EXPECT_EQ(refused.code, 1);
        EXPECT_TRUE(refused.err.contains("the database is in use (1 connection(s): SYSDBA")) << refused.err.toStdString();
        other.close();
    }
    QSqlDatabase::removeDatabase("other-pc");
    EXPECT_EQ(QDir(home.data()).entryList({"Zire.gdb*"}, QDir::Files), QStringList{"Zire.gdb"});

    // The INI names the server; a wrong password is the server's refusal.
    write_login({login.user, "not-the-password"}, "localhost:" + gdb);
    const ToolRun wrong = run_backup({});
    EXPECT_EQ(wrong.code, 1);
    EXPECT_TRUE(wrong.err.contains("cannot open the database localhost:" + gdb)) << wrong.err.toStdString();
    EXPECT_TRUE(wrong.err.contains("password")) << wrong.err.toStdString();
    EXPECT_EQ(QDir(home.data("backup")).entryList({"Zire-*"}, QDir::Files).size(), 1);

    // Restored through the server, the file stays the server's to open.
    write_login(login, "localhost:" + gdb);
    QFile::remove(gdb);
    const ToolRun back = run_backup({"--restore", only_backup(home.data("backup"))});
    ASSERT_EQ(back.code, 0) << back.err.toStdString();
    Database::current().open("localhost:" + gdb, login);
    EXPECT_EQ(Database::current().scalar("select NAMESTN from STN").toString(), "Разъезд 12");
    Database::current().close();
}

TEST(BackupState, StartUpWarnsOfAFailedRunOrABackupOlderThanAWeek)
{
    const QDateTime now(QDate(2026, 12, 14), QTime(8, 0));
    const QString stale = "Резервная копия БД Zire.gdb не делалась более 7 дней.\n";
    const QString failed = "Последнее резервное копирование БД Zire.gdb не удалось.\n";
    struct Case {
        QStringList backups;
        std::optional<BackupStatus> status;
        QString warning;
    } cases[] = {
        {{}, std::nullopt, ""},
        {{"Zire-2026-12-07-090000.fbk"}, std::nullopt, ""},
        {{"Zire-2026-12-07-070000.fbk", "Zire-2026-11-01-070000.fbk"}, std::nullopt, stale},
        {{"Zire-2026-12-13-070000.fbk"}, BackupStatus{now.addDays(-1), false, now.addDays(-2), {}, "full"}, failed},
        // Backups that go to another folder count by the status file.
        {{"Zire-2026-11-01-070000.fbk"}, BackupStatus{now.addDays(-1), true, now.addDays(-1), {}, {}}, ""},
        {{}, BackupStatus{now.addDays(-9), true, now.addDays(-9), {}, {}}, stale},
    };
    for (const Case &c : cases) {
        TempHome home;
        QDir().mkpath(default_backup_folder());
        for (const QString &name : c.backups)
            write_file(default_backup_folder() + name, "");
        if (c.status) {
            ASSERT_TRUE(write_backup_status(backup_status_path(), *c.status));
        }
        EXPECT_EQ(backup_warning(now), c.warning) << c.backups.join(' ').toStdString();
    }
}
