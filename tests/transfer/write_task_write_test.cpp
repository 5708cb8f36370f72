// Writing a task into the console: the whole road, the question about an
// unfinished task in the console, and the menu item that opens the window.
#include "write_task_fixture.h"

#include "main_window.h"

#include <QDir>
#include <QFile>

using namespace zire;
using namespace zire::test;

namespace {

// These are the frames expected for records 1 to 5 of five_cars, in order, compared byte for byte.
const QStringList five_frames = {
    data_frame("23 24 25 26 00 01 47 00 01 00 00 00 00 00 00 00 30 30 30 30 30 31 32 33 32 35 20 20 30 30 39 32"),
    data_frame("23 24 25 26 00 01 47 00 02 00 00 00 00 00 00 00 35 31 32 33 34 35 36 38 39 30 34 39 30 30 30 37"),
    data_frame("23 24 25 26 00 01 47 00 03 00 00 00 00 00 00 00 37 00 00 00 00 00 00 00 D6 D1 20 20 31 32 41 34"),
    data_frame("23 24 25 26 00 01 47 00 04 00 00 00 00 00 00 00 31 32 33 34 35 36 37 38 31 35 2D 31 20 20 20 20"),
    data_frame("23 24 25 26 00 01 47 00 05 00 00 00 00 00 00 00 38 37 36 35 34 33 32 31 32 35 20 20 41 31 20 20"),
};
// One answer line for the attributes and one for each of the five records, six in all.
const QStringList records_answered = QStringList(6, "Timer1 StatusPO.Err = 0 Timer1 StatusPO.ErrPO = 0.");

} // namespace

TEST_F(WriteTask, AStandardTaskGoesIntoTheConsoleCarByCar)
{
    add_task(14, {{"11111111", "25", 2}});
    add_task(15, five_cars);
    // The third argument 3 marks task 16 as completed, so the list below offers only tasks 14 and
    // 15.
    add_task(16, {{"22222222", "25", 2}}, 3);  // completed: not offered
    open(15);
    EXPECT_EQ(window->windowTitle(), QString("Загрузка задания в ПУ"));
    EXPECT_EQ(shown(window->taskList), (QStringList{"14|1|С.", "15|5|С."}));
    EXPECT_EQ(window->taskNumberLabel->text(), QString("15"));
    // Each car shows its number, type and product name; the fourth car has no product name.
    EXPECT_EQ(shown(window->tankCarList),
              (QStringList{"00000123|25|Бензин АИ-92", "51234568|9049|Мазут", "7|ЦС|Керосин", "12345678|15-1|",
                           "87654321|25|Масло"}));
    EXPECT_FALSE(window->continueButton->isEnabled());
    EXPECT_TRUE(window->statusLabel->text().isEmpty());
    // The progress bar appears only once a write starts.
    EXPECT_FALSE(window->progressBar->isVisible());

    window->loadButton->click();
    EXPECT_EQ(window->statusLabel->text(), QString("ЖДИТЕ! Идет проверка наличия данных!"));
    EXPECT_FALSE(window->loadButton->isEnabled());
    EXPECT_TRUE(window->progressBar->isVisible());
    QStringList midway;
    // The snapshot is taken once record 3's frame is out. Records 1 and 2 are answered, so the bar
    // reads 2 of 5. The task and those two cars are at -1 while record 3 is still 0, and the
    // resume file already points at record 3 before its answer comes.
    afterSent(3, [&] {
        midway << window->statusLabel->text() << window->progressBar->text().left(26)
               << QString::number(window->progressBar->value()) << states(15)
               << QString::number(resumeFile().value(0)) + "," + QString::number(resumeFile().value(1));
        // A second start while the write runs starts nothing.
        window->startWrite();
        // Both starts return without effect while a write runs, and both buttons read disabled,
        // giving "00".
        window->continueWrite();
        midway << QString::number(window->loadButton->isEnabled()) + QString::number(window->continueButton->isEnabled());
    });
    ASSERT_TRUE(writeEnds());
    EXPECT_EQ(midway, (QStringList{"ЖДИТЕ!Идет загрузка записи 3 задания", "Записано 2 из 5, осталось ", "2",
                                   "-1: -1 -1 0 0 0", "3,15", "00"}));

    // A fresh write sends the question, the attributes frame and all five records.
    EXPECT_EQ(frames(), (QStringList{question_frame(), data_frame("23 24 25 26 00 01 44 00 01 00 0F 05")} + five_frames));
    EXPECT_EQ(consoleTask(), QString("1,15,5"));
    EXPECT_EQ(consoleRecords(), five_records);
    EXPECT_EQ(capture.messages, QStringList{"Загрузка задания № 15 закончена"});
    EXPECT_TRUE(capture.questions.isEmpty());
    // The log holds the write line, the question, its answer and the attributes line, then one
    // answer line per frame and the closing line.
    EXPECT_EQ(log(), QStringList({"Запись задания № 15,кол-во записей - 5,тип БД- 1,аддр.ПУ-1,№ метршт-321,верс.ПУ-0.",
                                  "recive_comm43().", "Timer2 StatusPO.Err = 0 Timer2 StatusPO.ErrPO = 0.",
                                  "recive_comm44."})
                         + records_answered + QStringList{"Загрузка задания № 15 закончена."});
    EXPECT_EQ(states(15), QString("1: 1 1 1 1 1"));
    // The written task is stamped in TTN; the time part is checked only by pattern, since it
    // follows the clock.
    const QStringList stamp = dump("select KODP,KODMS,DATE1,TIME1 from TTN where NUMTTN=15");
    ASSERT_EQ(stamp.size(), 1);
    EXPECT_TRUE(QRegularExpression("^1\\|1\\|today\\|\\d\\d:\\d\\d:\\d\\d$").match(stamp[0]).hasMatch()) << stamp[0].toStdString();
    // The other task offered in the list is left as it was.
    EXPECT_EQ(states(14), QString("0: 0"));
    EXPECT_EQ(resumeFile(), (QVector<qint32>{0, 0}));
    EXPECT_TRUE(window->statusLabel->text().isEmpty());
    EXPECT_FALSE(window->progressBar->isVisible());
    EXPECT_TRUE(window->loadButton->isEnabled());
    EXPECT_FALSE(window->continueButton->isEnabled());
    EXPECT_EQ(window->taskNumberLabel->text(), QString("15")) << "a written task stays in the list";

    // With the resume file cleared, a restarted window offers no continuation.
    restart();
    EXPECT_FALSE(window->continueButton->isEnabled());
}

