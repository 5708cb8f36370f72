// A reading and a removal whose console line is pulled out midway: back
// within the tries they go on by themselves; back after them "Продолжить
// чтение" finishes the reading, and every record is stored once.
#include "read_task_fixture.h"

using namespace zire;
using namespace zire::test;

namespace {

// Measured as five records, so the reading fetches records 1 to 5, one per step.
const QList<Car> unplugged_cars = {{"51234567", "9049", "0092"},
                         {"51234568", "869", "0050"},
                         {"73456781", "1500", "0092"},
                         {"51234570", "9049", "0050"},
                         {"7345", "869", "0092"}};
// line_log filters the log on a word that both of these lines contain.
const QString lost = "Потеряна связь с портом COM1.\n";
const QString back = "Связь с портом COM1 восстановлена.\n";

// Tries of about 0.3 s: five of them end within 1.5 s.
struct UnpluggedYard : ReadingYard {
    UnpluggedYard()
    {
        // A 0.1 s tick plus a 0.2 s poll make each try about 0.3 s, so an unplug of 0.7 s ends
        // inside the five tries and one of 4 s outlasts them.
        settings.main_interval = 100;
        settings.poll_delay = 200;
        add_task(7, 1, unplugged_cars);
        EXPECT_TRUE(write_to_console(1, 7, unplugged_cars));
        EXPECT_EQ(sim->command("measure"), "ok measured 5");
        // Frames from the setup's write and measure, so unplug_at_record counts only the reading's
        // own.
        start_frames = sim->received();
    }
    // Pulls the cable once the console took the request of record k, before
    // its answer is polled.
    void unplug_at_record(int k, double seconds)
    {
        // The step check, followed by the wait for start_frames + 1 + k frames (the question plus
        // records 1 to k), places the unplug after record k's request arrived but before its
        // answer is polled.
        ASSERT_TRUE(wait_until([&] { return window->reading().step == k + 1; })) << k;
        ASSERT_TRUE(sim->waitReceived(start_frames + 1 + k)) << "the question and records 1 to " << k;
        ASSERT_TRUE(sim->unplug(seconds));
    }
    QStringList line_log() { return log().filter("портом"); }
    void expect_every_record_once()
    {
        // Grouped by NUM_Z, so a record stored a second time after a retry or a continuation would
        // show a count of 2.
        EXPECT_EQ(dump("select NUM_Z,count(*) from TTN_TIME_P group by NUM_Z order by NUM_Z"),
                  (QStringList{"1|1", "2|1", "3|1", "4|1", "5|1"}));
        EXPECT_EQ(dump("select count(*) from TTN_TC where NUMTTN=7 and PRIZN_TC=2"), QStringList{"5"});
        EXPECT_EQ(dump("select PRIZN from TTN where NUMTTN=7"), QStringList{"3"});
    }
    int start_frames = 0;
};

} // namespace

TEST(ReadingUnplugged, BackWithinTheTriesTheReadingGoesOn)
{
    UnpluggedYard y;
    y.capture.answer(false); // the task stays in the console
    y.window->readButton->click();
    y.unplug_at_record(3, 0.7);
    ASSERT_TRUE(y.runs_out());
    EXPECT_EQ(y.capture.messages, QStringList{"Чтение завершено!"});
    y.expect_every_record_once();
    // One loss and one return are logged, not one line per failed try.
    EXPECT_EQ(y.line_log(), (QStringList{lost, back}));
    EXPECT_EQ(resume_file(), (QVector<qint32>{0, 0, 0, 0, 0}));
}

TEST(ReadingUnplugged, BackAfterTheTriesTheContinuationStoresTheRestOnce)
{
    UnpluggedYard y;
    y.window->readButton->click();
    // 4 s outlasts the tries: the reading stops at step 4 with only records 1 and 2 stored and a
    // non-zero resume file left for the continuation.
    y.unplug_at_record(3, 4);
    ASSERT_TRUE(y.runs_out());
    EXPECT_EQ(y.capture.messages, QStringList{"Произошла ошибка при приеме данных!"});
    EXPECT_EQ(y.log().last(), "Произошла ошибка при приеме данных.Шаг- 4.\n");
    EXPECT_EQ(y.line_log(), QStringList{lost});
    EXPECT_EQ(resume_file(), (QVector<qint32>{3, 5, 3, 7, 1}));
    EXPECT_EQ(dump("select NUM_Z from TTN_TIME_P order by NUM_Z"), (QStringList{"1", "2"}));
    ASSERT_TRUE(y.window->continueButton->isEnabled());

    // The 4 s unplug may still be running; continuing before the line returns would fail again.
    ASSERT_TRUE(wait_until([&] { return y.sim->plugged(); }, 10000));
    y.capture.messages.clear();
    // Answering no keeps the task on the console, so the run ends without a removal.
    y.capture.answer(false);
    ASSERT_TRUE(y.continue_reading());
    EXPECT_EQ(y.capture.messages, QStringList{"Чтение завершено!"});
    y.expect_every_record_once();
    EXPECT_EQ(y.line_log(), (QStringList{lost, back}));
    // Once the continuation completes, the resume file is all zeros again.
    EXPECT_EQ(resume_file(), (QVector<qint32>{0, 0, 0, 0, 0}));
}

TEST(ReadingUnplugged, TheRemovalOfALineBackWithinTheTriesClearsTheConsole)
{
    UnpluggedYard y;
    // The line is already out when the removal starts; 0.7 s is within the tries, so the log shows
    // the loss and the return between the request and the success.
    ASSERT_TRUE(y.sim->unplug(0.7));
    last_replies().task.NTTN = 7;
    y.window->removal().start();
    ASSERT_TRUE(y.runs_out());
    EXPECT_EQ(y.capture.messages, QStringList{"Задание снято!"});
    EXPECT_EQ(y.log(), (QStringList{"Снятие задания с пульта!.recive_comm44(0,0,0).\n", lost, back, "Задание снято.\n"}));
    EXPECT_TRUE(y.sim->state().contains(" task=none ")) << y.sim->state().toStdString();
}
