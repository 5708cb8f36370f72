// The correction window driven headless on the supplied database: cars read
// by store_record as the reading stores them, then corrected through the
// window's controls; the rows left in TTN_TC and the texts shown.
#include "correction.h"
#include "correction_store.h"
#include "correction_window.h"
#include "database.h"
#include "dbtestsupport.h"
#include "journal.h"
#include "messages.h"
#include "state.h"
#include "store_record.h"
#include "volume.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

using namespace zire;
using namespace zire::measure;
using namespace zire::test;

namespace {

// Type "869" is GTAB column 2 of the supplied tables.
constexpr int type_869 = 2;

MeasuredRecord console_record(const char *num_tc, int hf, int t, int p)
{
    MeasuredRecord r;
    r.Measured = 1;
    r.DD = 14, r.MM = 3, r.YY = 24, r.HH = 10, r.NN = 25;
    std::memcpy(r.NUM_TC, num_tc, std::min<size_t>(std::strlen(num_tc), 8));
    std::memcpy(r.TIP_TC, "869", 3);
    std::memcpy(r.CODENP, "0050", 4);
    r.HF = hf, r.T = t, r.P = p;
    return r;
}

double round3(double v) { return std::round(v * 1000) / 1000; }

class Correction : public ::testing::Test {
protected:
    DbHome home;
    Database &db = Database::current();
    ui::Capture capture;
    CorrectionWindow window;

    void SetUp() override
    {
        settings.date_error_flag = 0;
        db.exec("insert into POSTAV(KODSEND,NAMESEND,DEL) values(2,'Роснефть',0)");
        db.exec("insert into POSTAV(KODSEND,NAMESEND,DEL) values(1,'Лукойл',0)");
        db.exec("insert into POSTAV(KODSEND,NAMESEND,DEL) values(3,'Прежний',1)");
        db.exec("insert into NP(KODNP,NAMENP,CODENP,DEL) values(1,'Дизельное топливо','0050',0)");
    }
    void TearDown() override
    {
        state.link.dipstick.version = 0;
        EXPECT_EQ(capture.unexpected, QStringList());
    }

    void add_task(int task, int kind, int prizn = 3)
    {
        db.exec(QString("insert into  TTN(KODP,KODMS,DATE1,TIME1,NUMTTN,KOL_TC,TIP_BD,FIO,PRIZN,KODSEND) "
                        "values(1,1,'2024-03-01','08:00:00',%1,1,%2,'Петров П.П.',%3,-1)")
                    .arg(task)
                    .arg(kind)
                    .arg(prizn));
    }
    // A car formed in a standard task: product 1, supplier 1, no result yet.
    void add_formed_car(int task, const QString &number)
    {
        db.exec(QString("insert into TTN_TC(NUMTTN,KODNP,NUM_TC,TIP_TC,PRIZN_TC,HF,HW,T,P,V,M,NUMTIP_TC,V1,M1,VW,"
                        "POG_PROC,POG_M,PRIZ_HW,PRIZ_P,P_20,KODSEND,N_NAKLAD) values(%1,1,:N,'869',1,0,0,0,0,0,0,%2,"
                        "0,0,0,0,0,0,0,0,1,'ТН-1')")
                    .arg(task)
                    .arg(type_869),
                {{"N", number}});
    }
    // The car as the reading stores it, by a console with or without a density meter.
    void read_car(int task, int kind, const char *number, int hf, int t, int p, bool density_meter)
    {
        state.link.dipstick.version = density_meter ? 0 : 1;
        if (kind == 1)
            add_formed_car(task, number);
        store_record({1, task, kind, 1, QDate(2024, 3, 5), "09:40"}, console_record(number, hf, t, p), {});
        state.link.dipstick.version = 0;
    }