TEST_F(WriteTask, AnOperatorTaskIsCompleteRightAfterItsAttributes)
{
    // Task 20 has no cars. Its last argument, 2, shows up as the first field of the attributes
    // command and of the console task.
    add_task(20, {}, 0, 2);
    write(20);
    // With zero records the write ends right after the attributes answer, and the car list after
    // "1: " stays empty.
    EXPECT_EQ(commands(), (QStringList{"43", "44 2 20 0"}));
    EXPECT_EQ(capture.messages, QStringList{"Загрузка задания № 20 закончена"});
    EXPECT_EQ(states(20), QString("1: "));
    EXPECT_EQ(consoleTask(), QString("2,20,0"));
    EXPECT_EQ(log().mid(4), (QStringList{"Timer1 StatusPO.Err = 0 Timer1 StatusPO.ErrPO = 0.",
                                         "Загрузка задания № 20 закончена."}));
}

TEST_F(WriteTask, TheTaskNumberGoesOutInItsLowSixteenBits)
{
    add_task(70000, {{"00000001", "25", 1}});
    write(70000);
    // 70000 - 65536 = 4464, so the console gets the low 16 bits while the database keeps 70000 and
    // marks it written.
    EXPECT_EQ(commands(), (QStringList{"43", "44 1 4464 1", "47 1"}));
    EXPECT_EQ(states(70000), QString("1: 1"));
}

namespace {

// Task 12 unfinished in the console (partly read), task 15 partly written.
void unfinished_tasks()
{
    // Task 12's cars stand at 1, -1, 2 and 0. Task 15 is at -1, with its first two cars at -1.
    add_task(12, {{"00000001", "25", 1, 1}, {"00000002", "25", 1, -1}, {"00000003", "25", 1, 2},
                  {"00000004", "25", 1, 0}}, 2);
    add_task(15, {{"00000123", "25", 1, -1}, {"51234568", "9049", 4, -1}, {"7", "ЦС", 3}}, -1);
}

} // namespace

