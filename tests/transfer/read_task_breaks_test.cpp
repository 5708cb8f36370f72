// Readings that stop: what the console reports, refusals and lost answers,
// a database error, and the continuation that stores every record once.
#include "read_task_fixture.h"

#include "startup_files.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QTest>

using namespace zire;
using namespace zire::test;

namespace {

// Five cars with a number, a type and a third field. The last number has only four characters. The
// yard below writes all five to console 1 as task 7.
const QList<Car> cars = {{"51234567", "9049", "0092"},
                         {"51234568", "869", "0050"},
                         {"73456781", "1500", "0092"},
                         {"51234570", "9049", "0050"},
                         {"7345", "869", "0092"}};

// Slower ticks, so a fault typed into the simulator reaches it in time.
struct BreakingYard : ReadingYard {
    // Each yard starts with task 7 already on the console and measured, five records in all.
    // start_frames is taken after that, so before_record counts only the frames of the reading
    // itself.
    BreakingYard()
    {
        settings.main_interval = 100;
        settings.poll_delay = 300;
        add_task(7, 1, cars);
        EXPECT_TRUE(write_to_console(1, 7, cars));
        EXPECT_EQ(sim->command("measure"), "ok measured 5");
        start_frames = sim->received();
    }
    int start_frames = 0; // data frames the console took in before the reading
    // A fault of the polls: typed once record k has been asked for, before its poll.
    void at_record(int k, const QString &command)
    {
        // step equals k + 1 once record k has been asked for, so the fault lands before that
        // record's poll. For example, at_record(4, …) waits for step 5.
        ASSERT_TRUE(wait_until([&] { return window->reading().step == k + 1; })) << k;
        ASSERT_TRUE(sim->command(command).startsWith("ok")) << command.toStdString();
    }
    // A mode of the console answers the data frames that come after it: typed
    // once the frame asking record k - 1 is out, before the one asking record k.
    void before_record(int k, const QString &command)
    {
        ASSERT_TRUE(wait_until([&] {
            return window->reading().step == k && exchange_status().State == 2
                   && exchange_driver().current_step() >= 2;
        })) << k;
        // The question and records 1 to k - 1, judged before the mode changes.
        ASSERT_TRUE(sim->waitReceived(start_frames + k)) << k << ": received " << sim->received() - start_frames;
        ASSERT_TRUE(sim->command(command).startsWith("ok")) << command.toStdString();
    }
    // Each record of the reading exactly once in the working table and read into its car.
    void expect_every_record_once()
    {
        // Counting per NUM_Z catches a record stored twice as well as one missing.
        EXPECT_EQ(dump("select NUM_Z,count(*) from TTN_TIME_P group by NUM_Z order by NUM_Z"),
                  (QStringList{"1|1", "2|1", "3|1", "4|1", "5|1"}));
        EXPECT_EQ(dump("select count(*) from TTN_TC where NUMTTN=7 and PRIZN_TC=2"), QStringList{"5"});
        // PRIZN 3 is the value the stopping cases use for a task read to its end.
        EXPECT_EQ(dump("select PRIZN from TTN where NUMTTN=7"), QStringList{"3"});
    }
};

} // namespace

// One way a reading stops before storing anything: how the yard is prepared, the messages and
// questions the operator gets, and the log's last line.
struct StoppingReply {
    const char *what;
    std::function<void(ReadingYard &)> prepare;
    QStringList messages;
    QStringList questions;
    QString last_log;
};

