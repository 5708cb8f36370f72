// Writing a task when the console or the line fails: the console's refusals
// at each step, lost, split and spoilt answers, no answer at all, a database
// failure in the middle, and the window closed during a write.
#include "write_task_fixture.h"

using namespace zire;
using namespace zire::test;

namespace {

// One refusal case; at counts frames from the question, so at 3 means the frame of record 3 is the
// one refused.
struct Refusal {
    const char *name;
    const char *mode;   // the simulator's mode from then on
    int at;             // -1 the question, 0 the attributes, n record n
    const char *message;
    QStringList commands;
    QString log_line;   // the last line of the log
    QString states;
    QVector<qint32> resume;
};

// Lets gtest print a failing case by its name instead of the raw bytes of the struct.
void PrintTo(const Refusal &r, std::ostream *os) { *os << r.name; }

} // namespace

class WriteTaskRefused : public WriteTask, public ::testing::WithParamInterface<Refusal> {};

TEST_P(WriteTaskRefused, StopsAndKeepsWhatLetsTheWriteGoOn)
{
    const Refusal &c = GetParam();
    add_task(15, five_cars);
    open(15);
    // Set once the frame before the step is judged and before the step's own
    // comes in: the console judges a frame as it arrives.
    const QString mode = QString::fromUtf8(c.mode);
    // Frames received before the click: for at 3, refuse waits for before + 4 (the question, the
    // attributes and records 1 and 2), then switches the mode before record 3 arrives.
    const int before = sim->received();
    const auto refuse = [&] {
        // The question, the attributes, records.
        ASSERT_TRUE(sim->waitReceived(before + c.at + 1)) << "received " << sim->received() - before;
        sim->command(mode);
    };
    // At -1 the mode is switched before the click so the question itself is refused; at n > 0 the
    // switch hooks the end of record n-1's send; at 0 it runs right after the click, since the
    // question is already out.
    if (c.at < 0)
        sim->command(mode);
    else if (c.at > 0)
        afterSent(c.at - 1, refuse);
    window->loadButton->click();
    if (c.at == 0)
        refuse(); // the question went out with the click
    ASSERT_TRUE(writeEnds());
    EXPECT_EQ(capture.messages, QStringList{QString::fromUtf8(c.message)});
    EXPECT_EQ(commands(), c.commands);
    EXPECT_EQ(log().last(), c.log_line);
    EXPECT_EQ(states(15), c.states);
    EXPECT_EQ(resumeFile(), c.resume);
    // Continue is offered only when the second resume value is non-zero; only the refusals at
    // record 3 leave it at 15, the task's number.
    EXPECT_EQ(window->continueButton->isEnabled(), c.resume[1] != 0);
    EXPECT_TRUE(window->loadButton->isEnabled());
    EXPECT_TRUE(window->statusLabel->text().isEmpty());
}

// Question refusals end with a Timer2 status line after only 43 was sent; from the attributes on,
// the step is logged. Only a refusal at record 3 marks anything: the task and its first two cars
// at -1, with FWrTTN.dat holding {3, 15}.
INSTANTIATE_TEST_SUITE_P(
    Status, WriteTaskRefused,
    ::testing::Values(
        Refusal{"WrongModeToTheQuestion", "mode wrong", -1, "Проверьте пульт!Выставлен неверный режим  !", {"43"},
                "Timer2 StatusPO.Err = -1 Timer2 StatusPO.ErrPO = 255.", "0: 0 0 0 0 0", {0, 0}},
        Refusal{"BadFormatToTheQuestion", "mode bad-format", -1, "Неверный формат посылки!", {"43"},
                "Timer2 StatusPO.Err = -1 Timer2 StatusPO.ErrPO = 254.", "0: 0 0 0 0 0", {0, 0}},
        Refusal{"WrongModeToTheAttributes", "mode wrong", 0, "Проверьте пульт!Выставлен неверный режим  !", {"43", "44 1 15 5"},
                "Выставлен неверный режим.Шаг - 0.", "0: 0 0 0 0 0", {0, 0}},
        Refusal{"BadFormatToTheAttributes", "mode bad-format", 0, "Неверный формат посылки!", {"43", "44 1 15 5"},
                "Неверный формат посылки.Шаг - 0.", "0: 0 0 0 0 0", {0, 0}},
        Refusal{"WrongModeToRecord1", "mode wrong", 1, "Проверьте пульт!Выставлен неверный режим  !", {"43", "44 1 15 5", "47 1"},
                "Выставлен неверный режим.Шаг - 1.", "0: 0 0 0 0 0", {0, 0}},
        Refusal{"BadFormatToRecord1", "mode bad-format", 1, "Неверный формат посылки!", {"43", "44 1 15 5", "47 1"},
                "Неверный формат посылки.Шаг - 1.", "0: 0 0 0 0 0", {0, 0}},
        Refusal{"WrongModeToRecord3", "mode wrong", 3, "Проверьте пульт!Выставлен неверный режим  !",
                {"43", "44 1 15 5", "47 1", "47 2", "47 3"}, "Выставлен неверный режим.Шаг - 3.",
                "-1: -1 -1 0 0 0", {3, 15}},
        Refusal{"BadFormatToRecord3", "mode bad-format", 3, "Неверный формат посылки!", {"43", "44 1 15 5", "47 1", "47 2", "47 3"},
                "Неверный формат посылки.Шаг - 3.", "-1: -1 -1 0 0 0", {3, 15}}),
    [](const ::testing::TestParamInfo<Refusal> &info) { return std::string(info.param.name); });

