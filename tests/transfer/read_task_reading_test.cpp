// Reading a task's results back from the console simulator into the database.
#include "read_task_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>

using namespace zire;
using namespace zire::test;

namespace {

const QList<Car> five_cars = {{"51234567", "9049", "0092"},
                              {"51234568", "869", "0050"},
                              {"73456781", "1500", "0092"},
                              {"51234570", "9049", "0050"},
                              {"7345", "869", "0092"}};

const QString removal_question = "Все измерения по этому заданию завершены.Снимать задание с пульта?";

// A standard task 7 of five cars written into the console and into the database.
struct StandardTask : ReadingYard {
    explicit StandardTask(const QStringList &sim_args = {}, int version = 0, QList<Car> task_cars = five_cars)
        : ReadingYard(sim_args, version), cars(std::move(task_cars))
    {
        add_task(7, 1, cars);
        EXPECT_TRUE(write_to_console(1, 7, cars));
    }
    QList<Car> cars;
};

QString label(ReadingYard &y, const char *name) { return child<QLabel>(*y.window, name)->text(); }

} // namespace

TEST(Reading, AStandardTaskReadBackAgreesWithTheCalibrationTables)
{
    StandardTask y;
    ASSERT_EQ(y.sim->command("measure"), "ok measured 5");
    const std::map<int, Figures> figures = measured_figures(*y.sim);
    ASSERT_EQ(figures.size(), 5u);

    y.capture.answer(false);
    ASSERT_TRUE(y.read());
    EXPECT_EQ(y.capture.questions, QStringList{removal_question});
    EXPECT_EQ(y.capture.messages, QStringList{"Чтение завершено!"});
    EXPECT_EQ(y.log(), (QStringList{"Чтение данных из ПУ.recive_comm43().Адрес ПУ-1,№ метршт.-5,Версия ПУ.0.\n",
                                    "Cчитана информация: № задания-7,кол-во измер.-5,тип базы-1.\n",
                                    removal_question + ".\n", "Чтение данных завершено.\n"}));

    const auto shells = shells_of_tankcars_txt();
    for (int k = 1; k <= 5; ++k) {
        const Car &car = y.cars[k - 1];
        SCOPED_TRACE(car.number.toStdString());
        const Figures f = figures.at(k);
        const Rows rows = Database::current().select(
            "select HF,T,P,V,M,POG_PROC,POG_M,PRIZN_TC,PRIZ_P,V1,M1,DATEZ from TTN_TC where NUMTTN=7 and NUM_TC=:C",
            {{"C", car.number}});
        ASSERT_EQ(rows.size(), 1);
        const QSqlRecord &r = rows[0];
        auto value = [&r](const char *column) { return r.value(column).toDouble(); };
        EXPECT_DOUBLE_EQ(value("HF"), f.hf / 10.0);
        EXPECT_DOUBLE_EQ(value("T"), f.t / 10.0);
        EXPECT_DOUBLE_EQ(value("P"), f.p / 10.0);
        const Shell &shell = shells.at(car.type);
        const double v = reading_volume(shell, f.hf, f.t / 10.0);
        EXPECT_NEAR(value("V"), v, 0.11);
        EXPECT_NEAR(value("M"), f.p / 10.0 * v / 1000, 0.1);
        EXPECT_NEAR(value("POG_PROC"), mass_error_percent(v, reading_volume(shell, f.hf - 10, f.t / 10.0), f.p / 10.0),
                    0.0101);
        EXPECT_NEAR(value("POG_M"), value("POG_PROC") * value("M1") / 100, 0.002);
        EXPECT_EQ(value("V1"), value("V"));
        EXPECT_EQ(value("M1"), value("M"));
        EXPECT_EQ(r.value("PRIZN_TC").toInt(), 2);
        EXPECT_EQ(r.value("PRIZ_P").toInt(), 0);
        EXPECT_EQ(r.value("DATEZ").toDate(), QDate::currentDate());
    }
    EXPECT_EQ(dump("select PRIZN,KODP,KODMS,KOL_TC from TTN where NUMTTN=7"), QStringList{"3|1|1|5"});
    EXPECT_EQ(dump("select NUM_Z,NUM_TC,KOL_TC,NUMTTN,ERRORS from TTN_TIME_P order by NUM_Z"),
              (QStringList{"1|51234567|5|7|", "2|51234568|5|7|", "3|73456781|5|7|", "4|51234570|5|7|", "5|7345|5|7|"}));
    EXPECT_EQ(resume_file(), (QVector<qint32>{0, 0, 0, 0, 0}));
    EXPECT_EQ(settings.date_error_flag, 0);

    // The grid shows the records; the heading line the reading.
    ASSERT_EQ(y.window->resultList->rowCount(), 5);
    EXPECT_EQ(y.window->resultList->cell(2, 0), "3");
    EXPECT_EQ(y.window->resultList->cell(2, 1), "73456781");
    EXPECT_EQ(y.window->resultList->cell(2, 3), "Бензин АИ-92");
    for (int row = 0; row < 5; ++row) {
        const Figures f = figures.at(row + 1);
        EXPECT_EQ(y.window->resultList->cell(row, 4), QString::number(f.hf / 10.0, 'f', f.hf % 10 ? 1 : 0));
        EXPECT_EQ(y.window->resultList->cell(row, 5), "0");
        EXPECT_EQ(y.window->resultList->cell(row, 6), QString::number(f.t / 10.0, 'f', f.t % 10 ? 1 : 0));
        EXPECT_EQ(y.window->resultList->cell(row, 7), QString::number(f.p / 10.0, 'f', f.p % 10 ? 1 : 0));
    }
    EXPECT_EQ(label(y, "Label10"), "7");
    EXPECT_EQ(label(y, "Label8"), "5");
    EXPECT_EQ(label(y, "Label4"), QDate::currentDate().toString("dd.MM.yy"));
    EXPECT_TRUE(label(y, "Label1").isEmpty());
    EXPECT_TRUE(y.window->progressBar->isHidden());
    EXPECT_FALSE(y.window->continueButton->isEnabled());

    // Opened again, the window shows the latest reading from its table, the
    // same list that grew record by record during the reading.
    const auto cells = [&y] {
        QStringList out;
        for (int row = 0; row < y.window->resultList->rowCount(); ++row)
            for (int column = 0; column < y.window->resultList->model()->columnCount(); ++column)
                out << y.window->resultList->cell(row, column);
        return out;
    };
    const QStringList grown = cells();
    const QString time = label(y, "Label6");
    y.window->prepareToShow();
    EXPECT_EQ(cells(), grown);
    EXPECT_EQ(label(y, "Label4"), QDate::currentDate().toString("dd:MM:yy"));
    EXPECT_EQ(label(y, "Label6"), time);
    EXPECT_EQ(label(y, "Label10"), "7");
    EXPECT_EQ(y.window->resultList->rowCount(), 5);
    EXPECT_TRUE(y.sim->state().contains(" task=1,7,5 ")) << "the console keeps the task";
}