    QSqlRecord car(int task, const QString &number)
    {
        const Rows rows = db.select("select * from TTN_TC where NUMTTN=" + QString::number(task) + " and NUM_TC=:N",
                                    {{"N", number}});
        EXPECT_EQ(rows.size(), 1) << number.toStdString();
        return rows.value(0);
    }
    double num(const QSqlRecord &row, const char *column) { return row.value(column).toDouble(); }
    QStringList all_cars()
    {
        QStringList out;
        for (const QSqlRecord &r : db.select("select * from TTN_TC order by NUMTTN, NUM_TC")) {
            QStringList cells;
            for (int i = 0; i < r.count(); ++i)
                cells << (r.isNull(i) ? QString("<null>") : r.value(i).toString());
            out << cells.join('|');
        }
        return out;
    }

    // Opens the window under the capture and runs body while it is shown.
    void open(const std::function<void()> &body)
    {
        capture.script("TF_vvplot", [&](QDialog &) { body(); });
        ui::exec_modal(window);
    }
    QStringList rows_of(ui::RowList *list, int columns)
    {
        QStringList out;
        for (int row = 0; row < list->rowCount(); ++row) {
            QStringList cells;
            for (int c = 0; c < columns; ++c)
                cells << list->cell(row, c);
            out << cells.join('|');
        }
        return out;
    }
    QStringList car_numbers() { return rows_of(window.carList, 1); }
    void go_to_task(int row)
    {
        window.taskList->setCurrentRow(row);
        window.openCurrentTask();
    }
    void go_to_car(int row)
    {
        window.carList->setCurrentRow(row);
        window.showCurrentCar();
    }
    void save_density(const QString &typed, QRadioButton *reference)
    {
        reference->setChecked(true);
        window.densityEdit->setText(typed);
        window.densityEdit->setModified(true); // as if typed
        window.saveButton->click();
    }
};

} // namespace

TEST_F(Correction, OpeningListsTheCompletedTasksTheirCarsAndTheSuppliers)
{
    add_task(601, 1);
    add_task(602, 2);
    add_task(603, 1, 2); // still being read
    add_task(604, 3);
    read_car(601, 1, "00000002", 23456, 125, 0, false);
    read_car(601, 1, "00000001", 20000, 100, 8355, true);

    open([&] {
        EXPECT_EQ(window.windowTitle(), "Коррекция полученных данных");
        EXPECT_EQ(window.warningCaption->text(),
                  "ВНИМАНИЕ! Скорректировать можно только плотность на измерениях, полученных на ПУ с версией без  "
                  "плотности!");
        EXPECT_EQ(window.operatorTasksCaption->text(),
                  "Для операторских накладных можно установить поставщиков и  номера накладных!");
        EXPECT_EQ(rows_of(window.taskList, 3), QStringList({"601|1|С.", "602|1|О.", "604|1|3"}));
        QStringList names, keys;
        for (int i = 0; i < window.supplierCombo->count(); ++i)
            names << window.supplierCombo->itemText(i), keys << window.supplierKeys->itemText(i);
        EXPECT_EQ(names, QStringList({"Лукойл", "Роснефть"}));
        EXPECT_EQ(keys, QStringList({"1", "2"}));
        EXPECT_FALSE(window.escapedFilterEdit->isVisible());
        EXPECT_FALSE(window.supplierKeys->isVisible());

        // The first car, measured with a density meter: nothing to enter.
        EXPECT_EQ(rows_of(window.carList, 10),
                  QStringList({"00000001|Дизельное топливо|Лукойл|ТН-1|2000|0|10|835.5|" + text_of(car(601, "00000001"), "V1")
                                   + "|" + text_of(car(601, "00000001"), "M1"),
                               "00000002|Дизельное топливо|Лукойл|ТН-1|2345.6|0|12.5|0|" + text_of(car(601, "00000002"), "V1")
                                   + "|0"}));
        EXPECT_FALSE(window.densityEdit->isEnabled());
        EXPECT_FALSE(window.supplierCombo->isEnabled());
        EXPECT_EQ(window.supplierCombo->currentText(), "Лукойл");
        EXPECT_EQ(window.waybillEdit->text(), "ТН-1");

        go_to_car(1);
        EXPECT_TRUE(window.densityEdit->isEnabled());
        EXPECT_TRUE(window.densityCaption->isEnabled());
        EXPECT_FALSE(window.waybillEdit->isEnabled());
        EXPECT_EQ(window.densityEdit->text(), "0");

        // A task without cars: empty texts and no density.
        go_to_task(1);
        EXPECT_EQ(window.carList->rowCount(), 0);
        EXPECT_EQ(window.densityEdit->text(), "");
        EXPECT_FALSE(window.densityEdit->isEnabled());
        EXPECT_TRUE(window.supplierCombo->isEnabled());
        // Another kind leaves the supplier group as it was.
        go_to_task(2);
        EXPECT_TRUE(window.supplierCombo->isEnabled());
    });
    EXPECT_EQ(capture.messages, QStringList());
}

