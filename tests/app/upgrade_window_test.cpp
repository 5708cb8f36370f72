// The small window over a start that brings an older database up to date.
#include "app_fixture.h"
#include "fixtures.h"
#include "startup.h"
#include "upgrade.h"
#include "upgrade_window.h"

#include <QApplication>
#include <QFile>
#include <QTimer>

using namespace zire;
using namespace zire::test;

namespace {

UpgradeWindow *shown_upgrade_window()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *u = qobject_cast<UpgradeWindow *>(w); u && u->isVisible())
            return u;
    return nullptr;
}

// Runs the start-up step with a zero timer watching the screen; returns the
// steps the window showed while the event loop got a turn.
QStringList steps_seen_while_preparing(const StartupHome &home, QString *caption)
{
    write_file(home.data("VP.dat"), pack_int32({0}));
    write_file(home.data("TFD.dat"), pack_int32({0, 1}) + QByteArray(250, '\0'));
    Database::current().open(home.data("Zire.gdb"), DbCredentials{});
    QStringList seen;
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (UpgradeWindow *u = shown_upgrade_window()) {
            *caption = u->windowTitle();
            if (seen.isEmpty() || seen.last() != u->stepLabel->text())
                seen.append(u->stepLabel->text());
        }
    });
    probe.start();
    startup::prepareDatabaseAndSettings();
    probe.stop();
    Database::current().close();
    return seen;
}

} // namespace

TEST(UpgradeWindow, ShowsEachStepWhileAFirstReleaseDatabaseIsUpgraded)
{
    StartupHome home;
    ASSERT_TRUE(QFile::remove(home.data("Zire.gdb")));
    make_database_from_fixture(home.data("Zire.gdb"), "old_release.sql");
    QString caption;
    const QStringList seen = steps_seen_while_preparing(home, &caption);

    EXPECT_EQ(caption, QString("Обновление базы данных…"));
    // Every statement that changes the database is shown before it runs, in
    // its order (the widening of TTN_Y.FIO too: it runs only when needed).
    QStringList changing = last_upgrade_statements();
    EXPECT_TRUE(changing.contains("alter table TTN_Y alter FIO type varchar(50) CHARACTER SET WIN1251"));
    for (QString &s : changing)
        s = s.trimmed();
    EXPECT_EQ(seen, changing);
    EXPECT_EQ(shown_upgrade_window(), nullptr);
}

TEST(UpgradeWindow, AnUpToDateDatabaseShowsNothing)
{
    StartupHome home;
    QString caption;
    EXPECT_EQ(steps_seen_while_preparing(home, &caption), QStringList());
    EXPECT_EQ(last_upgrade_statements(), QStringList());
    EXPECT_EQ(shown_upgrade_window(), nullptr);
}