TEST(Reading, AnOperatorTaskTakesTheCarsMeasuredInTheYardAndIsTakenOff)
{
    ReadingYard y;
    // Numbered above 65535: the console carries 9, the low 16 bits.
    add_task(65536 + 9, 2, {});
    ASSERT_TRUE(write_to_console(2, 65536 + 9, {}));
    ASSERT_EQ(y.sim->command("add 60000001 9049 0092"), "ok added 1");
    ASSERT_EQ(y.sim->command("add 60000002 1500 0050"), "ok added 2");
    y.capture.answer(true);
    ASSERT_TRUE(y.read());
    EXPECT_EQ(y.capture.questions,
              QStringList{"Измерения по этому операторскому заданию считаны.Снимать задание  с пульта?"});
    EXPECT_EQ(y.capture.messages, QStringList{"Задание снято!"});
    EXPECT_EQ(y.log(), (QStringList{"Чтение данных из ПУ.recive_comm43().Адрес ПУ-1,№ метршт.-5,Версия ПУ.0.\n",
                                    "Cчитана информация: № задания-9,кол-во измер.-2,тип базы-2.\n",
                                    removal_question + ".\n", "Снятие задания с пульта!.recive_comm44(0,0,0).\n",
                                    "Задание снято.\n"}));
    EXPECT_EQ(dump("select PRIZN,KOL_TC,KODP,KODMS from TTN where NUMTTN=65545"), QStringList{"3|2|1|1"});
    EXPECT_EQ(dump("select NUM_TC,TIP_TC,NUMTIP_TC,PRIZN_TC,KODNP from TTN_TC where NUMTTN=65545 order by NUM_TC"),
              (QStringList{"60000001|9049|1|2|1", "60000002|1500|3|2|2"}));
    EXPECT_EQ(dump("select count(*) from TTN_TC where NUMTTN=65545 and V>0 and M>0"), QStringList{"2"});
    EXPECT_TRUE(y.sim->state().contains(" task=none ")) << "taken off the console";
    EXPECT_EQ(resume_file(), (QVector<qint32>{0, 0, 0, 0, 0}));
}