// The driver hands NUMERIC(15,3) over as a double; the list shows the decimal stored.
TEST_F(Correction, TheCarListShowsTheFiguresAsStored)
{
    add_task(601, 1);
    read_car(601, 1, "00000001", 28440, -174, 0, false);
    read_car(601, 1, "00000002", 28440, -3, 0, false);
    read_car(601, 1, "00000003", 23456, 231, 0, false);
    db.exec("update TTN_TC set HW=0.3,P=840.007,V1=71672.3,M1=60205.574 where NUM_TC='00000002'");
    db.exec("update TTN_TC set P=840.002,V1=61598,M1=51742.005 where NUM_TC='00000003'");
    open([&] {
        const QStringList figures = rows_of(window.carList, 10).replaceInStrings("|Дизельное топливо|Лукойл|ТН-1|", "|");
        EXPECT_EQ(figures, QStringList({"00000001|2844|0|-17.4|0|" + text_of(car(601, "00000001"), "V1") + "|0",
                                        "00000002|2844|0.3|-0.3|840.007|71672.3|60205.574",
                                        "00000003|2345.6|0|23.1|840.002|61598|51742.005"}));
    });
}

TEST_F(Correction, ADensityAt15CIsBroughtToTheMeasuredTemperatureAndGivesMassAndError)
{
    add_task(601, 1);
    read_car(601, 1, "00000002", 23456, 125, 0, false);
    const QSqlRecord before = car(601, "00000002");
    ASSERT_EQ(text_of(before, "PRIZ_P"), "1");
    ASSERT_EQ(text_of(before, "M"), "0");
    ASSERT_EQ(text_of(before, "POG_PROC"), "0");

    open([&] { save_density("845", window.at15Button); });

    EXPECT_EQ(capture.messages, QStringList());
    const QSqlRecord after = car(601, "00000002");
    // 845.0 kg/m3 at 15 C is a diesel fuel: K0 = 186.9696, K1 = 0.4862.
    const double alpha = 186.9696 / (845.0 * 845.0) + 0.4862 / 845.0;
    const double p = round3(845.0 * std::exp(-alpha * (12.5 - 15) * (1 + 0.8 * alpha * (12.5 - 15))));
    EXPECT_DOUBLE_EQ(p, 846.768);
    EXPECT_DOUBLE_EQ(num(after, "P_20"), 845.0);
    EXPECT_DOUBLE_EQ(num(after, "P"), p);
    const double v = num(before, "V");
    EXPECT_DOUBLE_EQ(num(after, "V"), v);
    EXPECT_DOUBLE_EQ(num(after, "M"), round3(p * v / 1000));
    EXPECT_DOUBLE_EQ(num(after, "V1"), v);
    EXPECT_DOUBLE_EQ(num(after, "M1"), num(after, "M"));
    // The error as the reading would compute it: degrees and kg/m3.
    const QString error = measurement_error(db, volumes_at_reading(db, 23456, type_869, "12.5"), "12.5", "846.768", 23456);
    EXPECT_GT(error.toDouble(), 0.4);
    EXPECT_DOUBLE_EQ(num(after, "POG_PROC"), error.toDouble());
    EXPECT_DOUBLE_EQ(num(after, "POG_M"), round3(error.toDouble() * num(after, "M1") / 100));
    EXPECT_EQ(text_of(after, "PRIZ_P"), "1"); // stays correctable
    EXPECT_EQ(window.densityEdit->text(), "845");
    EXPECT_EQ(window.carList->cell(0, 7), "846.768");
}

