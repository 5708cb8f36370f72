// The task list: what each filter lists, the drawn words, every take-off
// branch with its states, resume records, log and copies to TDATA, and the
// removal from the console against the simulator.
#include "task_list_fixture.h"

#include "main_window.h"
#include "journal.h"
#include "tasks_api.h"

#include <QAction>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

using namespace zire;
using namespace zire::test;
using measure::TdataForm;

namespace {

const QString question = "Все измерения по этому заданию завершены.Снимать задание с пульта?";
const QString question_log = "Все измерения по этому заданию завершены.Снимать задание с пульта?(EditTC).\n";

QString partly_written_log(int car)
{
    return "По частично переданному заданию № 7 сняли с измерения цистерну " + car_number(car) + ".\n";
}
QString waiting_log(int car) { return "По заданию № 7 сняли с измерения цистерну " + car_number(car) + ".\n"; }

QStringList listed(tasks::TaskListWindow &w)
{
    QStringList out;
    for (int row = 0; row < w.taskList->rowCount(); ++row)
        out << w.taskList->cell(row, 0);
    return out;
}

} // namespace

// Filters, period and drawn words ----------------------------------------------------

TEST(TaskList, EachButtonListsItsStatesOfThePeriod)
{
    TaskListYard y;
    const QDate today = QDate::currentDate();
    add_listed_task(1, 0, {0}, today);
    add_listed_task(2, -1, {-1, 0}, today);
    add_listed_task(3, 1, {1}, today.addDays(-1));
    add_listed_task(4, 2, {2, 1}, today);
    add_listed_task(5, 3, {2}, today);
    add_listed_task(6, 4, {4}, today);                 // deleted
    add_listed_task(7, 3, {2}, today.addDays(-2));     // before the period
    add_listed_task(8, 1, {1}, today.addDays(1));      // after it
    add_listed_task(9, 2, {2}, today, 1, 5);           // its console row is gone
    y.open();
    auto &w = *y.window;
    EXPECT_EQ(w.fromDate->date(), today.addDays(-1));
    EXPECT_EQ(w.toDate->date(), today);
    ASSERT_TRUE(w.allTasks->isChecked());
    EXPECT_EQ(listed(w), (QStringList{"1", "2", "3", "4", "5"}));

    const std::pair<QRadioButton *, QStringList> buttons[] = {
        {w.measuringTasks, {"1", "2", "3"}}, {w.partlyDoneTasks, {"4"}}, {w.doneTasks, {"5"}}, {w.allTasks, {"1", "2", "3", "4", "5"}}};
    for (const auto &[button, tasks] : buttons) {
        SCOPED_TRACE(button->objectName().toStdString());
        button->click();
        EXPECT_EQ(listed(w), tasks);
    }
    w.doneTasks->click();
    w.fromDate->setDate(today.addDays(-2));
    EXPECT_EQ(listed(w), (QStringList{"5", "7"}));
    w.toDate->setDate(today.addDays(1));
    w.allTasks->click();
    EXPECT_EQ(listed(w), (QStringList{"1", "2", "3", "4", "5", "7", "8"}));
    // The filter stays as chosen when the window opens again.
    w.partlyDoneTasks->click();
    y.open();
    EXPECT_EQ(listed(w), QStringList{"4"});
}

