// The exchange runner: a window's request driven to its end on the window's timer.
#include "exchange_runner.h"
#include "link_fixture.h"

#include <QTimer>
#include <QVector>

using namespace zire;
using namespace zire::test;

// The first run writes 261 into the task attributes; the second reads them back, so results[1]
// shows the value that went through the simulated console. Only the two requests the runner queued
// itself reach `finished`.
TEST_F(LinkSimulator, TheRunnerDeliversItsRequestsResultOnce)
{
    ASSERT_TRUE(start());
    QTimer timer;
    ExchangeRunner runner(&timer);
    QVector<ExchangeResult> results;
    QObject::connect(&runner, &ExchangeRunner::finished,
                     [&results](const ExchangeResult &r) { results << r; });

    runner.run([] { request_write_task_attributes(2, 261, 3); });
    ASSERT_TRUE(wait_until([&] { return !runner.running(); }, 5000));
    runner.run(request_task_attributes);
    // Right after a run that does not send at once, the runner has set the window timer to the
    // main interval.
    EXPECT_EQ(timer.interval(), settings.main_interval);
    ASSERT_TRUE(wait_until([&] { return !runner.running(); }, 5000));
    ASSERT_EQ(results.size(), 2);
    EXPECT_TRUE(results[1].ok());
    EXPECT_EQ(results[1].frame_code, frame_data);
    EXPECT_EQ(results[1].command, 0x43);
    // 261 is the second argument of the write request in the first run.
    EXPECT_EQ(results[1].replies.task.NTTN, 261);
    EXPECT_EQ(results[1].replies.task.NDB, 0);
    // State 0 is idle; the runner has already cleared the 3 that marks an ended exchange.
    EXPECT_EQ(exchange_status().State, 0) << "the runner hands the exchange back idle";

    // A request queued over the runner's own is not its to step or to take.
    runner.run(request_link_check);
    request_console_parameters();
    EXPECT_TRUE(wait_until([&] { return !runner.running(); }, 3000));
    EXPECT_EQ(exchange_status().State, 1);
    EXPECT_EQ(results.size(), 2);
}

// With send-at-once, run() takes the first step itself. The timer then switches to the poll delay,
// as the fixture's run() does after a step that returns 1.
TEST_F(LinkSimulator, ARunnerThatSendsAtOnceHasTheFrameOnTheLineWhenRunReturns)
{
    ASSERT_TRUE(start());
    QTimer timer;
    ExchangeRunner runner(&timer);
    runner.setSendAtOnce(true);
    QVector<ExchangeResult> results;
    QObject::connect(&runner, &ExchangeRunner::finished,
                     [&results](const ExchangeResult &r) { results << r; });

    runner.run(request_task_attributes);
    EXPECT_EQ(exchange_status().State, 2) << "the data frame went out inside run()";
    EXPECT_EQ(timer.interval(), settings.poll_delay);
    ASSERT_TRUE(wait_until([&] { return !runner.running(); }, 5000));
    ASSERT_EQ(results.size(), 1);
    EXPECT_TRUE(results[0].ok());

    // A frame that cannot go out is handed over on the next tick, never from inside run().
    close_port();
    runner.run(request_task_attributes);
    EXPECT_EQ(results.size(), 1);
    ASSERT_TRUE(wait_until([&] { return !runner.running(); }, 5000));
    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(results[1].err, -1);
    EXPECT_EQ(timer.interval(), settings.main_interval);
    EXPECT_EQ(exchange_status().State, 0);
}

// A status byte of 255 or 254 counts as a refusal whatever err holds, even err 0. Every other
// failure gets the caller's text. ok() is false in all five cases.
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