TEST_F(Correction, ThePetrolKeroseneAndDieselDensitiesAtTheirReferenceTemperatures)
{
    add_task(601, 1);
    read_car(601, 1, "00000001", 20000, -50, 0, false);
    read_car(601, 1, "00000002", 20000, 124, 0, false);
    read_car(601, 1, "00000003", 20000, 120, 0, false);
    read_car(601, 1, "00000004", 20000, 221, 0, false);

    struct Case {
        const char *what;
        int row;
        QString typed;
        QRadioButton *CorrectionWindow::*reference;
        double expected;
    };
    const auto at_t = [](double rho15, double t, double k0, double k1) {
        const double a = k0 / (rho15 * rho15) + k1 / rho15;
        return rho15 * std::exp(-a * (t - 15) * (1 + 0.8 * a * (t - 15)));
    };
    const Case cases[] = {
        {"petrol at 15 C, -5 C in the car", 0, "730", &CorrectionWindow::at15Button, at_t(730.0, -5.0, 346.4228, 0.4388)},
        {"kerosene at 20 C, 12.4 C: 0.765 a degree", 1, "800", &CorrectionWindow::at20Button, 800.0 + 7.6 * 0.765},
        {"diesel at 20 C, 12.0 C: 0.725 a degree", 2, "835", &CorrectionWindow::at20Button, 835.0 + 8.0 * 0.725},
        {"diesel at the car's temperature", 3, "840.1", &CorrectionWindow::atMeasuredButton, 840.1},
    };
    open([&] {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            go_to_car(c.row);
            save_density(c.typed, window.*c.reference);
            const QSqlRecord row = car(601, window.carList->cell(c.row, 0));
            EXPECT_DOUBLE_EQ(num(row, "P"), round3(c.expected));
            EXPECT_DOUBLE_EQ(num(row, "M"), round3(round3(c.expected) * num(row, "V") / 1000));
            EXPECT_GT(num(row, "POG_M"), 0);
        }
    });
    EXPECT_EQ(capture.messages, QStringList());
}

TEST_F(Correction, ACorrectedCarHasTheVolumeAndFiguresOfTheSameCarReadWithADensityMeter)
{
    add_task(611, 1);
    add_task(612, 1);
    read_car(611, 1, "00000011", 23456, 125, 8355, true);
    read_car(612, 1, "00000011", 23456, 125, 0, false);

    // The volumes the correction computes for the error are the volume read.
    const DensityCorrection done = correct_density({612, "00000011"}, "835.5", 8355, DensityReference::AtMeasuredTemperature);
    EXPECT_EQ(done.volumes.volume.toDouble(), num(car(611, "00000011"), "V"));
    EXPECT_NE(done.volumes.volume_1mm_lower, done.volumes.volume);

    db.exec("update TTN_TC set P=0,P_20=0,M=NULL,M1=0,POG_PROC=0,POG_M=0 where NUMTTN=612");
    open([&] {
        go_to_task(1);
        save_density("835.5", window.atMeasuredButton);
    });
    EXPECT_EQ(capture.messages, QStringList());
    const QSqlRecord read = car(611, "00000011"), corrected = car(612, "00000011");
    for (const char *column : {"V", "P", "M", "V1", "M1", "POG_PROC", "POG_M"})
        EXPECT_EQ(text_of(corrected, column), text_of(read, column)) << column;
    EXPECT_GT(num(corrected, "M"), 0);
}