TEST(TaskList, DrawsStatesAsWords)
{
    TaskListYard y;
    sql("update ADDRPULT set ADDR=12 where KODP=0");
    sql("update MSHTOK set N_MS=321 where KODMS=0");
    add_listed_task(1, 0, {}, QDate::currentDate(), 2);
    add_listed_task(2, -1, {}, QDate::currentDate(), 7);
    add_listed_task(3, 1, {});
    add_listed_task(4, 2, {});
    add_listed_task(5, 3, {});
    add_listed_task(6, -2, {});
    add_listed_task(7, 2, {-1, 0, 1, 2, 3, 5});
    sql("update TTN_TC set HF=2856.5,HW=0,T=-12.25,P=831.7,V1=61234.125,M1=50930.001,PRIZ_P=-1 where NUM_TC='51000004'");
    sql("update TTN_TC set PRIZ_P=0 where NUM_TC='51000005'");
    y.open();
    EXPECT_EQ(shown(y.window->taskList), (QStringList{
        "1|0|Петров П.П.|О.| |12|321",
        "2|0|Петров П.П.|7|Част.запущено|12|321",
        "3|0|Петров П.П.|С.|Запущено|12|321",
        "4|0|Петров П.П.|С.|Част.завершено|12|321",
        "5|0|Петров П.П.|С.|Завершено|12|321",
        "6|0|Петров П.П.|С.|-2|12|321",
        "7|6|Петров П.П.|С.|Част.завершено|12|321",
    }));
    y.stand_on(7);
    EXPECT_EQ(shown(y.window->tankCarList), (QStringList{
        "51000001|9049|Бензин АИ-92|||||||Запущено|  ",
        "51000002|9049|Бензин АИ-92|||||||  |  ",
        "51000003|9049|Бензин АИ-92|||||||  |  ",
        "51000004|9049|Бензин АИ-92|2856.5|0|-12.25|831.7|61234.125|50930.001|Завершено|Ошибка плотности",
        "51000005|9049|Бензин АИ-92|||||||Снято оператором|  ",
        "51000006|9049|Бензин АИ-92||||||||  ",
    }));
    const QStringList titles = {"№ цистерны", "Тип цистерны", "Тип топлива", "Уровень(измер.)", "Уровень ПВ(измер.)",
                                "Темп.(измер)", "Плотн.(измер)", "Объем(расчит.)", "Масса(расчит.)", "Сост.", "Прим."};
    for (int c = 0; c < titles.size(); ++c)
        EXPECT_EQ(y.window->tankCarList->model()->headerData(c, Qt::Horizontal).toString(), titles[c]);
}

TEST(TaskList, AnEmptyListTakesNothingOff)
{
    TaskListYard y;
    add_listed_task(7, 1, {1}, QDate::currentDate().addDays(-5));
    y.open();
    EXPECT_TRUE(y.window->taskList->isEmpty());
    EXPECT_TRUE(y.window->tankCarList->isEmpty());
    y.window->takeOffButton->click();
    y.window->takeAllOffButton->click();
    EXPECT_EQ(task_states(7), "1: 1");
    EXPECT_TRUE(y.log().isEmpty());
    EXPECT_TRUE(y.capture.questions.isEmpty());
}

// Taking tank cars off ----------------------------------------------------------------

struct TakeOffCase {
    const char *name;
    int prizn;                  // of task 7
    QList<int> cars;            // PRIZN_TC of its cars
    int car;                    // "Снять цистерну" on this car (from 1); 0: "Снять все цистерны"
    QString after;              // task_states(7) afterwards
    QStringList log;
    QList<Export> exports;
    std::optional<bool> answer = std::nullopt; // to the removal question, when it is asked
    bool write_resume_cleared = false;
    bool read_resume_cleared = false;
    qint32 resume_task = 7;     // the task the resume records name
    int export_switch = 1;
    bool export_fails = false;
};