TEST(ReadingStops, WhereTheAttributesLeaveNothingToRead)
{
    // Puts task 7 with only its first two cars on the console and in TTN, with the given PRIZN and
    // KODP, and measures it.
    const auto write_task = [](ReadingYard &y, int prizn, int kodp) {
        add_task(7, 1, cars.mid(0, 2), prizn, kodp);
        EXPECT_TRUE(write_to_console(1, 7, cars.mid(0, 2)));
        EXPECT_EQ(y.sim->command("measure"), "ok measured 2");
    };
    const StoppingReply cases[] = {
        {"the console holds no task", [](ReadingYard &) {}, {"Нет информации"}, {},
         "Нет информации.AnswReadAtrZad.SDB = 0.\n"},
        {"nothing measured yet",
         [](ReadingYard &) {
             add_task(7, 1, cars);
             EXPECT_TRUE(write_to_console(1, 7, cars));
         },
         {"Измерения еще не проведены!"}, {}, "Измерения еще не проведены.StatusPO.NDB = 0.\n"},
        {"the task is read to its end in the database", [&](ReadingYard &y) { write_task(y, 3, 1); },
         {"По заданию № 7 либо завершены все измерения,либо оно  отсутствует  в списке загруженных заданий "}, {},
         "По заданию № 7 либо завершены все измерения,либо оно  отсутствует .\n"},
        {"two tasks share the console's number",
         [&](ReadingYard &y) {
             // Adds a second TTN task, 65536 + 7, whose low 16 bits equal 7, so the console's
             // number matches two tasks.
             write_task(y, 1, 1);
             add_task(65536 + 7, 1, cars.mid(0, 2), 2);
         },
         {"Задание с таким номером в пульте не однозначно!"}, {},
         "Cчитана информация: № задания-7,кол-во измер.-2,тип базы-1.\n"},
        {"read before by another console, and the operator stops",
         [&](ReadingYard &y) {
             write_task(y, 2, 2);
             // The operator is asked whether to go on and answers no; the reading then stops with
             // no message, only the question.
             y.capture.answer(false);
         },
         {}, {"По этому заданию ранее были сняты измерения с др.ПУ или др.метроштока.Продолжать снимать показания?"},
         "Cчитана информация: № задания-7,кол-во измер.-2,тип базы-1.\n"},
    };
    for (const StoppingReply &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh yard per case, so no console or database state carries over.
        ReadingYard y;
        c.prepare(y);
        ASSERT_TRUE(y.read());
        EXPECT_EQ(y.capture.messages, c.messages);
        EXPECT_EQ(y.capture.questions, c.questions);
        EXPECT_EQ(y.log().last(), c.last_log);
        // In every case nothing is stored, the label stays empty and the resume record stays all
        // zeros.
        EXPECT_TRUE(child<QLabel>(*y.window, "Label1")->text().isEmpty());
        EXPECT_EQ(dump("select count(*) from TTN_TIME_P"), QStringList{"0"});
        EXPECT_EQ(resume_file(), (QVector<qint32>{0, 0, 0, 0, 0}));
    }
}

TEST(ReadingStops, NoTaskInTheConsoleClearsTheResumeRecord)
{
    ReadingYard y;
    // Writes the resume record the tests use for task 7 resuming at record 3. Loading it is what
    // enables the continue button.
    write_settings_ints("FReadTTN.dat", {3, 5, 3, 7, 1});
    load_resume_files();
    y.window->prepareToShow();
    ASSERT_TRUE(y.window->continueButton->isEnabled());
    ASSERT_TRUE(y.continue_reading());
    EXPECT_EQ(y.capture.messages, QStringList{"Нет информации"});
    // The continuation first logs where it resumes. The console then reports no task, which ends
    // the reading.
    EXPECT_EQ(y.log(), (QStringList{"Продолжение чтения данных из ПУ.recive_comm43().Адрес ПУ-1,№ метршт.-5,Версия ПУ.0,"
                                    "№ ТТН-7,Шаг - 3.\n",
                                    "Нет информации.AnswReadAtrZad.SDB = 0.\n"}));
    // A console without the task makes the resume record useless, so it is zeroed both in the file
    // and on the button.
    EXPECT_EQ(resume_file(), (QVector<qint32>{0, 0, 0, 0, 0}));
    EXPECT_FALSE(y.window->continueButton->isEnabled());
}

// A console mode that refuses frames, with the message it produces and the log prefix, which the
// step number completes.
struct Refusal {
    const char *mode;
    const char *message;
    const char *log; // followed by the step
};

const Refusal refusals[] = {
    {"mode wrong", "Проверьте пульт!Выставлен неверный режим  !", "Выставлен неверный режим .Шаг- "},
    {"mode bad-format", "Неверный формат посылки!", "Неверный формат посылки .Шаг- "},
};

TEST(ReadingStops, TheConsoleRefusesTheAttributes)
{
    // The mode is set before the reading, so the very first frame, the attributes at step 1, is
    // refused.
    for (const Refusal &r : refusals) {
        SCOPED_TRACE(r.mode);
        ReadingYard y;
        add_task(7, 1, cars);
        ASSERT_TRUE(write_to_console(1, 7, cars));
        y.sim->command(r.mode);
        ASSERT_TRUE(y.read());
        EXPECT_EQ(y.capture.messages, QStringList{r.message});
        EXPECT_EQ(y.log().last(), QString(r.log) + "1.\n");
        EXPECT_EQ(resume_file(), (QVector<qint32>{0, 0, 0, 0, 0}));
        // The task's PRIZN stays 1 and there is nothing to continue.
        EXPECT_EQ(dump("select PRIZN from TTN where NUMTTN=7"), QStringList{"1"});
        EXPECT_FALSE(y.window->continueButton->isEnabled());
    }
}

