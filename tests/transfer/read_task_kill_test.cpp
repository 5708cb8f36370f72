// A reading killed with SIGKILL in the middle, twice, and continued: every
// record of the task is stored exactly once.
#include "read_task_fixture.h"

#include "startup_files.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

using namespace zire;
using namespace zire::test;

namespace {

// Runs the driver until the resume record has passed `past`, lets it go on
// a random while (up to one exchange and a half), then kills it. Returns the
// record it resumed at when it died.
int run_and_kill(const QStringList &args, int past)
{
    QProcess driver;
    driver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    driver.start(build_dir() + "/read_task_driver", args);
    EXPECT_TRUE(driver.waitForStarted(10000));
    EXPECT_TRUE(wait_until([&] { return resume_file().value(0) > past || driver.state() != QProcess::Running; }, 60000));
    EXPECT_EQ(driver.state(), QProcess::Running) << "the driver ended by itself";
    QThread::msleep(QRandomGenerator::global()->bounded(180));
    driver.kill(); // SIGKILL
    driver.waitForFinished(10000);
    return resume_file().value(0);
}

} // namespace

TEST(ReadingKilled, EveryRecordIsStoredExactlyOnce)
{
    QList<Car> cars;
    QStringList prepare{"prepare"};
    for (int i = 1; i <= 12; ++i) {
        cars << Car{QString("5100%1").arg(i, 4, 10, QChar('0')), i % 3 ? "9049" : "1500", i % 2 ? "0092" : "0050"};
        prepare << cars.last().number + ":" + cars.last().type + ":" + QString::number(type_column(cars.last().type));
    }
    // This process opens the database only once the drivers are done with it.
    const Settings saved_settings = settings;
    const AppState saved_state = state;
    TempHome home;
    install_database(home);
    write_settings_ints("FReadTTN.dat", {0, 0, 0, 0, 0});
    ConsoleSim sim;
    ASSERT_TRUE(sim.ready() && open_port("COM1")) << sim.error();
    state.link.console = Console{1, 1, 0, "COM1"};
    settings.main_interval = 60;
    settings.poll_delay = 60;
    ASSERT_TRUE(write_to_console(1, 7, cars));
    ASSERT_EQ(sim.command("measure"), "ok measured 12");
    close_port();
    ASSERT_EQ(QProcess::execute(build_dir() + "/read_task_driver", prepare), 0);

    const int first = run_and_kill({}, 3);
    EXPECT_GT(first, 3);
    const int second = run_and_kill({"continue"}, first + 2);
    EXPECT_GT(second, first + 2);

    Database::current().open(home.data("Zire.gdb"), {});
    ASSERT_TRUE(open_port("COM1"));
    state.link.dipstick = Dipstick{1, 5, 2, 3, 0};
    load_resume_files();
    EXPECT_EQ(settings.read_resume[3], 7);
    {
        ui::Capture capture;
        transfer::ReadTaskWindow window;
        window.prepareToShow();
        ASSERT_TRUE(window.continueButton->isEnabled());
        capture.answer(false);
        window.continueButton->click();
        ASSERT_TRUE(wait_until([&] { return !window.readingTimer->isActive(); }, 30000));
        EXPECT_EQ(capture.messages, QStringList{"Чтение завершено!"});
    }
    QStringList once;
    for (int k = 1; k <= 12; ++k)
        once << QString("%1|1").arg(k);
    EXPECT_EQ(dump("select NUM_Z,count(*) from TTN_TIME_P group by NUM_Z order by NUM_Z"), once);
    EXPECT_EQ(dump("select count(*) from TTN_TC where NUMTTN=7 and PRIZN_TC=2"), QStringList{"12"});
    EXPECT_EQ(dump("select PRIZN from TTN where NUMTTN=7"), QStringList{"3"});
    close_port();
    Database::current().close();
    settings = saved_settings;
    state = saved_state;
}
