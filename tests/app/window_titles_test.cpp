// Window titles as an X server shows them: exactly the captions, nothing appended.
#include "app_fixture.h"

#include <QFileInfo>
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

} // namespace

TEST(WindowTitles, TheMainWindowAndADialogReadExactlyAsGiven)
{
    if (QStandardPaths::findExecutable("xvfb-run").isEmpty() || QStandardPaths::findExecutable("xwininfo").isEmpty())
        GTEST_SKIP() << "needs xvfb-run and xwininfo";
    StartupHome home([] { add_current_console(1, "COM9", 5, 0); });
    // VP.dat is missing: start-up shows the trace flag dialog over the main window.
    const QString tree = window_tree_of_a_first_start(home);
    EXPECT_TRUE(tree.contains("\"Работа с электронным метроштоком (Версия 1.2.2)\"")) << tree.toStdString();
    EXPECT_TRUE(tree.contains("\"Ведение протокола\"")) << tree.toStdString();
    EXPECT_FALSE(tree.contains("Программа работы с электронным метрштоком")) << tree.toStdString();
}