TEST(ReadingStops, TheConsoleRefusesARecordAndTheReadingIsContinued)
{
    for (const Refusal &r : refusals) {
        SCOPED_TRACE(r.mode);
        BreakingYard y;
        y.window->readButton->click();
        // The refusal hits the frame asking record 3. The log shows step 4, and the resume record
        // points at record 3.
        y.before_record(3, r.mode);
        ASSERT_TRUE(y.runs_out());
        EXPECT_EQ(y.capture.messages, QStringList{r.message});
        EXPECT_EQ(y.log().last(), QString(r.log) + "4.\n");
        // Records 1 and 2 are in; the reading resumes at record 3.
        EXPECT_EQ(resume_file(), (QVector<qint32>{3, 5, 3, 7, 1}));
        // After two of five records the task's PRIZN becomes 2, and KODP and KODMS are set to this
        // console and dipstick.
        EXPECT_EQ(dump("select PRIZN,KODP,KODMS from TTN where NUMTTN=7"), QStringList{"2|1|1"});
        EXPECT_TRUE(y.window->continueButton->isEnabled());
        EXPECT_TRUE(y.window->progressBar->isHidden());

        // The console answers normally again, and the continuation must finish records 3 to 5
        // without storing 1 and 2 twice.
        y.sim->command("mode normal");
        y.capture.messages.clear();
        y.capture.answer(false);
        ASSERT_TRUE(y.continue_reading());
        EXPECT_EQ(y.capture.messages, QStringList{"Чтение завершено!"});
        y.expect_every_record_once();
    }
}

TEST(ReadingStops, LostAnswersAreAskedAgainFourTimesTheFifthBreaksTheReading)
{
    BreakingYard y;
    y.window->readButton->click();
    // Four answers of record 2 are dropped, and the reading is expected to survive them. Five
    // dropped answers of record 4 then break it.
    y.at_record(2, "fault drop 4");
    y.at_record(4, "fault drop 5");
    // The bar counts the records stored of the task.
    EXPECT_FALSE(y.window->progressBar->isHidden());
    EXPECT_EQ(y.window->progressBar->maximum(), 5);
    // By the time record 4 has been asked, records 1 to 3 are stored: the bar reads 3 of 5.
    EXPECT_EQ(y.window->progressBar->value(), 3);
    EXPECT_TRUE(y.window->progressBar->format().startsWith("Прочитано 3 из 5, осталось "))
        << y.window->progressBar->format().toStdString();
    ASSERT_TRUE(y.runs_out());
    // drop:0 means all five drops were consumed, so record 4 was requested five times before the
    // reading gave up.
    EXPECT_TRUE(y.sim->state().contains(" faults=drop:0,")) << "five requests of record 4";
    EXPECT_EQ(y.capture.messages, QStringList{"Произошла ошибка при приеме данных!"});
    EXPECT_EQ(y.log().last(), "Произошла ошибка при приеме данных.Шаг- 5.\n");
    // The break at record 4 leaves a resume record pointing at record 4, with the task partly read
    // (PRIZN 2).
    EXPECT_EQ(resume_file(), (QVector<qint32>{4, 5, 4, 7, 1}));
    EXPECT_EQ(dump("select PRIZN from TTN where NUMTTN=7"), QStringList{"2"});
    EXPECT_EQ(dump("select NUM_Z from TTN_TIME_P order by NUM_Z"), (QStringList{"1", "2", "3"}));

    // A restart: the resume record comes back from the file.
    y.window.reset();
    // The in-memory resume values are zeroed so the new window can only learn them from
    // FReadTTN.dat.
    std::fill(std::begin(settings.read_resume), std::end(settings.read_resume), 0);
    load_resume_files();
    y.window = std::make_unique<transfer::ReadTaskWindow>();
    y.window->prepareToShow();
    ASSERT_TRUE(y.window->continueButton->isEnabled());
    EXPECT_EQ(y.window->resultList->rowCount(), 3) << "the records read before the break stay";
    y.capture.messages.clear();
    y.capture.answer(false);
    ASSERT_TRUE(y.continue_reading());
    EXPECT_EQ(y.capture.messages, QStringList{"Чтение завершено!"});
    // The two log lines before the last two: the break at step 5, then the continuation starting
    // at step 4.
    EXPECT_EQ(y.log().mid(y.log().size() - 4, 2),
              (QStringList{"Произошла ошибка при приеме данных.Шаг- 5.\n",
                           "Продолжение чтения данных из ПУ.recive_comm43().Адрес ПУ-1,№ метршт.-5,Версия ПУ.0,№ ТТН-7,"
                           "Шаг - 4.\n"}));
    y.expect_every_record_once();
    EXPECT_EQ(resume_file(), (QVector<qint32>{0, 0, 0, 0, 0}));
}