// Two drops after record 2 cost two resends (three 47 2), and five after record 4 use up all five
// sends; the 7 logged losses are 2 + 5, and the task and cars 1 to 3 stay at -1 with the write
// resumable at record 4.
TEST_F(WriteTask, ALostAnswerIsSentAgainUpToFiveTimesThenTheWriteBreaksOff)
{
    add_task(15, five_cars);
    open(15);
    afterSent(2, [&] { sim->command("fault drop 2"); });
    afterSent(4, [&] { sim->command("fault drop 5"); });
    window->loadButton->click();
    ASSERT_TRUE(writeEnds());
    EXPECT_EQ(commands(), (QStringList{"43", "44 1 15 5", "47 1", "47 2", "47 2", "47 2", "47 3", "47 4", "47 4",
                                       "47 4", "47 4", "47 4"}));
    EXPECT_EQ(capture.messages, QStringList{"При передачи данных произошла ошибка ! Попробуйте повторить!"});
    EXPECT_EQ(log().count("Timer1 StatusPO.Err = -1 Timer1 StatusPO.ErrPO = 0."), 7);
    EXPECT_EQ(log().last(), QString("Ошибка при передаче данных .Шаг - 4."));
    EXPECT_EQ(states(15), QString("-1: -1 -1 -1 0 0"));
    EXPECT_EQ(resumeFile(), (QVector<qint32>{4, 15}));
    EXPECT_TRUE(window->continueButton->isEnabled());
}

TEST_F(WriteTask, ASplitAnswerIsGatheredAndASpoiltOneSentAgain)
{
    add_task(15, five_cars);
    open(15);
    // Longer than a tick: the first read finds half an answer.
    afterSent(2, [&] { sim->command("fault split 150"); });
    afterSent(4, [&] { sim->command("fault checksum"); });
    window->loadButton->click();
    ASSERT_TRUE(writeEnds());
    // The split answer to record 2 is gathered with no resend, the spoilt answer to record 4 is
    // sent again once, and all five cars end at state 1.
    EXPECT_EQ(commands(), (QStringList{"43", "44 1 15 5", "47 1", "47 2", "47 3", "47 4", "47 4", "47 5"}));
    EXPECT_TRUE(log().contains("Timer1 StatusPO.Err = -3 Timer1 StatusPO.ErrPO = 0."));
    EXPECT_EQ(capture.messages, QStringList{"Загрузка задания № 15 закончена"});
    EXPECT_EQ(states(15), QString("1: 1 1 1 1 1"));
}

TEST_F(WriteTask, NoAnswerAtAllEndsAfterFiveQuestions)
{
    add_task(15, five_cars);
    open(15);
    // Far more drops than tries: the question goes out five times, each loss is logged once, and
    // nothing on the task is marked.
    sim->command("fault drop 100");
    window->loadButton->click();
    ASSERT_TRUE(writeEnds());
    EXPECT_EQ(commands(), QStringList(5, "43"));
    EXPECT_EQ(capture.messages, QStringList{"Ошибка при передаче данных!"});
    EXPECT_EQ(log().count("Timer2 StatusPO.Err = -1 Timer2 StatusPO.ErrPO = 0."), 5);
    EXPECT_EQ(states(15), QString("0: 0 0 0 0 0"));
    EXPECT_EQ(resumeFile(), (QVector<qint32>{0, 0}));
    EXPECT_FALSE(window->continueButton->isEnabled());
}

