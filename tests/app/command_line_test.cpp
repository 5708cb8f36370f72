// `zire --version` and `zire --help` on a terminal without a display.
#include "testsupport.h"

#include <QProcess>
#include <gtest/gtest.h>

using namespace zire::test;

namespace {

struct Answer {
    int code = -1;
    QString out;
    QString err;
};

Answer run_without_display(const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *var : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(var);
    p.setProcessEnvironment(env);
    p.start(build_dir() + "/zire", args);
    if (!p.waitForFinished(10000))
        p.kill();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

TEST(CommandLine, VersionAndHelpAnswerWithoutADisplay)
{
    const Answer version = run_without_display({"--version"});
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out, QString("zire " ZIRE_VERSION "\n"));
    EXPECT_EQ(version.err, QString());

    for (const char *option : {"--help", "-h"}) {
        const Answer help = run_without_display({option});
        EXPECT_EQ(help.code, 0) << option;
        EXPECT_TRUE(help.out.startsWith("Использование: zire [--version | --help]\n")) << help.out.toStdString();
        EXPECT_TRUE(help.out.contains("  --version  версия программы\n"));
        EXPECT_EQ(help.err, QString()) << option;
    }
}
