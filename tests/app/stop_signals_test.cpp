// The built program stopped by SIGTERM, SIGINT or SIGHUP while a message box
// is open: its own closing runs and it ends with status 0.
#include "app_fixture.h"
#include "inifile.h"
#include "paths.h"
#include "startup.h"
#include "stop_signals.h"
#include "text1251.h"

#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QThread>

#include <csignal>

using namespace zire;
using namespace zire::test;

namespace {

struct StopCase {
    int signal_number;
    const char *name;
};

class StopSignal : public ::testing::TestWithParam<StopCase> {};

} // namespace

TEST_P(StopSignal, RunsTheWindowsClosingAndEndsWithZero)
{
    StartupHome home([] { add_current_console(7, "COM9", 5, 0); });
    write_file(home.data("VP.dat"), pack_int32({0}));
    write_file(home.data("TFD.dat"), pack_int32({0, 1}) + QByteArray(250, '\0'));
    ASSERT_FALSE(QFileInfo::exists(ini_path()));

    QProcess zire;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    zire.setProcessEnvironment(env);
    zire.setWorkingDirectory(home.path());
    zire.start(build_dir() + "/zire", {});
    ASSERT_TRUE(zire.waitForStarted());
    // COM9 does not open: "Ошибка открытия порта" waits in its own event loop.
    ASSERT_TRUE(wait_until([&] {
        return from_cp1251(read_file(home.data("Prot.txt"))).contains("Версия ПУ- 0.");
    }, 20000)) << "start-up did not reach the port";
    QThread::msleep(500);
    ASSERT_EQ(zire.state(), QProcess::Running);

    ASSERT_EQ(::kill(static_cast<pid_t>(zire.processId()), GetParam().signal_number), 0);
    // Generous for a sanitized build on a busy machine: what is tested is
    // that the signal ends the waiting message box's loop at all.
    ASSERT_TRUE(zire.waitForFinished(30000)) << "still running";
    EXPECT_EQ(zire.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(zire.exitCode(), 0);

    IniFile ini(ini_path());
    ini.load();
    EXPECT_EQ(ini.value(ini_section, "SkinName"), QString("Acryl (internal)"));
    EXPECT_EQ(ini.value(ini_section, "ErrDate"), QString("0"));
    QLockFile lock(home.data("zire.lock"));
    EXPECT_TRUE(lock.tryLock(0));

    // The database is free at once: the embedded engine of this process opens it.
    Database &db = Database::current();
    ASSERT_NO_THROW(db.open(home.data("Zire.gdb"), DbCredentials{}));
    EXPECT_EQ(db.scalar("select ADDR from ADDRPULT where KODP=1").toInt(), 7);
    db.close();
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignal,
                         ::testing::Values(StopCase{SIGTERM, "SIGTERM"}, StopCase{SIGINT, "SIGINT"},
                                           StopCase{SIGHUP, "SIGHUP"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(StopSignals, ASecondSignalEndsAtOnceWithoutTheClosing)
{
    StartupHome home([] { add_current_console(7, "COM9", 5, 0); });
    write_file(home.data("VP.dat"), pack_int32({0}));
    write_file(home.data("TFD.dat"), pack_int32({0, 1}) + QByteArray(250, '\0'));
    QProcess zire;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    zire.setProcessEnvironment(env);
    zire.setWorkingDirectory(home.path());
    zire.start(build_dir() + "/zire", {});
    ASSERT_TRUE(zire.waitForStarted());
    ASSERT_TRUE(wait_until([&] {
        return from_cp1251(read_file(home.data("Prot.txt"))).contains("Версия ПУ- 0.");
    }, 20000));
    // Stopped, the process takes both signals in one go when it continues:
    // the second arrives before the event loop has read the first.
    const pid_t pid = static_cast<pid_t>(zire.processId());
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    QThread::msleep(100);
    ::kill(pid, SIGINT);
    ::kill(pid, SIGTERM);
    ::kill(pid, SIGCONT);
    ASSERT_TRUE(zire.waitForFinished(2000));
    EXPECT_EQ(zire.exitStatus(), QProcess::NormalExit);
    EXPECT_TRUE(zire.exitCode() == 128 + SIGINT || zire.exitCode() == 128 + SIGTERM) << zire.exitCode();
    EXPECT_FALSE(QFileInfo::exists(ini_path()));
}

namespace {

void *stop_handler_of(int signal_number)
{
    struct sigaction now = {};
    sigaction(signal_number, nullptr, &now);
    return reinterpret_cast<void *>(now.sa_handler);
}

} // namespace

TEST(StopSignals, OursAreInPlaceAfterTheDatabaseOpened)
{
    StartupHome home;
    StopSignals stop_signals;
    void *ours = stop_handler_of(SIGTERM);
    ASSERT_NE(ours, reinterpret_cast<void *>(SIG_DFL));
    startup::openDatabase(startup::DatabaseSettings{});
    EXPECT_TRUE(Database::current().isOpen());
    for (const int s : {SIGTERM, SIGINT, SIGHUP})
        EXPECT_EQ(stop_handler_of(s), ours) << s;
    Database::current().close();
}