TEST_F(Correction, ACarMeasuredWithADensityMeterInAStandardTaskCannotBeChanged)
{
    add_task(601, 1);
    read_car(601, 1, "00000001", 20000, 100, 8355, true);
    const QStringList before = all_cars();
    open([&] {
        EXPECT_FALSE(window.densityEdit->isEnabled());
        EXPECT_FALSE(window.supplierCombo->isEnabled());
        EXPECT_FALSE(window.waybillEdit->isEnabled());
        window.densityEdit->setText("800");
        window.saveButton->click();
    });
    EXPECT_EQ(capture.messages, QStringList());
    EXPECT_EQ(all_cars(), before);
}

TEST_F(Correction, ACarWhoseHeightLayBeyondItsTableIsRefused)
{
    add_task(601, 1);
    read_car(601, 1, "00000001", 39000, 100, 0, false);
    ASSERT_EQ(text_of(car(601, "00000001"), "V"), "-1");
    const QStringList before = all_cars();
    open([&] { save_density("835", window.at15Button); });
    EXPECT_EQ(capture.messages, QStringList({"В данной записи уровень выходит за пределы. Невозможно рассчитать объем по "
                                             "град.таблицам!"}));
    EXPECT_EQ(all_cars(), before);
}

// The density steps are one transaction: with a calibration value gone the
// volume fails after P and M were updated, and the car is left as it was.
TEST_F(Correction, AFailurePartWayLeavesTheCarAsItWas)
{
    add_task(601, 1);
    read_car(601, 1, "00000002", 23456, 125, 0, false);
    const QStringList before = all_cars();
    const QVariant value = db.scalar("select T2 from GTAB where URO=235");
    db.exec("update GTAB set T2=NULL where URO=235");
    open([&] {
        save_density("845", window.atMeasuredButton);
        EXPECT_EQ(all_cars(), before);
        // The connection is left without an open transaction: a save goes on.
        db.exec("update GTAB set T2=:T2 where URO=235", {{"T2", value}});
        save_density("845", window.atMeasuredButton);
    });
    EXPECT_EQ(capture.messages, QStringList({"Проблемы обращения к БД Zire.gdb! \nВ градуировочной таблице GTAB нет "
                                             "значения в строке URO=235, столбце 2."}));
    // The failed save left no event; the one that went through left its own.
    EXPECT_EQ(db.scalar("select list(ID || ' ' || KIND) from JOURNAL").toString(), "1 CORRECTION");
    const QSqlRecord after = car(601, "00000002");
    EXPECT_DOUBLE_EQ(num(after, "P"), 845.0);
    EXPECT_GT(num(after, "M1"), 0);
    EXPECT_DOUBLE_EQ(num(after, "M1"), num(after, "M"));
}

TEST_F(Correction, TypedDensitiesAreCheckedBeforeAnythingIsStored)
{
    add_task(601, 1);
    read_car(601, 1, "00000001", 20000, 150, 0, false);
    struct Case {
        QString typed, message;
        double p_20; // stored afterwards
    };
    const Case cases[] = {
        {"", "Введите значение плотности!", 0},
        {".5", "Значение плотности введено неверно!", 0},
        {"835.55", "Значение плотности введено неверно!", 0},
        {"835,5", "Неверное значение плотности!", 0},
        {"8з5", "Неверное значение плотности!", 0},
        {"690", "", 690.0},
        {"890", "Значение плотности введено неверно!", 690.0},
        {"889.9", "", 889.9},
    };
    open([&] {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.typed.toStdString());
            capture.messages.clear();
            save_density(c.typed, window.atMeasuredButton);
            EXPECT_EQ(capture.messages, c.message.isEmpty() ? QStringList() : QStringList({c.message}));
            EXPECT_DOUBLE_EQ(num(car(601, "00000001"), "P_20"), c.p_20);
            EXPECT_DOUBLE_EQ(num(car(601, "00000001"), "P"), c.p_20);
            if (!c.message.isEmpty() && !c.typed.isEmpty()) {
                EXPECT_EQ(window.densityEdit->text(), "");
            }
        }
        EXPECT_EQ(window.densityEdit->text(), "889.9");
    });
}

