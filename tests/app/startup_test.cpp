// Start-up of the main window against a real database and the console simulator.
#include "app_fixture.h"
#include "exchange.h"
#include "inifile.h"
#include "paths.h"
#include "text1251.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QSysInfo>

using namespace zire;
using namespace zire::test;

namespace {

// Decodes Prot.txt from Windows-1251 into a QString so Russian phrases can be matched as text; the
// first test also does one check the other way round, encoding the phrase and searching the raw
// bytes.
QString log_text(const TempHome &home)
{
    return from_cp1251(read_file(home.data("Prot.txt")));
}

} // namespace

// The console sits at address 1 on COM1, where the simulator answers, so start-up gets as far as
// the link check; VP.dat holds 1 here and the log is expected to report PROT = 1.
TEST(Startup, PreparedFolderWritesDefaultsLogsAndChecksTheLink)
{
    StartupHome home([] { add_current_console(1, "COM1", 57, 0); });
    write_file(home.data("VP.dat"), pack_int32({1}));
    write_file(home.data("TFD.dat"), pack_int32({0, 1}) + QByteArray(250, '\0'));
    ConsoleSim sim;
    ASSERT_TRUE(sim.ready());
    ui::Capture capture;
    MainWindow w;
    w.start();

    // None of these files was prepared, so each comparison is against what start-up writes when
    // the file is missing: 200 and 800 for TOUTN, zeros for the flag files.
    EXPECT_EQ(read_file(home.data("TOUTN.dat")), pack_int32({200, 800}));
    EXPECT_EQ(read_file(home.data("KS.dat")), pack_int32({0}));
    EXPECT_EQ(read_file(home.data("FWrTTN.dat")), pack_int32({0, 0}));
    EXPECT_EQ(read_file(home.data("FReadTTN.dat")), pack_int32({0, 0, 0, 0, 0}));
    // The password file holds the default password in the form scramble_password gives, while
    // settings keep it in plain text.
    EXPECT_EQ(read_file(home.data("h2009.dat")), scramble_password("PRIMUL"));
    EXPECT_EQ(settings.current_password, QString("PRIMUL"));

    const QByteArray log = read_file(home.data("Prot.txt"));
    EXPECT_TRUE(log.contains(to_cp1251(" RudUvi.Начало работы.\n")));
    EXPECT_TRUE(log_text(home).contains(" Считали  PROT = 1.\n"));
    EXPECT_TRUE(log_text(home).contains(" Адрес ПУ- 1.\n"));
    EXPECT_TRUE(log_text(home).contains(" Номер метршт.- 57.\n"));
    EXPECT_TRUE(log_text(home).contains(" Версия ПУ- 0.\n"));
    EXPECT_EQ(w.consoleAddressLabel->text(), QString("1"));
    EXPECT_EQ(w.dipstickNumberLabel->text(), QString("57"));
    EXPECT_EQ(w.consoleVersionLabel->text(), QString("0 (с плотномером)"));
    // In a fresh database the NUMTTN counter holds 1, and start-up takes the next task number from
    // it.
    EXPECT_EQ(settings.next_task_number, 1);
    EXPECT_EQ(Database::current().scalar("select NUMTTN from NUMTTN").toInt(), 1);

    // The timer runs only when the port opened; run_exchange drives exchanges against the
    // simulator until the link is confirmed or fails.
    ASSERT_TRUE(w.exchangeTimer->isActive());
    ASSERT_TRUE(run_exchange(w));
    EXPECT_EQ(capture.messages, QStringList{"Связь установлена!"});
    const QString trace = QString::fromLatin1(read_file(home.data("protPO.txt")));
    EXPECT_TRUE(trace.contains("OUT: 55 56 07 00 00 0d \n")) << trace.toStdString();
    EXPECT_TRUE(capture.unexpected.isEmpty()) << capture.unexpected.join(", ").toStdString();
    w.finish();
}

