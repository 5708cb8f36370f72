// A write that broke off, continued with "Продолжить загрузку": in the same
// window, after a restart, after the program was killed midway, and refused
// when the console now holds another task.
#include "write_task_fixture.h"

#include <QProcess>

using namespace zire;
using namespace zire::test;

// Leaves task 15 broken off, so that each test starts from a resume file of {3, 15} with empty
// frame, message and log captures.
class WriteTaskBrokenOff : public WriteTask {
protected:
    // Task 15 broken off at record 3: five sends of it found no answer.
    void breakOffAtRecord3()
    {
        add_task(15, five_cars);
        open(15);
        // The fault is set only once record 3's frame is out, so records 1 and 2 are already
        // answered and only record 3's tries go unanswered.
        afterSent(3, [this] { sim->command("fault drop 5"); });
        window->loadButton->click();
        ASSERT_TRUE(writeEnds());
        // The resume file keeps the record to send next, then the task number; 3 is the record
        // whose answer never came, not the last one answered.
        ASSERT_EQ(resumeFile(), (QVector<qint32>{3, 15}));
        // Drains the frames sent so far. Together with the cleared messages and the removed log,
        // this means the checks below see only the continuation.
        frames();
        capture.messages.clear();
        QFile::remove(home->data("Prot.txt"));
    }
};

// The bool parameter chooses whether the window is rebuilt before continuing, and both values must
// reach the same end.
class WriteTaskContinued : public WriteTaskBrokenOff, public ::testing::WithParamInterface<bool> {};