TEST_F(Correction, TheSupplierAndWaybillOfAnOperatorTaskAreSaved)
{
    add_task(602, 2);
    read_car(602, 2, "00000007", 20000, 150, 0, false);
    ASSERT_EQ(text_of(car(602, "00000007"), "KODSEND"), "-1");

    open([&] {
        EXPECT_TRUE(window.supplierCombo->isEnabled());
        EXPECT_TRUE(window.waybillEdit->isEnabled());
        EXPECT_EQ(window.supplierCombo->currentText(), "");
        EXPECT_EQ(window.waybillEdit->maxLength(), 20);

        // A name that is not in the list: nothing is saved.
        window.supplierCombo->setEditText("Газпром");
        window.waybillEdit->setText("ТН-77");
        window.saveButton->click();
        EXPECT_EQ(capture.messages, QStringList({"Выберите поставщика из списка!"}));
        EXPECT_EQ(text_of(car(602, "00000007"), "N_NAKLAD"), "");

        // Picked: supplier and waybill are saved; the density, the "0" of
        // a car never corrected, is left alone untyped.
        capture.messages.clear();
        EXPECT_EQ(window.densityEdit->text(), "0");
        window.supplierCombo->setCurrentIndex(1);
        window.waybillEdit->setText("ТН-0042'");
        window.saveButton->click();
        EXPECT_EQ(capture.messages, QStringList());
        EXPECT_EQ(text_of(car(602, "00000007"), "KODSEND"), "2");
        EXPECT_EQ(text_of(car(602, "00000007"), "N_NAKLAD"), "ТН-0042'");
        EXPECT_EQ(text_of(car(602, "00000007"), "P_20"), "0");
        EXPECT_EQ(text_of(car(602, "00000007"), "M1"), "0");

        capture.messages.clear();
        save_density("801.2", window.atMeasuredButton);
        EXPECT_EQ(capture.messages, QStringList());
        EXPECT_EQ(window.carList->cell(0, 2), "Роснефть");
        EXPECT_EQ(window.carList->cell(0, 3), "ТН-0042'");
        EXPECT_EQ(window.supplierCombo->currentText(), "Роснефть");
        EXPECT_DOUBLE_EQ(num(car(602, "00000007"), "P"), 801.2);
    });
}

// Shown after a car of another supplier, a car with none or with one no
// longer listed shows an empty choice and keeps its own code on saving.
TEST_F(Correction, ACarWithoutAListedSupplierShowsNoneAndKeepsItsOwn)
{
    add_task(602, 2);
    read_car(602, 2, "00000001", 20000, 150, 8355, true);
    read_car(602, 2, "00000002", 20000, 150, 8355, true);
    read_car(602, 2, "00000003", 20000, 150, 8355, true);
    db.exec("update TTN_TC set KODSEND=2 where NUM_TC='00000001'");
    db.exec("update TTN_TC set KODSEND=3 where NUM_TC='00000002'"); // "Прежний", deleted
    struct Case {
        int row;
        QString kodsend;
    };
    const Case cases[] = {{1, "3"}, {2, "-1"}};
    open([&] {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.row);
            go_to_car(0);
            EXPECT_EQ(window.supplierCombo->currentText(), "Роснефть");
            go_to_car(c.row);
            EXPECT_EQ(window.supplierCombo->currentIndex(), -1);
            EXPECT_EQ(window.supplierCombo->currentText(), "");
            window.waybillEdit->setText("ТН-5");
            window.saveButton->click();
            const QSqlRecord row = car(602, window.carList->cell(c.row, 0));
            EXPECT_EQ(text_of(row, "KODSEND"), c.kodsend);
            EXPECT_EQ(text_of(row, "N_NAKLAD"), "ТН-5");
        }
    });
    EXPECT_EQ(capture.messages, QStringList());
}

