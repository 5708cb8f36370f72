// The program's windows as an X server sees them: captions exactly as given,
// and no window at all from a second copy.
#include "app_fixture.h"

#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>

using namespace zire;
using namespace zire::test;

namespace {

// Runs zire under a virtual X server until the trace flag dialog is up and
// returns what `xwininfo -root -tree` lists then.
QString window_tree_of_a_first_start(const TempHome &home)
{
    const QString script = QStringLiteral(
        "\"$ZIRE\" & pid=$!\n"
        "for i in $(seq 1 100); do\n"
        "  sleep 0.1\n"
        "  xwininfo -root -tree | grep -q 'Ведение протокола' && break\n"
        "done\n"
        "xwininfo -root -tree\n"
        "kill $pid\n");
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZIRE", build_dir() + "/zire");
    env.remove("QT_QPA_PLATFORM");
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(home.path());
    p.start("xvfb-run", {"-a", "-s", "-screen 0 1280x1024x24", "sh", "-c", script});
    if (!p.waitForFinished(60000))
        p.kill();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Runs zire under a virtual X server with xev watching the root window;
// returns what xev saw and whether zire ended by itself.
QString root_events_of_a_run(const TempHome &home, bool &ended)
{
    const QString script = QStringLiteral(
        "xev -root -event substructure > events.txt & xev=$!\n"
        "sleep 1\n"
        "\"$ZIRE\" & pid=$!\n"
        "for i in $(seq 1 50); do sleep 0.1; kill -0 $pid 2>/dev/null || break; done\n"
        "if kill -0 $pid 2>/dev/null; then echo running; kill $pid; else echo ended; fi\n"
        "sleep 0.5\n"
        "kill $xev\n");
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZIRE", build_dir() + "/zire");
    env.remove("QT_QPA_PLATFORM");
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(home.path());
    p.start("xvfb-run", {"-a", "sh", "-c", script});
    if (!p.waitForFinished(60000))
        p.kill();
    ended = QString::fromUtf8(p.readAllStandardOutput()).contains("ended");
    return QString::fromUtf8(read_file(home.path() + "/events.txt"));
}

bool have_x_tools()
{
    for (const char *tool : {"xvfb-run", "xwininfo", "xev"})
        if (QStandardPaths::findExecutable(tool).isEmpty())
            return false;
    return true;
}

} // namespace

TEST(WindowTitles, TheMainWindowAndADialogReadExactlyAsGiven)
{
    if (!have_x_tools())
        GTEST_SKIP() << "needs xvfb-run, xwininfo and xev";
    StartupHome home([] { add_current_console(1, "COM9", 5, 0); });
    // VP.dat is missing: start-up shows the trace flag dialog over the main window.
    const QString tree = window_tree_of_a_first_start(home);
    EXPECT_TRUE(tree.contains("\"Работа с электронным метроштоком (Версия 1.2.2)\"")) << tree.toStdString();
    EXPECT_TRUE(tree.contains("\"Ведение протокола\"")) << tree.toStdString();
    EXPECT_FALSE(tree.contains("Программа работы с электронным метрштоком")) << tree.toStdString();
}

TEST(SingleCopy, ASecondCopyEndsWithoutDrawingAWindow)
{
    if (!have_x_tools())
        GTEST_SKIP() << "needs xvfb-run, xwininfo and xev";
    StartupHome home([] { add_current_console(1, "COM9", 5, 0); });
    QLockFile first_copy(home.data("zire.lock"));
    ASSERT_TRUE(first_copy.tryLock(0));
    bool ended = false;
    const QString events = root_events_of_a_run(home, ended);
    EXPECT_TRUE(ended);
    EXPECT_FALSE(events.contains("MapNotify")) << events.toStdString();
    EXPECT_FALSE(QFileInfo::exists(home.data("Prot.txt")));
}