TEST(TaskList, TakeOffBranches)
{
    const TakeOffCase cases[] = {
        {"partly written car, others left", -1, {-1, -1, 0}, 1, "-1: 0 -1 0", {partly_written_log(1)}, {}},
        {"last partly written car", -1, {0, -1, 0}, 2, "0: 0 0 0", {partly_written_log(2)}, {}, {}, true},
        {"last partly written car, the write record names another task", -1, {-1}, 1, "0: 0", {partly_written_log(1)},
         {}, {}, false, false, 8},
        {"waiting car, others wait", 1, {1, 1, 2}, 1, "1: 3 1 2", {waiting_log(1)}, {}},
        {"last waiting car, No", 2, {2, 1, 2}, 2, "3: 2 3 2",
         {waiting_log(2), question_log, "Отказ от снятия задания с пульта.\n(EditTC)"}, {{7, TdataForm::Full}}, false,
         false, true},
        {"last waiting car, Yes", 1, {1}, 1, "3: 3", {waiting_log(1), question_log, "recive_comm43().\n(EditTC)"},
         {{7, TdataForm::Full}}, true, false, true},
        {"last waiting car, the reading record names another task", 2, {2, 1}, 2, "3: 2 3",
         {waiting_log(2), question_log, "Отказ от снятия задания с пульта.\n(EditTC)"}, {{7, TdataForm::Full}}, false,
         false, false, 8},
        {"last waiting car, export off", 1, {1}, 1, "3: 3",
         {waiting_log(1), question_log, "Отказ от снятия задания с пульта.\n(EditTC)"}, {}, false, false, true, 7, 0},
        {"last waiting car, export fails", 1, {1}, 1, "3: 3",
         {waiting_log(1), "Ошибка добавления в TDATA.\n", question_log, "Отказ от снятия задания с пульта.\n(EditTC)"},
         {{7, TdataForm::Full}}, false, false, true, 7, 1, true},
        {"car at 0", 1, {0, 1}, 1, "1: 0 1", {}, {}},
        {"car at 2", 2, {2, 1}, 1, "2: 2 1", {}, {}},
        {"car at 3", 2, {3, 1}, 1, "2: 3 1", {}, {}},
        {"task at 0", 0, {1}, 1, "0: 1", {}, {}},
        {"all, task at 0", 0, {0, 0}, 0, "0: 0 0", {}, {}},
        {"all, task at -1", -1, {-1, -1, 0}, 0, "-1: 0 0 0", {}, {}, {}, true},
        {"all, task at 1", 1, {1, 2, 1}, 0, "3: 3 3 3", {}, {{7, TdataForm::Short}}, false, false, true},
        {"all, task at 3, Yes", 3, {2, 3, 2}, 0, "3: 3 3 3", {}, {{7, TdataForm::Short}}, true, false, true},
        {"all, export fails", 2, {2, 1}, 0, "3: 3 3", {"Ошибка добавления в TDATA.\n"}, {{7, TdataForm::Short}},
         false, false, true, 7, 1, true},
    };
    for (const TakeOffCase &c : cases) {
        SCOPED_TRACE(c.name);
        TaskListYard y;
        settings.export_switch = c.export_switch;
        y.export_fails = c.export_fails;
        add_listed_task(6, 1, {1});
        add_listed_task(7, c.prizn, c.cars);
        const QList<qint32> write_record{3, c.resume_task}, read_record{4, 5, 3, c.resume_task, 1};
        TaskListYard::keep_resume(write_record, read_record);
        if (c.answer)
            y.capture.answer(*c.answer);
        y.open();
        y.stand_on(7, qMax(c.car, 1));
        (c.car ? y.window->takeOffButton : y.window->takeAllOffButton)->click();

        EXPECT_EQ(task_states(7), c.after);
        EXPECT_EQ(task_states(6), "1: 1");
        EXPECT_EQ(y.log(), c.log);
        EXPECT_EQ(y.exports, c.exports);
        EXPECT_EQ(y.capture.questions, c.answer ? QStringList{question} : QStringList{});
        EXPECT_TRUE(y.capture.unexpected.isEmpty());
        EXPECT_EQ(y.write_resume_file(), (c.write_resume_cleared ? QVector<qint32>{0, 0} : QVector<qint32>(write_record)));
        EXPECT_EQ(resume_file(),
                  (c.read_resume_cleared ? QVector<qint32>{0, 0, 0, 0, 0} : QVector<qint32>(read_record)));
        // The lists show the states as they now stand, the cursor on task 7 while it is listed.
        const QSqlRecord *task = y.window->taskList->current();
        ASSERT_NE(task, nullptr);
        EXPECT_EQ(ui::int_of(*task, "NUMTTN"), 7);
        QStringList listed_states;
        for (int row = 0; row < y.window->tankCarList->rowCount(); ++row) {
            y.window->tankCarList->setCurrentRow(row);
            listed_states << QString::number(ui::int_of(*y.window->tankCarList->current(), "PRIZN_TC"));
        }
        EXPECT_EQ(listed_states.join(' '), c.after.section(": ", 1));

        const bool removing = c.answer.value_or(false);
        EXPECT_EQ(y.window->removal().running(), removing);
        EXPECT_EQ(y.window->takeOffButton->isEnabled(), !removing);
        EXPECT_EQ(y.window->takeAllOffButton->isEnabled(), !removing);
        EXPECT_EQ(y.window->statusLabel->text(), removing ? "ЖДИТЕ! Идет загрузка атрибутов задания!" : "");
        y.window->removal().stop();
    }
}