TEST(Startup, VersionLabelAndExistingCounter)
{
    // The counter value 41 is stored before the window starts, so next_task_number must come from
    // the database rather than from a default of 1.
    StartupHome home([] {
        add_current_console(7, "COM9", 12, 2);
        Database::current().exec("insert into NUMTTN values(41)");
    });
    write_file(home.data("VP.dat"), pack_int32({0}));
    write_file(home.data("TFD.dat"), pack_int32({0, 1}) + QByteArray(250, '\0'));
    ui::Capture capture;
    MainWindow w;
    w.start();
    // Version 2 gives a label without the space that version 0's label has; the exact text is what
    // is checked.
    EXPECT_EQ(w.consoleVersionLabel->text(), QString("2(без плотномера)"));
    EXPECT_EQ(settings.next_task_number, 41);
    // No device on COM9: the port stays closed and the timer off.
    EXPECT_EQ(capture.messages, QStringList{"Ошибка открытия порта"});
    EXPECT_TRUE(log_text(home).endsWith(" Ошибка открытия порта.\n"));
    EXPECT_FALSE(w.exchangeTimer->isActive());
    w.finish();
}

// A bare TempHome with a text file in place of the database, so the open fails before any console
// setup is read.
TEST(Startup, DatabaseFailureStopsTheGuardedBlockWithThePortClosed)
{
    TempHome home;
    write_file(home.data("Zire.gdb"), "this is not a database");
    write_file(home.data("VP.dat"), pack_int32({0}));
    ui::Capture capture;
    MainWindow w;
    w.start();
    ASSERT_EQ(capture.messages.size(), 1);
    EXPECT_TRUE(capture.messages[0].startsWith("Проблемы обращения к БД Zire.gdb! \n"));
    // The message must be longer than its fixed opening, so the database's own error text is
    // appended to it.
    EXPECT_GT(capture.messages[0].size(), QString("Проблемы обращения к БД Zire.gdb! \n").size());
    EXPECT_TRUE(log_text(home).endsWith(" Ошибка открытия БД Zire.gdb при загрузке.\n"));
    EXPECT_FALSE(exchange_driver().port_is_open());
    EXPECT_FALSE(w.exchangeTimer->isActive());
    w.finish();
}