TEST_F(WriteTask, LostAttributesAreNotSentAgain)
{
    add_task(15, five_cars);
    open(15);
    afterSent(0, [&] { sim->command("fault drop 1"); });
    window->loadButton->click();
    ASSERT_TRUE(writeEnds());
    // Unlike a record, the attributes get no second send after their answer is lost, and nothing
    // is left to continue.
    EXPECT_EQ(commands(), (QStringList{"43", "44 1 15 5"}));
    EXPECT_EQ(capture.messages, QStringList{"Произошла ошибка при записи атрибутов задания! Повторите загрузку!"});
    EXPECT_EQ(log().last(), QString("Произошла ошибка при записи атрибутов задания! Повторите загрузку."));
    EXPECT_EQ(resumeFile(), (QVector<qint32>{0, 0}));
    EXPECT_FALSE(window->continueButton->isEnabled());
}

TEST_F(WriteTask, ADatabaseFailureStopsTheWriteAndTheContinuationFinishesIt)
{
    add_task(15, five_cars);
    open(15);
    afterSent(3, [&] { Database::current().close(); });
    window->loadButton->click();
    ASSERT_TRUE(writeEnds());
    ASSERT_EQ(capture.messages.size(), 1);
    EXPECT_TRUE(capture.messages[0].startsWith("Проблемы обращения к БД Zire.gdb! \n")) << capture.messages[0].toStdString();
    // Record 4 went out before the confirmation of record 3 failed to be marked.
    EXPECT_EQ(commands(), (QStringList{"43", "44 1 15 5", "47 1", "47 2", "47 3", "47 4"}));
    EXPECT_EQ(resumeFile(), (QVector<qint32>{3, 15})) << "record 3 is not marked: the write goes on there";
    EXPECT_TRUE(window->continueButton->isEnabled());
    EXPECT_TRUE(window->statusLabel->text().isEmpty());

    // Reopened for the continuation; records 1 and 2 are still marked -1 and record 3 is not.
    Database::current().open(home->gdb, DbCredentials{});
    EXPECT_EQ(states(15), QString("-1: -1 -1 0 0 0"));
    capture.messages.clear();
    window->continueButton->click();
    ASSERT_TRUE(writeEnds());
    // commands() returns only frames since its last call, so this list is the continuation alone:
    // the question, then records 3 to 5 with no attributes frame.
    EXPECT_EQ(commands(), (QStringList{"43", "47 3", "47 4", "47 5"}));
    EXPECT_EQ(capture.messages, QStringList{"Загрузка задания № 15 закончена"});
    EXPECT_EQ(states(15), QString("1: 1 1 1 1 1"));
    // Record 4, sent by both runs, ends on the console the same as in five_records.
    EXPECT_EQ(consoleRecords(),
              QString("1:00000123/25/0092; 2:51234568/9049/0007; 3:7/ЦС/12A4; 4:12345678/15-1/; 5:87654321/25/A1"));
}

TEST_F(WriteTask, ClosingTheWindowStopsTheWriteAtOnce)
{
    add_task(15, five_cars);
    open(15);
    // Closed just after record 3's frame went out, before its answer is polled.
    afterSent(3, [&] { window->close(); });
    window->loadButton->click();
    ASSERT_TRUE(writeEnds());
    EXPECT_FALSE(window->questionTimer->isActive());
    EXPECT_FALSE(window->recordTimer->isActive());
    // A predicate that never holds makes this a plain wait of three tick-and-poll cycles, 600 ms
    // with the fixture's settings, long enough for any further frame to show up.
    wait_until([] { return false; }, 3 * (settings.main_interval + settings.poll_delay));
    EXPECT_EQ(commands(), (QStringList{"43", "44 1 15 5", "47 1", "47 2", "47 3"})) << "nothing after record 3";
    EXPECT_TRUE(capture.messages.isEmpty());
    EXPECT_EQ(states(15), QString("-1: -1 -1 0 0 0"));
    EXPECT_EQ(resumeFile(), (QVector<qint32>{3, 15}));

    // Reopened without a task, the window still offers to continue from the kept resume file.
    open();
    EXPECT_TRUE(window->continueButton->isEnabled());
    EXPECT_TRUE(window->statusLabel->text().isEmpty());
}