TEST(TaskList, TakingTheLastWaitingCarOffEndsTheReadingsContinuation)
{
    TaskListYard y;
    add_listed_task(7, 2, {2, 1});
    TaskListYard::keep_resume({0, 0}, {2, 2, 1, 7, 1});
    transfer::ReadTaskWindow reading;
    reading.prepareToShow();
    ASSERT_TRUE(reading.continueButton->isEnabled());
    y.capture.answer(false);
    y.open();
    y.stand_on(7, 2);
    y.window->takeOffButton->click();
    ASSERT_EQ(task_states(7), "3: 2 3");
    reading.prepareToShow();
    EXPECT_FALSE(reading.continueButton->isEnabled());
    EXPECT_EQ(std::vector<qint32>(std::begin(settings.read_resume), std::end(settings.read_resume)),
              std::vector<qint32>(5, 0));
}

TEST(TaskList, OpensFromTheMainMenu)
{
    TaskListYard y;
    MainWindow main;
    QAction *item = main.findChild<QAction *>("N_viewt");
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isEnabled());
    EXPECT_EQ(item->text(), "Просмотр");
    y.capture.script("TF_editTC", [](QDialog &d) {
        EXPECT_EQ(d.windowTitle(), "Просмотр заданий");
        d.reject();
    });
    item->trigger();
    EXPECT_EQ(y.capture.shown, QStringList{"TF_editTC"});
    EXPECT_TRUE(y.capture.unexpected.isEmpty());
}

// The removal from the console ----------------------------------------------------------

struct RemovalCase {
    const char *name;
    qint32 console_task;         // the task the console holds
    const char *fault;           // simulator command before the take-off, or nothing
    QStringList frames;          // the data frames of the removal
    QStringList messages;
    QStringList removal_log;     // log entries after "recive_comm43()"
    QString console_after;       // what the console holds afterwards
};

TEST(TaskList, RemovalFromTheConsole)
{
    const QStringList five_questions(5, question_frame);
    const RemovalCase cases[] = {
        {"holds this task", 7, nullptr, {question_frame, clearing_frame}, {"Задание снято!"}, {}, "none"},
        {"holds another task", 8, nullptr, {question_frame}, {"Задание снято!"}, {}, "1,8,1"},
        {"four answers lost", 7, "fault drop 4", five_questions + QStringList{clearing_frame}, {"Задание снято!"}, {},
         "none"},
        {"wrong mode", 7, "mode wrong", {question_frame}, {"Проверьте пульт!Выставлен неверный режим  !"},
         {"Выставлен неверный режим при снятии задания с пульта.(EditTC)\n"}, "1,7,1"},
        {"bad format", 7, "mode bad-format", {question_frame}, {"Неверный формат посылки!"},
         {"Неверный формат посылки при снятии задания с пульта(EditTC).\n"}, "1,7,1"},
        {"no answer", 7, "fault drop 6", five_questions, {"Ошибка при передаче данных!"},
         {"Ошибка при передаче данных при снятии задания с пульта(EditTC).\n"}, "1,7,1"},
    };
    for (const RemovalCase &c : cases) {
        SCOPED_TRACE(c.name);
        TaskListYard y(true);
        add_listed_task(7, 1, {1});
        ASSERT_TRUE(run_request([&] { request_write_task_attributes(1, quint16(c.console_task), 1); }).ok());
        y.frames();
        if (c.fault)
            y.sim->command(c.fault);
        y.capture.answer(true);
        y.open();
        y.stand_on(7);
        y.window->takeOffButton->click();
        ASSERT_TRUE(y.window->removal().running());
        ASSERT_TRUE(y.removal_ends());

        EXPECT_EQ(y.frames(), c.frames);
        EXPECT_EQ(y.capture.messages, c.messages);
        EXPECT_EQ(y.log(), QStringList({waiting_log(1), question_log, "recive_comm43().\n(EditTC)"}) + c.removal_log);
        EXPECT_EQ(y.console_task(), c.console_after);
        EXPECT_EQ(y.window->statusLabel->text(), "");
        EXPECT_TRUE(y.window->takeOffButton->isEnabled());
        EXPECT_TRUE(y.window->takeAllOffButton->isEnabled());
        EXPECT_FALSE(y.window->removalTimer->isActive());
        EXPECT_EQ(task_states(7), "3: 3") << "the removal changes nothing in the database";
    }
}