TEST_F(WriteTask, AnotherUnfinishedTaskInTheConsoleIsTakenOffOnYes)
{
    unfinished_tasks();
    consoleHolds(1, 12, 4);
    capture.answer(true);
    write(15);
    EXPECT_EQ(capture.questions, QStringList{"На пульте находиться незавершенное задание № 12.Удалять его?"});
    // After yes, the write starts again from record 1: all three cars of task 15 go out, including
    // the two already at -1.
    EXPECT_EQ(commands(), (QStringList{"43", "44 1 15 3", "47 1", "47 2", "47 3"}));
    // Taking task 12 off turns its cars at 1 and -1 into 3, keeps those at 2 and 0, and sets the
    // task to 3.
    EXPECT_EQ(states(12), QString("3: 3 3 2 0"));
    EXPECT_EQ(states(15), QString("1: 1 1 1"));
    EXPECT_EQ(log().mid(2, 5), (QStringList{"Timer2 StatusPO.Err = 0 Timer2 StatusPO.ErrPO = 0.",
                                            "Обнаружено  незавершенное задание № 12.",
                                            "Сняли незавершенное задание № 12.", "recive_comm44.",
                                            "Timer1 StatusPO.Err = 0 Timer1 StatusPO.ErrPO = 0."}));
    EXPECT_EQ(capture.messages, QStringList{"Загрузка задания № 15 закончена"});
}

TEST_F(WriteTask, TheSameUnfinishedTaskIsSimplyWrittenAgainOnYes)
{
    unfinished_tasks();
    consoleHolds(1, 15, 3);
    capture.answer(true);
    write(15);
    EXPECT_EQ(capture.questions, QStringList{"На пульте находиться незавершенное задание № 15.Удалять его?"});
    EXPECT_EQ(commands(), (QStringList{"43", "44 1 15 3", "47 1", "47 2", "47 3"}));
    // Nothing is taken off here: the log goes from the found task straight to the attributes line,
    // and task 12 keeps its states.
    EXPECT_EQ(log().mid(3, 2), (QStringList{"Обнаружено  незавершенное задание № 15.", "recive_comm44."}));
    EXPECT_EQ(states(12), QString("2: 1 -1 2 0"));
    EXPECT_EQ(states(15), QString("1: 1 1 1"));
}

TEST_F(WriteTask, AnUnfinishedTaskStaysInTheConsoleOnNo)
{
    // Each pass resets the console, both tables, the log and the captures, so neither pass sees
    // the other's results.
    for (const int held : {12, 15}) {
        SCOPED_TRACE(held);
        startConsole();
        sql("delete from TTN");
        sql("delete from TTN_TC");
        QFile::remove(home->data("Prot.txt"));
        capture.messages.clear();
        capture.questions.clear();
        unfinished_tasks();
        consoleHolds(1, held, 4);
        capture.answer(false);
        write(15);
        const QString n = QString::number(held);
        EXPECT_EQ(capture.questions, QStringList{"На пульте находиться незавершенное задание № " + n + ".Удалять его?"});
        EXPECT_EQ(capture.messages, QStringList{"Для завершения задания № " + n +
                                                " надо либо его снять(Задание->Просмотр),либо забрать показания(чтениеБД)"});
        EXPECT_EQ(log().mid(3), (QStringList{"Обнаружено  незавершенное задание № " + n + ".",
                                             "Оставили  незавершенное задание № " + n + ".Отказ от записи задания №15."}));
        // On no, only the question goes out, the console keeps the held task, and no task's states
        // change.
        EXPECT_EQ(commands(), QStringList{"43"});
        EXPECT_EQ(consoleTask(), "1," + n + ",4");
        EXPECT_EQ(states(12), QString("2: 1 -1 2 0"));
        EXPECT_EQ(states(15), QString("-1: -1 -1 0"));
        EXPECT_TRUE(window->statusLabel->text().isEmpty());
        EXPECT_TRUE(window->loadButton->isEnabled());
    }
}

TEST_F(WriteTask, AConsoleTaskFinishedOrUnknownHereIsOverwrittenWithoutAQuestion)
{
    add_task(12, {{"00000001", "25", 1, 2}}, 3);
    add_task(15, {{"00000123", "25", 1}});
    // Task 12 is finished here and task 13 is not stored at all; in both cases the console is
    // overwritten without a question.
    for (const int held : {12, 13}) {
        SCOPED_TRACE(held);
        consoleHolds(1, held, 1);
        write(15);
        EXPECT_EQ(commands(), (QStringList{"43", "44 1 15 1", "47 1"}));
        EXPECT_TRUE(capture.questions.isEmpty());
        EXPECT_FALSE(log().contains("recive_comm44.")) << "no log line when nothing was asked";
        EXPECT_EQ(states(12), QString("3: 2"));
        EXPECT_EQ(states(15), QString("1: 1"));
        // Removing the log lets the next pass check only its own lines.
        QFile::remove(home->data("Prot.txt"));
    }
}