// The backup's file name carries an old date, so start-up finds no backup within the last 7 days.
TEST(Startup, AnOldBackupIsNotedRightAfterTheStartLine)
{
    TempHome home;
    write_file(home.data("VP.dat"), pack_int32({0}));
    QDir().mkpath(home.data("backup"));
    write_file(home.data("backup/Zire-2020-01-01-000000.fbk"), "");
    ui::Capture capture;
    MainWindow w;
    w.start();
    // Splitting on newlines and checking the first two entries proves the backup note is written
    // immediately after the start line, not somewhere later in the log.
    const QStringList lines = log_text(home).split('\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith(" RudUvi.Начало работы.")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith(" Резервная копия БД Zire.gdb не делалась более 7 дней.")) << lines[1].toStdString();
    w.finish();
}

// This process takes zire.lock first, so the window finds it held and must end without a message,
// without a log line and without writing an INI at finish.
TEST(Startup, SecondCopyEndsSilently)
{
    TempHome home;
    QLockFile first(data_file("zire.lock"));
    ASSERT_TRUE(first.tryLock(0));
    ui::Capture capture;
    MainWindow w;
    w.start();
    EXPECT_TRUE(w.endRequested());
    EXPECT_TRUE(capture.messages.isEmpty());
    EXPECT_FALSE(QFile::exists(home.data("Prot.txt")));
    w.finish();
    EXPECT_FALSE(QFile::exists(ini_path())) << "the running copy's INI is left alone";
}

// TOUTN's first value is below the minimum of 200 and KS.dat is two bytes, shorter than one int32;
// each file is rewritten with its defaults and each rewrite is logged separately.
TEST(Startup, DamagedSettingsFilesAreRewrittenWithDefaults)
{
    StartupHome home([] { add_current_console(1, "COM9", 5, 0); });
    write_file(home.data("TOUTN.dat"), pack_int32({100, 800})); // below 200
    write_file(home.data("KS.dat"), QByteArray(2, '\1'));        // cut short
    write_file(home.data("VP.dat"), pack_int32({0}));
    write_file(home.data("TFD.dat"), pack_int32({0, 1}) + QByteArray(250, '\0'));
    ui::Capture capture;
    MainWindow w;
    w.start();
    EXPECT_EQ(settings.main_interval, 200);
    EXPECT_EQ(read_file(home.data("TOUTN.dat")), pack_int32({200, 800}));
    EXPECT_EQ(read_file(home.data("KS.dat")), pack_int32({0}));
    EXPECT_EQ(settings.checksum_flag, 0);
    const QString log = log_text(home);
    EXPECT_TRUE(log.contains(" Файл TOUTN.dat поврежден, записаны значения по умолчанию.\n"));
    EXPECT_TRUE(log.contains(" Файл KS.dat поврежден, записаны значения по умолчанию.\n"));
    w.finish();
}

// ErrDate=1 in the INI makes writeTaskToConsole refuse with the date message; the skin and the
// flag are then changed before finish, so the INI written at close must carry the new values, with
// CRLF line ends and a Windows-1251 section name.
TEST(Startup, CloseSavesSkinAndDateErrorFlag)
{
    StartupHome home([] { add_current_console(1, "COM9", 5, 0); });
    {
        IniFile ini(ini_path());
        ini.setValue(ini_section, "SkinName", "Topaz (internal)");
        ini.setValue(ini_section, "ErrDate", "1");
        ASSERT_TRUE(ini.save());
    }
    write_file(home.data("VP.dat"), pack_int32({0}));
    write_file(home.data("TFD.dat"), pack_int32({0, 1}) + QByteArray(250, '\0'));
    ui::Capture capture;
    MainWindow w;
    w.start();
    EXPECT_EQ(w.skinName(), QString("Topaz (internal)"));
    EXPECT_EQ(settings.date_error_flag, 1);
    w.writeTaskToConsole();
    EXPECT_EQ(capture.messages.last(), QString("Проведите установку даты и времени в пульте!"));
    w.selectSkin("WLM (internal)");
    settings.date_error_flag = 0;
    w.finish();
    const QByteArray ini = read_file(ini_path());
    EXPECT_TRUE(ini.contains(to_cp1251("[Параметры]\r\n")));
    EXPECT_TRUE(ini.contains("SkinName=WLM (internal)\r\n"));
    EXPECT_TRUE(ini.contains("ErrDate=0\r\n"));
}

// The lock names this host and a PID that is not running, so QLockFile can check the PID locally,
// treat the lock as stale and take it over.
TEST(Startup, LockLeftByACrashedCopyDoesNotKeepTheProgramOut)
{
    StartupHome home([] { add_current_console(1, "COM9", 5, 0); });
    write_file(home.data("VP.dat"), pack_int32({0}));
    write_file(home.data("TFD.dat"), pack_int32({0, 1}) + QByteArray(250, '\0'));
    // The lock file of a copy that died: its process no longer exists.
    write_file(home.data("zire.lock"),
               "2147483646\nzire\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    ui::Capture capture;
    MainWindow w;
    w.start();
    EXPECT_FALSE(w.endRequested());
    EXPECT_EQ(w.consoleAddressLabel->text(), QString("1"));
    w.finish();
}

// Dropping TIPTC makes the first upgrade statement fail; the message must name the table, and
// start-up stops before opening the port, writing the exchange trace or showing any window.
TEST(Startup, FailingUpgradeStatementLeavesThePortClosedAndNoLinkCheck)
{
    StartupHome home([] {
        add_current_console(1, "COM1", 5, 0);
        Database::current().exec("drop table TIPTC"); // the upgrade's first test now fails
    });
    write_file(home.data("VP.dat"), pack_int32({1}));
    ConsoleSim sim;
    ASSERT_TRUE(sim.ready());
    ui::Capture capture;
    MainWindow w;
    w.start();
    ASSERT_EQ(capture.messages.size(), 1);
    EXPECT_TRUE(capture.messages[0].startsWith("Проблемы обращения к БД Zire.gdb! \n"));
    EXPECT_TRUE(capture.messages[0].contains("TIPTC")) << capture.messages[0].toStdString();
    EXPECT_TRUE(log_text(home).endsWith(" Ошибка открытия БД Zire.gdb при загрузке.\n"));
    EXPECT_FALSE(exchange_driver().port_is_open());
    EXPECT_FALSE(w.exchangeTimer->isActive());
    EXPECT_FALSE(QFile::exists(home.data("protPO.txt")));
    EXPECT_TRUE(capture.shown.isEmpty()); // stopped before the trace and console windows
    w.finish();
}