TEST(ReadingStops, TheAttributesLostStopAtOnceAndAContinuationAsksThemAgain)
{
    BreakingYard y;
    // Drops the very first answer, the attributes, which stops the reading at once with no resume
    // record.
    y.sim->command("fault drop 1");
    ASSERT_TRUE(y.read());
    EXPECT_EQ(y.capture.messages, QStringList{"Произошла ошибка при чтении атрибутов задания! Повторите чтение!"});
    EXPECT_EQ(y.log().last(), "Произошла ошибка при чтении атрибутов задания! Повторите чтение.\n");
    EXPECT_EQ(resume_file(), (QVector<qint32>{0, 0, 0, 0, 0}));

    // A continuation whose attributes get lost asks the attributes again, never a record.
    write_settings_ints("FReadTTN.dat", {3, 5, 3, 7, 1});
    load_resume_files();
    y.window->prepareToShow();
    // Two answers dropped during the continuation. The expected result shows the attributes asked
    // again, and records 3 to 5 then read.
    y.sim->command("fault drop 2");
    y.capture.messages.clear();
    ASSERT_TRUE(y.continue_reading());
    EXPECT_EQ(y.capture.messages, QStringList{"Чтение завершено!"});
    // Only records 3 to 5 are stored because the continuation started at 3. Records 1 and 2 were
    // never read, so PRIZN stays 2.
    EXPECT_EQ(dump("select NUM_Z from TTN_TIME_P order by NUM_Z"), (QStringList{"3", "4", "5"}));
    // Cars 1 and 2 were never read: the task is read in part, and nothing is left to continue.
    EXPECT_EQ(dump("select PRIZN from TTN where NUMTTN=7"), QStringList{"2"});
    EXPECT_EQ(resume_file(), (QVector<qint32>{0, 0, 0, 0, 0}));
    EXPECT_FALSE(y.window->continueButton->isEnabled());
}

TEST(ReadingStops, ARecordStoredJustBeforeABreakIsNotStoredAgain)
{
    BreakingYard y;
    y.window->readButton->click();
    y.at_record(4, "fault drop 5");
    ASSERT_TRUE(y.runs_out());
    ASSERT_EQ(resume_file(), (QVector<qint32>{4, 5, 4, 7, 1}));
    // Car 3 exactly as stored before the break, every column, to compare after the continuation.
    const QStringList record3 = dump("select * from TTN_TC where NUMTTN=7 and NUM_TC='73456781'");

    // As if the program had ended between the commit of record 3 and the
    // resume record that says so.
    write_settings_ints("FReadTTN.dat", {3, 5, 3, 7, 1});
    load_resume_files();
    y.window->prepareToShow();
    y.capture.messages.clear();
    y.capture.answer(false);
    ASSERT_TRUE(y.continue_reading());
    EXPECT_EQ(y.capture.messages, QStringList{"Чтение завершено!"});
    y.expect_every_record_once();
    EXPECT_EQ(dump("select * from TTN_TC where NUMTTN=7 and NUM_TC='73456781'"), record3);
}

TEST(ReadingStops, ATableThatCannotAnswerKeepsTheReadingUntilItIsMended)
{
    BreakingYard y;
    // Row 280 serves every type: car 1 is kept away from it.
    ASSERT_EQ(y.sim->command("result 1 25000 150 8301"), "ok result 1");
    ASSERT_EQ(y.sim->command("result 2 28000 150 8301"), "ok result 2");
    // Moves row 280 of the gauging table out of reach, so storing car 2 fails for lack of it.
    Database::current().exec("update GTAB set URO=-280 where URO=280");
    ASSERT_TRUE(y.read());
    EXPECT_EQ(y.capture.messages,
              QStringList{"Проблемы обращения к БД Zire.gdb! \nЦистерна 51234568, тип 869: В градуировочной таблице GTAB "
                          "нет строки URO=280."});
    EXPECT_TRUE(child<QLabel>(*y.window, "Label1")->text().isEmpty());
    // Record 1 is stored and record 2 is not. The resume record points at record 2, and car 2
    // keeps PRIZN_TC 1.
    EXPECT_EQ(resume_file(), (QVector<qint32>{2, 5, 2, 7, 1}));
    EXPECT_TRUE(y.window->continueButton->isEnabled());
    EXPECT_EQ(dump("select NUM_Z from TTN_TIME_P"), QStringList{"1"});
    EXPECT_EQ(dump("select PRIZN_TC from TTN_TC where NUMTTN=7 and NUM_TC='51234568'"), QStringList{"1"});

    // With the row back, the continuation from record 2 finishes the task.
    Database::current().exec("update GTAB set URO=280 where URO=-280");
    y.capture.messages.clear();
    y.capture.answer(false);
    ASSERT_TRUE(y.continue_reading());
    EXPECT_EQ(y.capture.messages, QStringList{"Чтение завершено!"});
    y.expect_every_record_once();
}