TEST(TaskList, NoTakeOffWhileTheRemovalRuns)
{
    TaskListYard y(true);
    add_listed_task(7, 1, {1});
    add_listed_task(8, 1, {1, 1});
    ASSERT_TRUE(run_request([&] { request_write_task_attributes(1, 7, 1); }).ok());
    y.sim->command("fault drop 2");
    y.capture.answer(true);
    y.open();
    y.stand_on(7);
    y.window->takeOffButton->click();
    ASSERT_TRUE(y.window->removal().running());
    EXPECT_FALSE(y.window->takeOffButton->isEnabled());
    y.stand_on(8);
    y.window->takeTankCarOff();
    y.window->takeAllTankCarsOff();
    EXPECT_EQ(task_states(8), "1: 1 1");
    ASSERT_TRUE(y.removal_ends());
    EXPECT_EQ(y.capture.messages, QStringList{"Задание снято!"});
    EXPECT_EQ(y.console_task(), "none");
}

TEST(TaskList, ClosingTheWindowStopsTheRemovalQuietly)
{
    TaskListYard y(true);
    add_listed_task(7, 1, {1});
    ASSERT_TRUE(run_request([&] { request_write_task_attributes(1, 7, 1); }).ok());
    y.sim->command("fault drop 6");
    y.capture.answer(true);
    y.window->show();
    y.stand_on(7);
    y.window->takeOffButton->click();
    QTest::qWait(300);
    y.window->close();
    EXPECT_FALSE(y.window->removal().running());
    EXPECT_FALSE(y.window->removalTimer->isActive());
    QTest::qWait(500);
    EXPECT_TRUE(y.capture.messages.isEmpty());
    EXPECT_EQ(y.log(), (QStringList{waiting_log(1), question_log, "recive_comm43().\n(EditTC)"}));
    // Opened again, the window takes off anew.
    y.open();
    EXPECT_TRUE(y.window->takeOffButton->isEnabled());
    EXPECT_EQ(y.window->statusLabel->text(), "");
}

// The copies land in a real store: the last car taken off writes the task's
// rows whole, every car taken off at once only numbers and fill heights.
TEST(TaskList, TakingOffFillsTheMeasurementsStore)
{
    TaskListYard y;
    y.window->setExporter([](qint32 task, TdataForm form) { measure::export_to_tdata(task, form); });
    settings.export_switch = 1;
    settings.export_in_work_folder = 1;
    settings.working_folder = y.home.path() + '/';
    const QString store = settings.working_folder + "IZ.mdb";
    QProcess setup;
    setup.start(build_dir() + "/zire-setup", {"--measurements", store});
    ASSERT_TRUE(setup.waitForFinished(30000));
    ASSERT_EQ(setup.exitCode(), 0);

    add_listed_task(7, 2, {2, 1});
    add_listed_task(8, 1, {1, 2});
    Database::current().exec("update TTN_TC set DATE1=:D,TIME1='11:22:33',HF=2500,T=12.5,V=61598 where NUMTTN in (7,8)",
                             {{"D", QDate(2026, 12, 1)}});
    y.capture.answer(false);
    y.capture.answer(false);
    y.open();

    const auto rows = [&store] {
        QStringList out;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "store-view");
            db.setDatabaseName(store);
            EXPECT_TRUE(db.open());
            QSqlQuery q("select Snum,Date,Time,CodeNP,TypeZC,NameZC,Level,Temp,Volume from TDATA order by NameZC", db);
            while (q.next()) {
                QStringList cells;
                for (int i = 0; i < 9; ++i)
                    cells << (q.value(i).isNull() ? "-" : q.value(i).toString());
                out << cells.join('|');
            }
        }
        QSqlDatabase::removeDatabase("store-view");
        return out;
    };

    y.stand_on(7, 2);
    y.window->takeOffButton->click();
    ASSERT_EQ(task_states(7), "3: 2 3");
    const QString code = dump("select CODENP from NP where KODNP=1").join(QString()).trimmed();
    EXPECT_EQ(rows(), (QStringList{"7|2026-12-01|11:22:33|" + code + "|9049|" + car_number(1) + "|2500|12.5|61598",
                                   "7|2026-12-01|11:22:33|" + code + "|9049|" + car_number(2) + "|2500|12.5|61598"}));

    y.stand_on(8);
    y.window->takeAllOffButton->click();
    ASSERT_EQ(task_states(8), "3: 3 3");
    EXPECT_EQ(rows(), (QStringList{"-|-|-|-|-|" + car_number(1) + "|2500|-|-", "-|-|-|-|-|" + car_number(2) + "|2500|-|-"}));
    EXPECT_TRUE(y.log().filter("TDATA").isEmpty()) << y.log().join(" / ").toStdString();
}

