// The driver and the request routines against the console simulator, end to end.
#include "link_fixture.h"
#include "exchange_runner.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <QVector>
#include <QCoreApplication>

#include <functional>

using namespace zire;
using namespace zire::test;

namespace {

class LinkSimulator : public LinkState {
protected:
    void TearDown() override
    {
        if (sim_.state() != QProcess::NotRunning) {
            sim_.write("quit\n");
            if (!sim_.waitForFinished(3000)) {
                sim_.kill();
                sim_.waitForFinished(3000);
            }
        }
        LinkState::TearDown();
    }

    // Starts the simulator on ports/COM5 and opens the port; false with a reason.
    ::testing::AssertionResult start(const QStringList &options = {})
    {
        // Shorter ticks than the window defaults keep the run brief; the
        // simulator answers well within them.
        settings.main_interval = 100;
        settings.poll_delay = 200;
        sim_.setProgram(build_dir() + QStringLiteral("/zire-console-sim"));
        sim_.setArguments(QStringList {QStringLiteral("--port"), QStringLiteral("COM5")} + options);
        sim_.setProcessEnvironment(QProcessEnvironment::systemEnvironment()); // XDG_DATA_HOME of TempHome
        sim_.start();
        if (!sim_.waitForStarted(5000))
            return ::testing::AssertionFailure() << "cannot start " << sim_.program().toStdString();
        const QString ready = line();
        if (!ready.startsWith(QStringLiteral("ready COM5 ")))
            return ::testing::AssertionFailure() << "simulator said: " << ready.toStdString();
        if (!open_port(QStringLiteral("COM5")))
            return ::testing::AssertionFailure() << "cannot open COM5";
        return ::testing::AssertionSuccess();
    }

    QString line()
    {
        QDeadlineTimer deadline(5000);
        while (!sim_.canReadLine() && !deadline.hasExpired())
            sim_.waitForReadyRead(int(qMax<qint64>(deadline.remainingTime(), 1)));
        return QString::fromUtf8(sim_.readLine()).trimmed();
    }

    QString command(const char *text)
    {
        sim_.write(QByteArray(text) + '\n');
        return line();
    }

    // Runs a request as a window's timer would, tick by tick; returns Err.
    static int run(const std::function<void()> &queue)
    {
        queue();
        int interval = settings.main_interval;
        for (int tick = 0; tick < 20; ++tick) {
            QThread::msleep(ulong(interval));
            const int r = exchange_step();
            if (r == 1)
                interval = settings.poll_delay;
            else if (interval == settings.poll_delay)
                interval = settings.main_interval;
            if (exchange_status().State == 3) {
                exchange_status().State = 0;
                return exchange_status().Err;
            }
        }
        return -99; // never finished
    }

    QProcess sim_;
};

TEST_F(LinkSimulator, WholeDialogueWithTheConsole)
{
    ASSERT_TRUE(start());

    EXPECT_EQ(run(request_link_check), 0);

    EXPECT_EQ(run([] { request_write_parameters(0x1234, 5, 3, 1); }), 0);
    EXPECT_EQ(exchange_status().ErrPO, 0);
    EXPECT_EQ(run(request_console_parameters), 0);
    EXPECT_EQ(last_replies().parameters.N_MS, 0x1234);
    EXPECT_EQ(last_replies().parameters.N_KANAL, 5);
    EXPECT_EQ(last_replies().parameters.POWER, 3);
    EXPECT_EQ(last_replies().parameters.VERSPO, 1);
    EXPECT_EQ(state.link.dipstick.number, 0) << "the caller assigns the number, not the decoder";

    EXPECT_EQ(run([] { request_write_task_attributes(1, 261, 2); }), 0);
    EXPECT_EQ(run([] { request_write_record(1, QStringLiteral("7350123"), QStringLiteral("ЦС"), QStringLiteral("12")); }), 0);
    EXPECT_EQ(run([] { request_write_record(2, QStringLiteral("51234567"), QStringLiteral("15"), QStringLiteral("1234")); }), 0);
    EXPECT_EQ(run(request_task_attributes), 0);
    EXPECT_EQ(last_replies().task.SDB, 1);
    EXPECT_EQ(last_replies().task.NTTN, 261);
    EXPECT_EQ(last_replies().task.NDB, 0);

    EXPECT_TRUE(command("measure").startsWith(QStringLiteral("ok")));
    EXPECT_EQ(run(request_task_attributes), 0);
    EXPECT_EQ(last_replies().task.NDB, 2);
    EXPECT_EQ(run([] { request_record(1); }), 0);
    EXPECT_EQ(exchange_status().ErrPO, 0);
    EXPECT_EQ(last_replies().record.Measured, 1);
    EXPECT_STREQ(last_replies().record.NUM_TC, "7350123");
    EXPECT_EQ(from_cp1251(QByteArray(last_replies().record.TIP_TC)), QStringLiteral("ЦС  "));
    EXPECT_STREQ(last_replies().record.CODENP, "12");
    EXPECT_GT(last_replies().record.HF, 0);
    EXPECT_EQ(last_replies().record.HW, 0);

    EXPECT_EQ(run([] { request_set_clock(QDateTime(QDate(2026, 3, 5), QTime(14, 7))); }), 0);
    EXPECT_EQ(exchange_status().ErrPO, 0);

    EXPECT_TRUE(command("mode wrong").startsWith(QStringLiteral("ok")));
    EXPECT_EQ(run(request_task_attributes), -1);
    EXPECT_EQ(exchange_status().ErrPO, 255);
}

TEST_F(LinkSimulator, FramesWithoutChecksum)
{
    settings.checksum_flag = 1;
    ASSERT_TRUE(start({QStringLiteral("--no-checksum")}));
    EXPECT_EQ(run([] { request_write_task_attributes(2, 7, 1); }), 0);
    EXPECT_EQ(run(request_task_attributes), 0);
    EXPECT_EQ(last_replies().task.SDB, 2);
    EXPECT_EQ(last_replies().task.NTTN, 7);
}

} // namespace