TEST_P(WriteTaskContinued, GoesOnWithTheRecordThatFailed)
{
    const bool restarted = GetParam();
    breakOffAtRecord3();
    // Task 14 is added after the break so that a restarted window selects another task. The midway
    // label below must still read 15, taken from the resume file.
    add_task(14, {{"00000009", "25", 1}}); // after a restart the list stands on it
    if (restarted)
        restart();
    // The button is enabled by the resume file alone, both in the live window and after a restart.
    EXPECT_TRUE(window->continueButton->isEnabled());
    QStringList midway;
    // The snapshot is taken once record 4 is out. Records 1 to 3 are done by then, so the text
    // reads 3 of 5; left(15) drops the time-left tail, whose value varies.
    afterSent(4, [&] {
        midway << window->statusLabel->text() << window->progressBar->text().left(15)
               << window->taskNumberLabel->text();
    });
    window->continueButton->click();
    // The status line is set at the click, before any answer arrives, and loading stays locked out
    // meanwhile.
    EXPECT_EQ(window->statusLabel->text(), QString("ЖДИТЕ! Идет проверка наличия данных!"));
    EXPECT_FALSE(window->loadButton->isEnabled());
    ASSERT_TRUE(writeEnds());
    EXPECT_EQ(midway, (QStringList{"ЖДИТЕ!Идет загрузка записи 4 задания", "Записано 3 из 5", "15"}));
    // Only the question and records 3 to 5 go out. There is no attributes frame, because the
    // console already holds task 15 and its first two records.
    EXPECT_EQ(frames(),
              (QStringList{question_frame(),
                           data_frame("23 24 25 26 00 01 47 00 03 00 00 00 00 00 00 00 37 00 00 00 00 00 00 00 D6 D1 20 20 31 32 41 34"),
                           data_frame("23 24 25 26 00 01 47 00 04 00 00 00 00 00 00 00 31 32 33 34 35 36 37 38 31 35 2D 31 20 20 20 20"),
                           data_frame("23 24 25 26 00 01 47 00 05 00 00 00 00 00 00 00 38 37 36 35 34 33 32 31 32 35 20 20 41 31 20 20")}));
    // The console ends with the five records once each, so records 1 and 2 were not written again.
    EXPECT_EQ(consoleRecords(), five_records);
    EXPECT_EQ(capture.messages, QStringList{"Загрузка задания № 15 закончена"});
    EXPECT_EQ(log().mid(0, 3), (QStringList{"Продолжение записи задания № 15,аддр.ПУ-1,№ метршт-321,верс.ПУ-0.",
                                            "recive_comm43().", "Timer1 StatusPO.Err = 0 Timer1 StatusPO.ErrPO = 0."}));
    EXPECT_EQ(log().last(), QString("Загрузка задания № 15 закончена."));
    EXPECT_EQ(states(15), QString("1: 1 1 1 1 1"));
    // Completion clears the resume file to {0, 0}, which is why the button stays disabled even
    // after the restart below.
    EXPECT_EQ(resumeFile(), (QVector<qint32>{0, 0}));
    EXPECT_FALSE(window->continueButton->isEnabled());
    restart();
    EXPECT_FALSE(window->continueButton->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(SameWindowAndAfterARestart, WriteTaskContinued, ::testing::Bool());

TEST_F(WriteTaskBrokenOff, TheContinuationIsRefusedWhenTheConsoleNowHoldsAnotherTask)
{
    breakOffAtRecord3();
    // Task 99 is stored with state 1 and the console is made to hold it, as if another task had
    // been written there after the break.
    add_task(99, {{"00000009", "25", 1, 1}}, 1);
    consoleHolds(1, 99, 1);
    window->continueButton->click();
    ASSERT_TRUE(writeEnds());
    EXPECT_EQ(capture.messages, QStringList{"Продолжение невозможно!В ПУ загружено задание с др.номером!"});
    // The continuation is refused right after the question, so no attributes or records go out.
    EXPECT_EQ(commands(), QStringList{"43"});
    // The refusal resets task 15 and its cars to 0 and clears the resume file, so the continuation
    // cannot be tried again.
    EXPECT_EQ(states(15), QString("0: 0 0 0 0 0"));
    EXPECT_EQ(states(99), QString("1: 1"));
    EXPECT_EQ(resumeFile(), (QVector<qint32>{0, 0}));
    EXPECT_FALSE(window->continueButton->isEnabled());
    EXPECT_TRUE(window->statusLabel->text().isEmpty());
}

TEST_F(WriteTaskBrokenOff, TheContinuationAsksItsQuestionAgainWhenTheAnswerIsLost)
{
    breakOffAtRecord3();
    // Five questions lost: the continuation stops and may be tried again.
    sim->command("fault drop 5");
    window->continueButton->click();
    ASSERT_TRUE(writeEnds());
    // Each lost answer costs one more question: five drops give five sends of command 43, then the
    // error.
    EXPECT_EQ(commands(), QStringList(5, "43"));
    EXPECT_EQ(capture.messages, QStringList{"При передачи данных произошла ошибка ! Попробуйте повторить!"});
    // Unlike the refusal above, this failure keeps the resume point, so the button stays enabled.
    EXPECT_EQ(resumeFile(), (QVector<qint32>{3, 15}));
    EXPECT_TRUE(window->continueButton->isEnabled());

    capture.messages.clear();
    // With two drops this time, the third question is answered and the write resumes at record 3.
    sim->command("fault drop 2");
    window->continueButton->click();
    ASSERT_TRUE(writeEnds());
    // Only the second try's commands appear, because those of the first were taken at the earlier
    // call.
    EXPECT_EQ(commands(), (QStringList{"43", "43", "43", "47 3", "47 4", "47 5"}));
    EXPECT_EQ(capture.messages, QStringList{"Загрузка задания № 15 закончена"});
    EXPECT_EQ(consoleRecords(), five_records);
}

TEST_F(WriteTask, AContinuationWhoseConsoleNumberTwoTasksShareIsRefused)
{
    // Task 70000 broke off at record 3; the console holds 4464, its low 16 bits.
    add_task(70000, five_cars, -1);
    add_task(4464, {{"00000001", "25", 1, 1}}, 1);
    // The resume point {3, 70000} is written directly through the settings and saved, instead of
    // breaking off a real write.
    settings.write_resume[0] = 3;
    settings.write_resume[1] = 70000;
    save_write_resume();
    consoleHolds(1, 4464, 1);
    open();
    window->continueButton->click();
    ASSERT_TRUE(writeEnds());
    EXPECT_EQ(capture.messages, QStringList{"Задание с таким номером в пульте не однозначно!"});
    EXPECT_EQ(commands(), QStringList{"43"});
    // Nothing changes in the database and the resume file is kept. Unlike the refusal for another
    // task, this one leaves the continuation open.
    EXPECT_EQ(states(70000), QString("-1: 0 0 0 0 0"));
    EXPECT_EQ(states(4464), QString("1: 1"));
    EXPECT_EQ(resumeFile(), (QVector<qint32>{3, 70000}));
    EXPECT_TRUE(window->continueButton->isEnabled());
}

TEST_F(WriteTask, AWriteKilledMidwayIsContinuedAndEveryRecordIsInTheConsoleOnce)
{
    add_task(15, five_cars);
    // The write runs in a process of its own: it needs the port and the database to itself.
    close_port();
    Database::current().close();
    QProcess driver;
    driver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    driver.start(build_dir() + "/zire-write-task-driver", {"15", "100", "100"});
    ASSERT_TRUE(driver.waitForStarted(10000));
    // Waits up to a minute for that text among the console's records before killing the driver; on
    // timeout the records and the driver's output are printed.
    ASSERT_TRUE(wait_until([&] { return consoleRecords().contains("; 3:7/"); }, 60000))
        << consoleRecords().toStdString() << driver.readAllStandardOutput().toStdString();
    driver.kill(); // SIGKILL: nothing of the program runs after it
    ASSERT_TRUE(driver.waitForFinished(10000));
    EXPECT_EQ(driver.exitStatus(), QProcess::CrashExit);
    // The driver prints "writing" first, which shows it reached the write before it was killed.
    EXPECT_TRUE(driver.readAllStandardOutput().startsWith("writing\n"));

    Database::current().open(home->gdb, DbCredentials{});
    ASSERT_TRUE(open_port("COM1"));
    const QVector<qint32> resume = resumeFile();
    ASSERT_EQ(resume.size(), 2);
    EXPECT_EQ(resume[1], 15);
    // The kill lands at a varying moment, so the exact resume point is read back rather than
    // fixed.
    EXPECT_GE(resume[0], 2) << "record 1 was marked before record 3 went out";
    // Drops the driver's frames so that only the continuation's frames are checked.
    frames();
    restart();
    ASSERT_TRUE(window->continueButton->isEnabled());
    window->continueButton->click();
    ASSERT_TRUE(writeEnds());
    // The expected commands follow from the resume point: with resume[0] = 3 they are 43, 47 3, 47
    // 4 and 47 5.
    QStringList expected{"43"};
    for (int n = resume[0]; n <= 5; ++n)
        expected << QStringLiteral("47 %1").arg(n);
    EXPECT_EQ(commands(), expected) << "no attributes: the console keeps what it has";
    EXPECT_EQ(consoleTask(), QString("1,15,5"));
    // Even when a record went out again from the resume point, the console holds each record once.
    EXPECT_EQ(consoleRecords(), five_records);
    EXPECT_EQ(capture.messages, QStringList{"Загрузка задания № 15 закончена"});
    EXPECT_EQ(states(15), QString("1: 1 1 1 1 1"));
    EXPECT_EQ(resumeFile(), (QVector<qint32>{0, 0}));
}