// Only a volume of exactly -1 marks a height beyond the table.
TEST_F(Correction, AVolumeNearMinusOneIsNotTakenForAHeightBeyondTheTable)
{
    add_task(602, 2);
    read_car(602, 2, "00000001", 20000, 150, 8355, true);
    db.exec("update TTN_TC set V=-0.6 where NUM_TC='00000001'");
    open([&] {
        window.supplierCombo->setCurrentIndex(0);
        window.waybillEdit->setText("ТН-6");
        window.saveButton->click();
    });
    EXPECT_EQ(capture.messages, QStringList());
    EXPECT_EQ(text_of(car(602, "00000001"), "KODSEND"), "1");
    EXPECT_EQ(text_of(car(602, "00000001"), "N_NAKLAD"), "ТН-6");
}

// The reference buttons stay as the last car left them: a later save of
// a waybill must not take the shown P_20 at that reference. Typing, or
// changing the reference on the car shown, corrects it.
TEST_F(Correction, ADensityIsCorrectedOnlyWhenTypedOrItsReferenceChanged)
{
    add_task(602, 2);
    read_car(602, 2, "00000007", 23456, 125, 0, false);
    read_car(602, 2, "00000008", 20000, 120, 0, false);
    QStringList cars_before_waybill;
    open([&] {
        save_density("845", window.at15Button);
        go_to_car(1);
        save_density("835", window.at20Button);
        go_to_car(0);
        EXPECT_EQ(window.densityEdit->text(), "845");
        cars_before_waybill = all_cars();
        window.waybillEdit->setText("ТН-9");
        window.saveButton->click();
        EXPECT_EQ(text_of(car(602, "00000007"), "N_NAKLAD"), "ТН-9");
        EXPECT_DOUBLE_EQ(num(car(602, "00000007"), "P"), 846.768);

        window.atMeasuredButton->setChecked(true);
        window.saveButton->click();
    });
    EXPECT_EQ(capture.messages, QStringList());
    QStringList after = all_cars();
    EXPECT_EQ(after.size(), 2);
    EXPECT_EQ(after.value(1), cars_before_waybill.value(1));
    const QSqlRecord a = car(602, "00000007");
    EXPECT_DOUBLE_EQ(num(a, "P_20"), 845.0);
    EXPECT_DOUBLE_EQ(num(a, "P"), 845.0);
    EXPECT_DOUBLE_EQ(num(a, "M1"), round3(845.0 * num(a, "V") / 1000));
}

TEST_F(Correction, TheFilterMatchesPercentUnderscoreSlashAndApostropheLiterally)
{
    add_task(601, 1);
    for (const char *number : {"12_3", "1253", "5%1", "551", "7/8", "778", "a'b", "A'B9", "цб1"})
        add_formed_car(601, QString::fromUtf8(number));
    struct Case {
        QString typed, edit4;
        QStringList cars;
    };
    const Case cases[] = {
        {"2_3", "2/_3", {"12_3"}},
        {"%", "/%", {"5%1"}},
        {"/", "//", {"7/8"}},
        {"a'b", "a''b", {"A'B9", "a'b"}},
        {"Цб", "Цб", {"цб1"}},
        {"2345678_%", "2345678/_/%", {}}, // a pattern longer than the column
        {"", "", {"1253", "12_3", "5%1", "551", "7/8", "778", "A'B9", "a'b", "цб1"}},
    };
    open([&] {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.typed.toStdString());
            window.filterEdit->setText(c.typed);
            ASSERT_EQ(window.filterEdit->text(), c.typed);
            EXPECT_EQ(window.escapedFilterEdit->text(), c.edit4);
            EXPECT_EQ(car_numbers(), c.cars);
        }
    });
    EXPECT_EQ(capture.messages, QStringList());
}