TEST_F(WriteTask, AConsoleNumberSharedByTwoTasksIsRefused)
{
    // Tasks 4464 and 70000 share their low 16 bits, so the console's 4464 cannot be matched to a
    // single stored task.
    add_task(4464, {{"00000001", "25", 1, 1}}, 1);
    add_task(70000, {{"00000002", "25", 1, -1}}, -1);
    add_task(15, {{"00000123", "25", 1}});
    consoleHolds(1, 4464, 1);
    write(15);
    EXPECT_EQ(capture.messages, QStringList{"Задание с таким номером в пульте не однозначно!"});
    EXPECT_TRUE(capture.questions.isEmpty());
    // The refusal comes right after the question: the console keeps 4464, and no state or resume
    // value changes.
    EXPECT_EQ(commands(), QStringList{"43"});
    EXPECT_EQ(consoleTask(), QString("1,4464,1"));
    EXPECT_EQ(states(4464), QString("1: 1"));
    EXPECT_EQ(states(70000), QString("-1: -1"));
    EXPECT_EQ(states(15), QString("0: 0"));
    EXPECT_EQ(resumeFile(), (QVector<qint32>{0, 0}));
}

TEST_F(WriteTask, TheMenuItemWarnsOfTheConsoleClockThenOpensTheWindow)
{
    add_task(15, five_cars);
    MainWindow main;
    QStringList told_before;
    // The script runs when the window is shown and records the messages given so far, which proves
    // the clock warning came before the window.
    capture.script("TF_puskTTN", [&](QDialog &d) {
        told_before = capture.messages;
        auto &w = static_cast<transfer::WriteTaskWindow &>(d);
        EXPECT_EQ(w.taskNumberLabel->text(), QString("15"));
        w.exitButton->click();
    });
    // A set date error flag makes the menu item warn before opening the window; with the flag
    // cleared, the window opens without a message.
    settings.date_error_flag = 1;
    main.writeTaskToConsole();
    EXPECT_EQ(told_before, QStringList{"Проведите установку даты и времени в пульте!"});
    EXPECT_EQ(capture.shown, QStringList{"TF_puskTTN"});

    capture.messages.clear();
    // This time the window is rejected directly, without the exit button.
    capture.script("TF_puskTTN", [](QDialog &d) { d.reject(); });
    settings.date_error_flag = 0;
    main.writeTaskToConsole();
    EXPECT_TRUE(capture.messages.isEmpty());
    EXPECT_EQ(capture.shown.size(), 2);
    EXPECT_TRUE(capture.unexpected.isEmpty());
}

// Tank cars go out as stored, blanks and all, not trimmed: the console hands
// the number back in its records, and the reading finds the car by it.
TEST_F(WriteTask, NumbersAndTypesGoOutAsStored)
{
    add_task(21, {{" 1234", " ЦС", 1}, {"1234 ", "25", 1}});
    write(21);
    // The frames are listed exactly, so any trimming of the stored number or type would change
    // them.
    EXPECT_EQ(frames(),
              (QStringList{question_frame(), data_frame("23 24 25 26 00 01 44 00 01 00 15 02"),
                           data_frame("23 24 25 26 00 01 47 00 01 00 00 00 00 00 00 00 20 31 32 33 34 00 00 00 20 D6 D1 "
                                      "20 30 30 39 32"),
                           data_frame("23 24 25 26 00 01 47 00 02 00 00 00 00 00 00 00 31 32 33 34 20 00 00 00 32 35 20 "
                                      "20 30 30 39 32")}));
    EXPECT_EQ(states(21), QString("1: 1 1"));
    EXPECT_EQ(capture.messages, QStringList{"Загрузка задания № 21 закончена"});
}

// A data folder that cannot take FWrTTN.dat: the operator learns it once,
// and the write itself goes on.
TEST_F(WriteTask, AResumeFileThatCannotBeWrittenIsSaidOnce)
{
    add_task(15, five_cars);
    // The file is replaced by a folder of the same name, so every attempt to write it fails.
    ASSERT_TRUE(QFile::remove(home->data("FWrTTN.dat")));
    ASSERT_TRUE(QDir().mkpath(home->data("FWrTTN.dat"))); // a folder in the file's place
    write(15);
    // The warning names the file's path and comes before the completion message.
    EXPECT_EQ(capture.messages,
              (QStringList{"Не удалось записать файл " + home->data("FWrTTN.dat")
                               + "! Прерванную загрузку нельзя будет продолжить после перезапуска программы.",
                           "Загрузка задания № 15 закончена"}));
    EXPECT_EQ(consoleRecords(), five_records);
    EXPECT_EQ(states(15), QString("1: 1 1 1 1 1"));
}
