// Taking the task off the console on the reading window's second timer.
#include "read_task_fixture.h"

#include <QLabel>
#include <QTest>

using namespace zire;
using namespace zire::test;

namespace {

// The task both tests put on console 1 as task 7; only its presence on the console matters to the
// removal.
const QList<Car> two_cars = {{"51234567", "9049", "0092"}, {"51234568", "869", "0050"}};

// Requests 0x44 the console got, from the exchange trace.
int removal_frames(ReadingYard &y)
{
    // Every resend repeats the same request unchanged, so the count of identical OUT lines is the
    // number of attempts: 1 when the first answer arrives, 5 when four answers are dropped.
    const QString trace = QString::fromLatin1(read_file(y.home.data("protPO.txt")));
    return int(trace.count("OUT: 55 56 02 00 00 23 24 25 26 00 01 44 00 00 00 00 00"));
}

} // namespace

struct RemovalCase {
    const char *fault;    // simulator command before the removal, or nothing
    QStringList messages;
    QString last_log;
    int frames;           // 0x44 sent
    const char *console;  // what the simulator holds afterwards
};

TEST(Removal, AnsweredRefusedAndUnanswered)
{
    // Traced from the expectations: with four answers dropped the fifth attempt succeeds, giving
    // five frames and a cleared console; a refusing mode answers the first frame, so one frame
    // goes out and task=1,7,2 stays in place.
    const RemovalCase cases[] = {
        {nullptr, {"Задание снято!"}, "Задание снято.\n", 1, " task=none "},
        {"fault drop 4", {"Задание снято!"}, "Задание снято.\n", 5, " task=none "},
        {"mode wrong", {"Проверьте пульт!Выставлен неверный режим  !"},
         "Выставлен неверный режим при снятии задания с пульта.\n", 1, " task=1,7,2 "},
        {"mode bad-format", {"Неверный формат посылки!"}, "Неверный формат посылки при снятии задания с пульта.\n", 1,
         " task=1,7,2 "},
        // The console does clear itself: only its answers are lost.
        {"fault drop 6", {"Ошибка при передаче данных!"}, "Ошибка при передаче данных при снятии задания с пульта.\n", 5,
         " task=none "},
    };
    for (const RemovalCase &c : cases) {
        SCOPED_TRACE(c.fault ? c.fault : "answered");
        ReadingYard y;
        // removal_frames reads the exchange trace, so the trace flag is switched on in every case.
        settings.trace_flag = 1;
        ASSERT_TRUE(write_to_console(1, 7, two_cars));
        if (c.fault)
            y.sim->command(c.fault);
        // Task 7 as if just read; starting the removal must zero it, as checked below.
        last_replies().task.NTTN = 7;
        y.window->removal().start();
        EXPECT_EQ(child<QLabel>(*y.window, "Label1")->text(), "ЖДИТЕ! Идет загрузка атрибутов задания!");
        EXPECT_EQ(last_replies().task.NTTN, 0);
        EXPECT_TRUE(y.window->removalTimer->isActive());
        ASSERT_TRUE(y.runs_out());
        EXPECT_EQ(y.capture.messages, c.messages);
        EXPECT_EQ(y.log(), (QStringList{"Снятие задания с пульта!.recive_comm44(0,0,0).\n", c.last_log}));
        EXPECT_TRUE(child<QLabel>(*y.window, "Label1")->text().isEmpty());
        EXPECT_EQ(removal_frames(y), c.frames);
        const QString console = y.sim->state();
        EXPECT_TRUE(console.contains(c.console)) << console.toStdString();
        // Six drops set and five answers lost: the one drop left unused shows the removal gave up
        // after the fifth attempt.
        if (QString(c.fault) == "fault drop 6") {
            EXPECT_TRUE(console.contains(" faults=drop:1,")) << "five attempts, no sixth";
        }
    }
}

TEST(Removal, ClosingTheWindowAbandonsItWithoutAWord)
{
    ReadingYard y;
    ASSERT_TRUE(write_to_console(1, 7, two_cars));
    // With every answer dropped the removal would still be retrying when the window closes; the
    // further wait shows that no late message or log line follows.
    y.sim->command("fault drop 6");
    y.window->show();
    y.window->removal().start();
    QTest::qWait(300);
    y.window->close();
    EXPECT_FALSE(y.window->removalTimer->isActive());
    QTest::qWait(500);
    EXPECT_TRUE(y.capture.messages.isEmpty());
    EXPECT_EQ(y.log(), QStringList{"Снятие задания с пульта!.recive_comm44(0,0,0).\n"});
}