TEST_F(Correction, SavingWithNoTaskListedDoesNothing)
{
    add_task(603, 1, 2);
    open([&] {
        EXPECT_EQ(window.taskList->rowCount(), 0);
        window.densityEdit->setText("800");
        window.saveButton->click();
    });
    EXPECT_EQ(capture.messages, QStringList());
}

TEST_F(Correction, ADatabaseFailureWhileOpeningHasItsOwnMessage)
{
    db.close();
    open([] {});
    EXPECT_EQ(capture.messages, QStringList({"Ошибка работы с Zire.gdb"}));
}

// Each save writes its event in its own transaction: the supplier and the
// waybill each when they change, the density every time, with the figures
// before and after; a save that changes nothing writes nothing.
TEST_F(Correction, EverySaveWritesItsEventWithTheValuesBeforeAndAfter)
{
    add_task(602, 2);
    read_car(602, 2, "00000007", 20000, 150, 0, false);
    open([&] {
        window.supplierCombo->setCurrentIndex(1);
        window.waybillEdit->setText("ТН-5");
        save_density("801.2", window.atMeasuredButton);
        EXPECT_EQ(capture.messages, QStringList());
        window.saveButton->click(); // nothing typed or changed
    });
    std::vector<JournalRow> rows;
    read_journal(db.connection(), {}, {}, [&](const JournalRow &r) {
        rows.push_back(r);
        return true;
    });
    ASSERT_EQ(rows.size(), 3u);
    for (const JournalRow &r : rows) {
        EXPECT_EQ(r.kind, "CORRECTION");
        EXPECT_EQ(r.object, "CAR");
        EXPECT_EQ(r.numttn.toInt(), 602);
        EXPECT_EQ(r.num_tc, "00000007");
    }
    EXPECT_EQ(rows[0].before_text, "KODSEND=-1\nNAMESEND=");
    EXPECT_EQ(rows[0].after_text, "KODSEND=2\nNAMESEND=Роснефть");
    EXPECT_EQ(rows[1].before_text, "N_NAKLAD=");
    EXPECT_EQ(rows[1].after_text, "N_NAKLAD=ТН-5");
    const QSqlRecord now = car(602, "00000007");
    EXPECT_EQ(rows[2].before_text, "M=0\nM1=0\nP=0\nPOG_M=0\nPOG_PROC=0\nP_20=0\nV1=" + text_of(now, "V1"));
    QStringList after = {"DENSITY_AT=T", "DENSITY_TYPED=801.2"};
    for (const char *column : {"M", "M1", "P", "POG_M", "POG_PROC", "P_20", "V1"})
        after << QString(column) + "=" + text_of(now, column);
    EXPECT_EQ(rows[2].after_text, after.join('\n'));
    EXPECT_EQ(text_of(now, "P_20"), "801.2");
    EXPECT_TRUE(verify_journal(db.connection()).whole);
}

// An event that cannot be written (the chain's lock row gone) takes the
// correction with it: the car stays as it was, and the operator is told.
TEST_F(Correction, ACorrectionWhoseEventFailsIsNotSaved)
{
    add_task(601, 1);
    read_car(601, 1, "00000002", 23456, 125, 0, false);
    const QStringList before = all_cars();
    db.exec("delete from KEYLOCK where TNAME='JOURNAL'");
    open([&] { save_density("845", window.atMeasuredButton); });
    EXPECT_EQ(capture.messages, QStringList({"Проблемы обращения к БД Zire.gdb! \nKEYLOCK: no row for JOURNAL"}));
    EXPECT_EQ(all_cars(), before);
    EXPECT_EQ(db.scalar("select count(*) from JOURNAL").toInt(), 0);
}