// Journal events of taking off ------------------------------------------------------

namespace {

// "KIND NUM_TC before > after" of each event, its lines joined by ",".
QStringList journal_events()
{
    return dump("select KIND || ' ' || coalesce(NUM_TC, '-') || ' ' || NUMTTN || ' ' || "
                "replace(BEFORE_TEXT, ascii_char(10), ',') || ' > ' || replace(AFTER_TEXT, ascii_char(10), ',') "
                "from JOURNAL order by ID");
}

} // namespace

// Every car taken off is an event in the take-off's transaction, and so is a
// task it completes; a car or task whose state stays writes none.
TEST(TaskList, TakingOffWritesItsEvents)
{
    struct Case {
        const char *name;
        int prizn;
        QList<int> cars;
        int car; // 0: "Снять все цистерны"
        QStringList events;
    };
    const QString c1 = car_number(1), c2 = car_number(2), c3 = car_number(3);
    const Case cases[] = {
        {"partly written car, others left", -1, {-1, -1, 0}, 1, {"CAR_REMOVED " + c1 + " 7 PRIZN_TC=-1 > PRIZN_TC=0"}},
        {"last partly written car", -1, {0, -1, 0}, 2, {"CAR_REMOVED " + c2 + " 7 PRIZN=-1,PRIZN_TC=-1 > PRIZN=0,PRIZN_TC=0"}},
        {"waiting car, others wait", 1, {1, 1, 2}, 1, {"CAR_REMOVED " + c1 + " 7 PRIZN_TC=1 > PRIZN_TC=3"}},
        {"last waiting car", 2, {2, 1, 2}, 2,
         {"CAR_REMOVED " + c2 + " 7 PRIZN_TC=1 > PRIZN_TC=3", "TASK_COMPLETED - 7 PRIZN=2 > PRIZN=3"}},
        {"car at 0", 1, {0, 1}, 1, {}},
        {"all, task at -1", -1, {-1, -1, 0}, 0,
         {"CAR_REMOVED " + c1 + " 7 PRIZN_TC=-1 > PRIZN_TC=0", "CAR_REMOVED " + c2 + " 7 PRIZN_TC=-1 > PRIZN_TC=0"}},
        {"all, task at 1", 1, {1, 3, 2}, 0,
         {"CAR_REMOVED " + c1 + " 7 PRIZN_TC=1 > PRIZN_TC=3", "CAR_REMOVED " + c3 + " 7 PRIZN_TC=2 > PRIZN_TC=3",
          "TASK_COMPLETED - 7 PRIZN=1 > PRIZN=3"}},
        {"all, task at 3", 3, {2, 3}, 0, {"CAR_REMOVED " + c1 + " 7 PRIZN_TC=2 > PRIZN_TC=3"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TaskListYard y;
        settings.export_switch = 0;
        add_listed_task(7, c.prizn, c.cars);
        // Completing a task asks whether to take it off the console.
        if (c.events.join(' ').contains("TASK_COMPLETED") || (c.car == 0 && c.prizn > 0))
            y.capture.answer(false);
        y.open();
        y.stand_on(7, qMax(c.car, 1));
        (c.car ? y.window->takeOffButton : y.window->takeAllOffButton)->click();
        EXPECT_EQ(journal_events(), c.events);
        EXPECT_TRUE(verify_journal(Database::current().connection()).whole);
        EXPECT_TRUE(y.capture.unexpected.isEmpty());
    }
}

// An event that cannot be written leaves the car and the task as they were.
TEST(TaskList, ATakeOffWhoseEventFailsChangesNothing)
{
    TaskListYard y;
    add_listed_task(7, 2, {2, 1});
    Database::current().exec("delete from KEYLOCK where TNAME='JOURNAL'");
    y.open();
    y.stand_on(7, 2);
    y.window->takeOffButton->click();
    y.window->takeAllOffButton->click();
    EXPECT_EQ(task_states(7), "2: 2 1");
    EXPECT_EQ(journal_events(), QStringList());
    EXPECT_EQ(y.capture.messages.size(), 2);
    EXPECT_TRUE(y.capture.messages.value(0).contains("KEYLOCK: no row for JOURNAL"));
    EXPECT_EQ(y.capture.questions, QStringList());
}