// The grid of the records read cannot be loaded once record 2 is stored
// (a column of the table fails to compute): record 3 is already asked for,
// yet the reading stops there with one message and no tick behind it, and
// is continued from record 3.
TEST(ReadingStops, AGridThatCannotLoadStopsTheReadingBeforeItsMessage)
{
    BreakingYard y;
    // The computed column divides by zero for NUM_Z = 2. Any select over TTN_TIME_P fails from the
    // moment record 2 is stored, which is when the grid reloads.
    Database::current().exec("alter table TTN_TIME_P add BROKEN computed by (1/(NUM_Z-2))");
    ASSERT_TRUE(y.read());
    ASSERT_EQ(y.capture.messages.size(), 1) << y.capture.messages.join("; ").toStdString();
    // The message is the database-problem text followed by the error itself; it is longer than the
    // empty-detail form.
    EXPECT_TRUE(y.capture.messages[0].startsWith(db_problem_message(""))) << y.capture.messages[0].toStdString();
    EXPECT_GT(y.capture.messages[0].size(), db_problem_message("").size());
    EXPECT_EQ(dump("select NUM_Z from TTN_TIME_P order by NUM_Z"), (QStringList{"1", "2"}));
    // Records 1 and 2 are in and the resume record points at 3, even though record 3 had already
    // been asked.
    EXPECT_EQ(resume_file(), (QVector<qint32>{3, 5, 3, 7, 1}));
    EXPECT_TRUE(y.window->continueButton->isEnabled());
    EXPECT_TRUE(y.window->progressBar->isHidden());
    EXPECT_TRUE(child<QLabel>(*y.window, "Label1")->text().isEmpty());

    Database::current().exec("alter table TTN_TIME_P drop BROKEN");
    y.capture.messages.clear();
    y.capture.answer(false);
    ASSERT_TRUE(y.continue_reading());
    EXPECT_EQ(y.capture.messages, QStringList{"Чтение завершено!"});
    y.expect_every_record_once();
}

// A data folder that cannot take FReadTTN.dat: the operator learns it once,
// and the reading itself goes on.
TEST(ReadingStops, AResumeFileThatCannotBeWrittenIsSaidOnce)
{
    BreakingYard y;
    ASSERT_TRUE(QFile::remove(y.home.data("FReadTTN.dat")));
    // A folder where FReadTTN.dat should be makes every write of the resume record fail.
    ASSERT_TRUE(QDir().mkpath(y.home.data("FReadTTN.dat"))); // a folder in the file's place
    y.capture.answer(false);
    ASSERT_TRUE(y.read());
    // The resume record is written after each stored record, yet its failure is reported only
    // once, before the usual end-of-reading message.
    EXPECT_EQ(y.capture.messages,
              (QStringList{"Не удалось записать файл " + y.home.data("FReadTTN.dat")
                               + "! Прерванное чтение нельзя будет продолжить после перезапуска программы.",
                           "Чтение завершено!"}));
    y.expect_every_record_once();
}

TEST(ReadingStops, ClosingTheWindowStopsTheReadingAndItCanBeContinued)
{
    BreakingYard y;
    y.window->show();
    y.window->readButton->click();
    // Step 4 means record 3 has been asked; the window is closed during that poll.
    ASSERT_TRUE(wait_until([&] { return y.window->reading().step == 4; }));
    y.window->close();
    EXPECT_FALSE(y.window->readingTimer->isActive());
    EXPECT_TRUE(y.window->progressBar->isHidden());
    // Waits past several ticks to be sure no tick fires and no message appears after the close.
    QTest::qWait(500);
    EXPECT_TRUE(y.capture.messages.isEmpty());
    // Closing leaves the resume record at record 3, the record in flight, so the continuation
    // starts there.
    EXPECT_EQ(resume_file(), (QVector<qint32>{3, 5, 3, 7, 1}));

    y.window->prepareToShow();
    EXPECT_TRUE(y.window->continueButton->isEnabled());
    y.capture.answer(false);
    ASSERT_TRUE(y.continue_reading());
    y.expect_every_record_once();
}