TEST(Reading, AConsoleWithoutADensityMeterStoresNoDensityAndNoMass)
{
    StandardTask y({"--no-density-meter"}, 1, five_cars.mid(0, 2));
    ASSERT_EQ(y.sim->command("measure"), "ok measured 2");
    y.capture.answer(false);
    ASSERT_TRUE(y.read());
    EXPECT_EQ(y.capture.messages, QStringList{"Чтение завершено!"});
    EXPECT_EQ(y.log().first(), "Чтение данных из ПУ.recive_comm43().Адрес ПУ-1,№ метршт.-5,Версия ПУ.1.\n");
    EXPECT_EQ(dump("select P,PRIZ_P,POG_PROC,M,PRIZN_TC from TTN_TC where NUMTTN=7"),
              (QStringList{"0|1|0|<null>|2", "0|1|0|<null>|2"}));
    EXPECT_EQ(dump("select count(*) from TTN_TC where NUMTTN=7 and V>0 and V1=V"), QStringList{"2"});
}

TEST(Reading, ADensityOutOfLimitsIsStoredWithoutMassAndWarnedOfOnce)
{
    StandardTask y({}, 0, five_cars.mid(0, 3));
    ASSERT_EQ(y.sim->command("measure"), "ok measured 3");
    ASSERT_EQ(y.sim->command("result 2 25000 150 6899"), "ok result 2");
    ASSERT_EQ(y.sim->command("result 3 25000 150 8901"), "ok result 3");
    y.capture.answer(false);
    ASSERT_TRUE(y.read());
    EXPECT_EQ(y.capture.messages, (QStringList{"ВНИМАНИЕ! При чтении данных были обнаружены ошибочные значения плотности!",
                                               "Чтение завершено!"}));
    EXPECT_EQ(dump("select NUM_TC,P,PRIZ_P,POG_PROC,M,PRIZN_TC from TTN_TC where NUMTTN=7 and PRIZ_P<>0 order by NUM_TC"),
              (QStringList{"51234568|689.9|-1|0|<null>|2", "73456781|890.1|-1|0|<null>|2"}));
    EXPECT_EQ(dump("select NUM_Z,ERRORS from TTN_TIME_P order by NUM_Z"),
              (QStringList{"1|", "2|Ошибка плотности", "3|Ошибка плотности"}));
    EXPECT_EQ(dump("select PRIZN from TTN where NUMTTN=7"), QStringList{"3"});
    EXPECT_TRUE(y.log().contains("Ошибка плотности.Шаг-3,плотность-6899.\n")) << y.log().join("").toStdString();
    EXPECT_TRUE(y.log().contains("Ошибка плотности.Шаг-4,плотность-8901.\n"));
}

TEST(Reading, AnInvalidConsoleClockTakesTheComputersDateAndSetsTheDateErrorFlag)
{
    StandardTask y({}, 0, five_cars.mid(0, 2));
    ASSERT_EQ(y.sim->command("clock invalid"), "ok clock invalid");
    ASSERT_EQ(y.sim->command("measure"), "ok measured 2");
    y.capture.answer(false);
    ASSERT_TRUE(y.read());
    EXPECT_EQ(settings.date_error_flag, 1);
    EXPECT_EQ(dump("select DD,MM,YYYY,DATEZ from TTN_TC where NUMTTN=7"), (QStringList{"0|0|0|today", "0|0|0|today"}));
    const QString time = child<QLabel>(*y.window, "Label6")->text();
    EXPECT_EQ(dump("select DATEZ,TIMEZ from TTN_TIME_P"), (QStringList{"today|" + time, "today|" + time}));
}

TEST(Reading, AProductTheDatabaseLacksIsNamedByTheOperator)
{
    QList<Car> cars = five_cars.mid(0, 2);
    cars[1].code = "0077";
    StandardTask y({}, 0, cars);
    ASSERT_EQ(y.sim->command("measure"), "ok measured 2");
    QString code;
    bool exchanging = true;
    y.capture.script("TF_addNP", [&](QDialog &d) {
        code = child<QLabel>(d, "Label4")->text();
        exchanging = y.window->readingTimer->isActive();
        child<QLineEdit>(d, "Edit1")->setText("Нефть сырая");
        child<QPushButton>(d, "Button2")->click();
    });
    y.capture.answer(false);
    ASSERT_TRUE(y.read());
    EXPECT_EQ(y.capture.shown, QStringList{"TF_addNP"});
    EXPECT_EQ(code, "0077");
    EXPECT_FALSE(exchanging) << "no exchange goes on behind the product window";
    EXPECT_EQ(dump("select KODNP,CODENP from NP where NAMENP='Нефть сырая'"), QStringList{"5|0077"});
    EXPECT_EQ(dump("select NUM_Z,KODNP from TTN_TIME_P order by NUM_Z"), (QStringList{"1|1", "2|5"}));
    EXPECT_EQ(y.window->resultList->cell(1, 3), "Нефть сырая");
    EXPECT_EQ(y.capture.messages, QStringList{"Чтение завершено!"});
}