namespace {

// Each fault of the simulator as the driver sees it, at the window's own intervals.
TEST_F(LinkSimulator, FaultsAsTheDriverSeesThem)
{
    ASSERT_TRUE(start());
    settings.main_interval = 200;
    settings.poll_delay = 800;
    settings.trace_flag = 1;
    EXPECT_EQ(run([] { request_write_task_attributes(1, 9, 1); }), 0);
    EXPECT_EQ(run([] { request_write_record(1, QStringLiteral("51234567"), QStringLiteral("66"), QStringLiteral("0001")); }), 0);
    EXPECT_EQ(command("measure"), QStringLiteral("ok measured 1"));

    const struct { const char *fault; int err, errpo, in_entries; const char *last_line; } cases[] = {
        {"fault split", 0, 0, 2, nullptr},
        {"fault checksum", -3, 99, 1, "Не совпали контрольные суммы"},
        {"fault drop 1", -1, 99, 0, "TIMEOUT"},
        {"mode wrong", -1, 255, 1, "ОШИБКА РЕЖИМА ff "},
        {"mode bad-format", -1, 254, 1, "ОШИБКА РЕЖИМА fe "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fault);
        EXPECT_TRUE(command(c.fault).startsWith(QStringLiteral("ok")));
        QFile::remove(home.data("protPO.txt"));
        last_replies().record = {};
        exchange_status().ErrPO = 99;
        EXPECT_EQ(run([] { request_record(1); }), c.err);
        EXPECT_EQ(exchange_status().ErrPO, c.errpo);
        EXPECT_EQ(last_replies().record.Measured, c.err == 0 ? 1 : 0);
        const QByteArray trace = read_file(home.data("protPO.txt"));
        EXPECT_EQ(trace.count("\nIN: "), c.in_entries) << trace.toStdString();
        if (c.last_line) {
            EXPECT_TRUE(trace.endsWith(to_cp1251(QString::fromUtf8(c.last_line)) + '\n')) << trace.toStdString();
        }
        EXPECT_TRUE(command("mode normal").startsWith(QStringLiteral("ok")));
    }
}

} // namespace

namespace {

// Runs the event loop until `done` holds or the time is up.
bool spin_until(const std::function<bool()> &done, int timeout_ms)
{
    QDeadlineTimer deadline(timeout_ms);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return done();
}

TEST_F(LinkSimulator, TheRunnerDeliversItsRequestsResultOnce)
{
    ASSERT_TRUE(start());
    QTimer timer;
    ExchangeRunner runner(&timer);
    QVector<ExchangeResult> results;
    QObject::connect(&runner, &ExchangeRunner::finished,
                     [&results](const ExchangeResult &r) { results << r; });

    runner.run([] { request_write_task_attributes(2, 261, 3); });
    ASSERT_TRUE(spin_until([&] { return !runner.running(); }, 5000));
    runner.run(request_task_attributes);
    EXPECT_EQ(timer.interval(), settings.main_interval);
    ASSERT_TRUE(spin_until([&] { return !runner.running(); }, 5000));
    ASSERT_EQ(results.size(), 2);
    EXPECT_TRUE(results[1].ok());
    EXPECT_EQ(results[1].frame_code, frame_data);
    EXPECT_EQ(results[1].command, 0x43);
    EXPECT_EQ(results[1].replies.task.NTTN, 261);
    EXPECT_EQ(results[1].replies.task.NDB, 0);
    EXPECT_EQ(exchange_status().State, 0) << "the runner hands the exchange back idle";

    // A request queued over the runner's own is not its to step or to take.
    runner.run(request_link_check);
    request_console_parameters();
    EXPECT_TRUE(spin_until([&] { return !runner.running(); }, 3000));
    EXPECT_EQ(exchange_status().State, 1);
    EXPECT_EQ(results.size(), 2);
}

TEST(FailureMessage, TheConsolesRefusalsHaveTheirOwnTextsAnyOtherFailureTheCallers)
{
    const struct { int err, status_byte; const char *text; bool refused; } cases[] = {
        {-1, 255, "Проверьте пульт!Выставлен неверный режим  !", true},
        {0, 255, "Проверьте пульт!Выставлен неверный режим  !", true},
        {-1, 254, "Неверный формат посылки!", true},
        {-1, 0, "Нет связи", false},
        {-3, 7, "Нет связи", false},
    };
    for (const auto &c : cases) {
        ExchangeResult r;
        r.err = c.err;
        r.status_byte = c.status_byte;
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(r.refused(), c.refused) << c.err << " " << c.status_byte;
        EXPECT_EQ(failure_message(r, QStringLiteral("Нет связи")), QString::fromUtf8(c.text))
            << c.err << " " << c.status_byte;
    }
}

} // namespace
