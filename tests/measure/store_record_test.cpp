// Storing records read from the console on the supplied database: the rows
// left in TTN_TIME_P and TTN_TC against values worked out from the shells.
#include "database.h"
#include "dbtestsupport.h"
#include "fixtures.h"
#include "oplog.h"
#include "state.h"
#include "store_record.h"
#include "tank_shells.h"
#include "testsupport.h"
#include "text1251.h"
#include "volume.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <cstring>

using namespace zire;
using namespace zire::measure;
using namespace zire::test;

namespace {

const QDate reading_date(2024, 3, 5);
const QString reading_time = "09:40";

// A record as the console decodes it; measured on 14.03.2024 at 10:25.
MeasuredRecord console_record(const char *num_tc, const char *tip_tc, const char *codenp, int hf, int t, int p)
{
    MeasuredRecord r;
    r.Measured = 1;
    r.DD = 14, r.MM = 3, r.YY = 24, r.HH = 10, r.NN = 25;
    std::memcpy(r.NUM_TC, num_tc, std::min<size_t>(std::strlen(num_tc), 8));
    std::memcpy(r.TIP_TC, tip_tc, std::min<size_t>(std::strlen(tip_tc), 4));
    std::memcpy(r.CODENP, codenp, 4);
    r.HF = hf, r.T = t, r.P = p;
    return r;
}

class StoreRecord : public ::testing::Test {
protected:
    DbHome home;
    Database &db = Database::current();
    std::map<QString, Shell> shells = shells_of_tankcars_txt();
    QStringList asked; // codes the product window was asked for

    void SetUp() override
    {
        state.link.dipstick.version = 0;
        settings.date_error_flag = 0;
        db.exec("insert into NP(KODNP,NAMENP,CODENP,DEL) values(1,'Бензин АИ-95','0095',0)");
        db.exec("insert into NP(KODNP,NAMENP,CODENP,DEL) values(2,'Дизельное топливо','0050',0)");
        db.exec("insert into NP(KODNP,NAMENP,CODENP,DEL) values(3,'Керосин старый','0030',1)");
    }
    void TearDown() override { state.link.dipstick.version = 0; }

    void add_task(int task, int kind)
    {
        db.exec(QString("insert into  TTN(KODP,KODMS,DATE1,TIME1,NUMTTN,KOL_TC,TIP_BD,FIO,PRIZN,KODSEND) "
                        "values(1,1,'2024-03-01','08:00:00',%1,0,%2,'Петров П.П.',1,-1)")
                    .arg(task)
                    .arg(kind));
    }
    // A car as the task's save leaves it: product 1, formed values, no result yet.
    void add_car(int task, const QString &number, const QString &type, int state_tc = 1)
    {
        const int numtip = shells.count(type) ? shells.at(type).column : 0;
        db.exec(QString("insert into TTN_TC(NUMTTN,KODNP,NUM_TC,TIP_TC,PRIZN_TC,DATE1,TIME1,HF,HW,T,P,V,M,NUMTIP_TC,"
                        "V1,M1,VW,POG_PROC,POG_M,PRIZ_HW,PRIZ_P,P_20,KODSEND,DATEZ,TIMEZ) values(%1,1,:N,:T,%2,"
                        "'2024-03-01','08:00:00',0,0,0,0,0,0,%3,0,0,0,0,0,0,0,0,1,'2024-03-01','08:00:00')")
                    .arg(task)
                    .arg(state_tc)
                    .arg(numtip),
                {{"N", number}, {"T", type}});
    }

    StoreOutcome store(int task, int kind, int k, const MeasuredRecord &r)
    {
        return store_record({k, task, kind, 99, reading_date, reading_time}, r, [this](const QString &code) {
            asked << code;
            return QStringLiteral("-1");
        });
    }

    // One car's columns, by name.
    QSqlRecord car(int task, const QString &number)
    {
        const Rows rows = db.select("select * from TTN_TC where NUMTTN=" + QString::number(task) + " and NUM_TC=:N",
                                    {{"N", number}});
        EXPECT_EQ(rows.size(), 1) << number.toStdString();
        return rows.value(0);
    }
    Rows raw_rows() { return db.select("select * from TTN_TIME_P order by NUM_Z"); }
    double num(const QSqlRecord &row, const char *column) { return row.value(column).toDouble(); }
    QString text(const QSqlRecord &row, const char *column)
    {
        return row.isNull(column) ? QString("<null>") : row.value(column).toString().trimmed();
    }
    QString log_text() { return from_cp1251(read_file(home.data("Prot.txt"))); }
    // Every tank car, every column.
    QStringList dump_cars()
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
};

} // namespace

TEST(StoreRecordTexts, TenthsAndProductCodes)
{
    const std::pair<qint32, const char *> tenths[] = {
        {23456, "2345.6"}, {5, "0.5"}, {0, "0.0"}, {-55, "-5.5"}, {-5, "-0.5"}, {10, "1.0"}, {-2147483647 - 1, "-214748364.8"},
    };
    for (const auto &[value, text] : tenths)
        EXPECT_EQ(tenths_text(value), text) << value;

    const std::pair<const char *, const char *> codes[] = {
        {" 95 ", "0095"}, {"    ", "    "}, {"0095", "0095"}, {"95\0\0", "0095"}, {"12A4", "0124"}, {"\0\0\0\0", "0000"},
        {"  7 ", "0007"},
    };
    for (const auto &[raw, code] : codes) {
        char field[5] = {};
        std::memcpy(field, raw, 4);
        EXPECT_EQ(record_product_code(field), code) << raw;
    }

    // Number and type as the console pads them: the number with 0x00, the type with blanks.
    MeasuredRecord r;
    std::memcpy(r.NUM_TC, "5012\0\0\0\0", 8);
    std::memcpy(r.TIP_TC, "869 ", 4);
    EXPECT_EQ(record_car_number(r), "5012");
    EXPECT_EQ(record_car_type(r), "869 ");
    std::memcpy(r.NUM_TC, "\xc0\xc1-123'5", 8); // Cyrillic letters in Windows-1251
    EXPECT_EQ(record_car_number(r), "АБ-123'5");
}

// A standard task measured in the yard: every stored column against the
// shells of db/tankcars.txt and the error formula, worked out here.
TEST_F(StoreRecord, AStandardTaskStoresEachMeasuredCarAgainstTheShells)
{
    add_task(500, 1);
    struct Case {
        const char *what;
        const char *number, *type;
        int hf, t, p;
        double density;  // as stored
        int priz_p;      // 0 valid, -1 out of limits
    };
    const Case cases[] = {
        {"2345.6 mm, 12.5 C, 835.5 kg/m3", "50123456", "1500", 23456, 125, 8355, 835.5, 0},
        {"a whole centimetre, the lowest valid density", "50123457", "9049", 15000, -203, 6900, 690.0, 0},
        {"half a millimetre rounds up, the highest valid density", "50123458", "869", 12345, 355, 8900, 890.0, 0},
        {"density just under its limit", "50123459", "9049", 20001, 150, 6899, 689.9, -1},
        {"density just over its limit", "50123460", "869", 20001, 150, 8901, 890.1, -1},
        {"a number with an apostrophe", "12'45678", "9049", 28000, 80, 7500, 750.0, 0},
    };
    for (const Case &c : cases)
        add_car(500, c.number, c.type);
    int k = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(store(500, 1, ++k, console_record(c.number, c.type, "0095", c.hf, c.t, c.p)), StoreOutcome::Processed);
        const QSqlRecord row = car(500, c.number);
        const Shell &s = shells.at(c.type);
        const double v = reading_volume(s, c.hf, c.t / 10.0);
        EXPECT_EQ(text(row, "PRIZN_TC"), "2");
        EXPECT_DOUBLE_EQ(num(row, "HF"), c.hf / 10.0);
        EXPECT_DOUBLE_EQ(num(row, "HW"), 0);
        EXPECT_DOUBLE_EQ(num(row, "T"), c.t / 10.0);
        EXPECT_DOUBLE_EQ(num(row, "P"), c.density);
        EXPECT_NEAR(num(row, "V"), v, 0.051);
        EXPECT_DOUBLE_EQ(num(row, "V1"), num(row, "V"));
        EXPECT_EQ(text(row, "VW"), "0");
        EXPECT_EQ(text(row, "PRIZ_HW"), "1");
        EXPECT_EQ(text(row, "PRIZ_P"), QString::number(c.priz_p));
        EXPECT_EQ(row.value("DATEZ").toDate(), QDate(2024, 3, 14));
        EXPECT_EQ(text(row, "TIMEZ"), "10:25");
        EXPECT_EQ(text(row, "DD") + text(row, "MM") + text(row, "YYYY") + text(row, "HH") + text(row, "NN"), "143241025");
        EXPECT_EQ(row.value("DATE1").toDate(), QDate::currentDate());
        if (c.priz_p == 0) {
            const double m = std::round(c.density * num(row, "V")) / 1000;
            EXPECT_NEAR(num(row, "M"), m, 0.0011);
            EXPECT_DOUBLE_EQ(num(row, "M1"), num(row, "M"));
            const double error = mass_error_percent(v, reading_volume(s, c.hf - 10, c.t / 10.0), c.density);
            EXPECT_NEAR(num(row, "POG_PROC"), error, 0.0051);
            EXPECT_NEAR(num(row, "POG_M"), num(row, "POG_PROC") * num(row, "M1") / 100, 0.0011);
        } else {
            // No mass from a density in error: M and its error stay as formed.
            EXPECT_EQ(text(row, "M") + " " + text(row, "M1") + " " + text(row, "POG_PROC") + " " + text(row, "POG_M"),
                      "0 0 0 0");
        }
    }

    // One raw row per record, the density's error named in it and in the log.
    const Rows raw = raw_rows();
    ASSERT_EQ(raw.size(), 6);
    const QSqlRecord &first = raw[0];
    EXPECT_EQ(text(first, "NUM_Z") + "|" + text(first, "KODNP") + "|" + text(first, "NUM_TC") + "|" + text(first, "TIP_TC")
                  + "|" + text(first, "KOL_TC") + "|" + text(first, "TIME1") + "|" + text(first, "NUMTTN") + "|"
                  + text(first, "ERRORS") + "|" + text(first, "TIMEZ"),
              "1|1|50123456|1500|99|09:40|500||10:25");
    EXPECT_EQ(first.value("DATE1").toDate(), reading_date);
    EXPECT_EQ(first.value("DATEZ").toDate(), QDate(2024, 3, 14));
    EXPECT_DOUBLE_EQ(num(first, "HF"), 2345.6);
    EXPECT_DOUBLE_EQ(num(first, "T"), 12.5);
    EXPECT_DOUBLE_EQ(num(first, "P"), 835.5);
    EXPECT_EQ(text(first, "HW"), "0");
    EXPECT_FALSE(first.isNull("ERRORS"));
    EXPECT_EQ(text(raw[3], "ERRORS"), "Ошибка плотности");
    EXPECT_EQ(text(raw[4], "ERRORS"), "Ошибка плотности");
    EXPECT_EQ(text(raw[5], "NUM_TC"), "12'45678");
    const QStringList log = log_text().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(log.size(), 2) << log_text().toStdString();
    EXPECT_TRUE(log[0].endsWith(" Ошибка плотности.Шаг-5,плотность-6899.")) << log[0].toStdString();
    EXPECT_TRUE(log[1].endsWith(" Ошибка плотности.Шаг-6,плотность-8901.")) << log[1].toStdString();
    EXPECT_TRUE(log_text().endsWith(".\n"));
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(settings.date_error_flag, 0);
}

// What a record of a standard task leaves when it cannot or must not be stored into a car.
TEST_F(StoreRecord, AStandardTaskTouchesOnlyItsOwnMeasuredCarsInStateOne)
{
    add_task(501, 1);
    add_car(501, "00000001", "9049");
    add_car(501, "00000002", "9049", 2);
    add_car(501, "00000004", "9049", 1);
    add_task(502, 2); // an operator task with a car of the same number
    add_car(502, "00000003", "9049");
    db.exec("update TTN_TC set HF=1111 where NUM_TC='00000002'");

    MeasuredRecord unmeasured = console_record("00000001", "9049", "0095", 15000, 150, 8000);
    unmeasured.Measured = 0;
    EXPECT_EQ(store(501, 1, 1, unmeasured), StoreOutcome::NotProcessed);
    EXPECT_EQ(store(501, 1, 2, console_record("00000002", "9049", "0095", 15000, 150, 8000)), StoreOutcome::Processed);
    EXPECT_EQ(store(501, 1, 3, console_record("00000003", "9049", "0095", 15000, 150, 8000)), StoreOutcome::Processed);
    // Beyond the type's table: the volume -1 keeps mass, copies and error off.
    EXPECT_EQ(store(501, 1, 4, console_record("00000004", "9049", "0095", 33000, 150, 8000)), StoreOutcome::Processed);

    EXPECT_EQ(text(car(501, "00000001"), "PRIZN_TC") + text(car(501, "00000001"), "HF"), "10");
    EXPECT_EQ(text(car(501, "00000002"), "PRIZN_TC") + " " + text(car(501, "00000002"), "HF"), "2 1111");
    EXPECT_EQ(text(car(502, "00000003"), "PRIZN_TC") + text(car(502, "00000003"), "HF"), "10");
    const QSqlRecord beyond = car(501, "00000004");
    EXPECT_EQ(text(beyond, "PRIZN_TC") + " " + text(beyond, "V") + " " + text(beyond, "M") + " " + text(beyond, "V1") + " "
                  + text(beyond, "POG_PROC") + " " + text(beyond, "PRIZ_P"),
              "2 -1 0 0 0 0");
    EXPECT_EQ(raw_rows().size(), 4) << "every record keeps its raw row";
}

// The console's clock is judged by its ranges; a clock gone wrong leaves the
// reading's date in TTN_TIME_P and the computer's in TTN_TC, and the flag.
TEST_F(StoreRecord, AnInvalidConsoleClockFallsBackAndRaisesTheFlag)
{
    add_task(503, 1);
    struct Case {
        const char *number;
        int dd, mm, yy, hh, nn;
        bool valid;
    };
    const Case cases[] = {
        {"00000001", 1, 1, 1, 0, 0, true},    {"00000002", 31, 12, 99, 23, 59, true}, {"00000003", 0, 3, 24, 10, 25, false},
        {"00000004", 14, 3, 24, 24, 0, false}, {"00000005", 14, 13, 24, 10, 25, false}, {"00000006", 14, 3, 0, 10, 25, false},
        {"00000007", 14, 3, 24, 10, 60, false}, {"00000008", 32, 3, 24, 10, 25, false}, {"00000009", 31, 2, 24, 10, 25, false},
        {"00000010", 14, 3, 24, 255, 25, false},
    };
    int k = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.number);
        add_car(503, c.number, "869");
        MeasuredRecord r = console_record(c.number, "869", "0095", 15000, 150, 8000);
        r.DD = quint8(c.dd), r.MM = quint8(c.mm), r.YY = quint8(c.yy), r.HH = quint8(c.hh), r.NN = quint8(c.nn);
        settings.date_error_flag = 0;
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        store(503, 1, ++k, r);
        const QDateTime after = QDateTime::currentDateTime().addSecs(1);
        EXPECT_EQ(settings.date_error_flag, c.valid ? 0 : 1);
        const QSqlRecord row = car(503, c.number);
        const QSqlRecord raw = raw_rows().last();
        if (c.valid) {
            const QDate date(2000 + c.yy, c.mm, c.dd);
            const QString time = QString::asprintf("%02d:%02d", c.hh, c.nn);
            EXPECT_EQ(row.value("DATEZ").toDate(), date);
            EXPECT_EQ(text(row, "TIMEZ"), time);
            EXPECT_EQ(raw.value("DATEZ").toDate(), date);
            EXPECT_EQ(text(raw, "TIMEZ"), time);
        } else {
            const QDateTime stored(row.value("DATEZ").toDate(),
                                   QTime::fromString(text(row, "TIMEZ"), "hh:mm:ss"));
            EXPECT_TRUE(stored >= before && stored <= after) << text(row, "TIMEZ").toStdString();
            EXPECT_EQ(raw.value("DATEZ").toDate(), reading_date);
            EXPECT_EQ(text(raw, "TIMEZ"), reading_time);
        }
        // The bytes as the console sent them, taken as signed.
        EXPECT_EQ(text(raw, "HH"), QString::number(qint8(quint8(c.hh))));
        EXPECT_EQ(text(row, "DD") + "." + text(row, "MM") + "." + text(row, "YYYY"),
                  QString("%1.%2.%3").arg(c.dd).arg(c.mm).arg(c.yy));
    }
}

// A console without a density meter: the density is not looked at, P is 0,
// PRIZ_P 1, and the mass waits for the laboratory's density.
TEST_F(StoreRecord, WithoutADensityMeterTheDensityIsNotExamined)
{
    state.link.dipstick.version = 1;
    add_task(504, 1);
    add_car(504, "00000001", "9049");
    EXPECT_EQ(store(504, 1, 1, console_record("00000001", "9049", "0095", 15000, 150, 1234)), StoreOutcome::Processed);
    const QSqlRecord row = car(504, "00000001");
    EXPECT_EQ(text(row, "P") + " " + text(row, "PRIZ_P") + " " + text(row, "M") + " " + text(row, "POG_PROC") + " "
                  + text(row, "POG_M"),
              "0 1 0 0 0");
    EXPECT_NEAR(num(row, "V"), reading_volume(shells.at("9049"), 15000, 15), 0.051);
    EXPECT_DOUBLE_EQ(num(row, "V1"), num(row, "V"));
    const QSqlRecord raw = raw_rows().first();
    EXPECT_EQ(text(raw, "P") + "|" + text(raw, "ERRORS"), "0|");
    EXPECT_FALSE(QFile::exists(home.data("Prot.txt")));
}

// An operator task: the console lists the cars the operator measured; a car
// the task lacks is added, a doubled car is stored once.
TEST_F(StoreRecord, AnOperatorTaskAddsTheCarsItLacksAndStoresADoubledCarOnce)
{
    add_task(600, 2);
    add_car(600, "00000010", "869");
    struct Case {
        const char *what;
        const char *number, *type;
        bool measured;
        int hf;
        QString after; // PRIZN_TC NUMTIP_TC HF
    };
    const Case cases[] = {
        {"a listed car in state 1", "00000010", "869 ", true, 21000, "2 2 2100"},
        {"the same car again: already stored", "00000010", "869 ", true, 22000, "2 2 2100"},
        {"a car the task lacks, type padded with a blank", "00000011", "869 ", true, 25000, "2 2 2500"},
        {"a car the task lacks, not measured", "00000012", "1500", false, 0, "1 3 0"},
        {"the unmeasured car measured on a second line", "00000012", "1500", true, 18000, "2 3 1800"},
        {"a type that TIPTC lacks: no volume", "00000013", "77", true, 18000, "2 0 1800"},
    };
    int k = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MeasuredRecord r = console_record(c.number, c.type, "0050", c.hf, -55, 8300);
        r.Measured = c.measured ? 1 : 0;
        EXPECT_EQ(store(600, 2, ++k, r), StoreOutcome::Processed);
        const QSqlRecord row = car(600, c.number);
        EXPECT_EQ(text(row, "PRIZN_TC") + " " + text(row, "NUMTIP_TC") + " " + text(row, "HF"), c.after);
    }

    const QSqlRecord added = car(600, "00000011");
    const double v = reading_volume(shells.at("869"), 25000, -5.5);
    EXPECT_NEAR(num(added, "V"), v, 0.051);
    EXPECT_NEAR(num(added, "M"), std::round(830.0 * num(added, "V")) / 1000, 0.0011);
    EXPECT_NEAR(num(added, "POG_PROC"),
                mass_error_percent(v, reading_volume(shells.at("869"), 24990, -5.5), 830.0), 0.0051);
    EXPECT_NEAR(num(added, "POG_M"), num(added, "POG_PROC") * num(added, "M1") / 100, 0.0011);
    // The columns the console knows nothing of, as the insert sets them.
    QStringList rest;
    for (const char *column : {"KODNP", "TIP_TC", "T", "P", "VW", "V1", "M1", "NUM_PK", "H_NAK", "T_NAK", "P_NAK",
                               "M_NAK", "PLOMBA", "PRIZ_HW", "PRIZ_P", "P_20", "KODSEND", "N_NAKLAD", "NUMZ", "TIMEZ"})
        rest << text(added, column);
    EXPECT_EQ(rest.join('|'), QString("2|869|-5.5|830|0|%1|%2|0|0|0|0|0||1|0|0|-1||<null>|10:25")
                                  .arg(text(added, "V"), text(added, "M")));
    EXPECT_EQ(added.value("DATE1").toDate(), QDate::currentDate());
    EXPECT_EQ(added.value("DATEZ").toDate(), QDate(2024, 3, 14));
    EXPECT_EQ(text(added, "TIME1").size(), 8);

    // Unmeasured and without a type: no volume, so neither mass nor error.
    const QSqlRecord no_type = car(600, "00000013");
    EXPECT_EQ(text(no_type, "V") + " " + text(no_type, "NUMTIP_TC"), "0 0");
    EXPECT_EQ(raw_rows().size(), 6);
    EXPECT_EQ(db.scalar("select count(*) from TTN_TC where NUMTTN=600").toInt(), 4);
}

// The product is looked up by its code: a standard task finds even a hidden
// product, an operator task only a live one and otherwise asks the operator.
TEST_F(StoreRecord, TheProductIsFoundByItsCodeOrAskedFor)
{
    add_task(700, 1);
    add_task(701, 2);
    struct Case {
        const char *what;
        int task, kind;
        const char *code;
        QString asked;   // the code the window was shown, empty when not asked
        int kodnp;
    };
    const Case cases[] = {
        {"digits of \" 95 \" padded", 700, 1, " 95 ", "", 1},
        {"four blanks, standard: the placeholder", 700, 1, "    ", "", -1},
        {"four blanks, operator: asked", 701, 2, "    ", "    ", 7},
        {"a hidden product, standard", 700, 1, "0030", "", 3},
        {"a hidden product, operator: asked", 701, 2, "0030", "0030", 7},
        {"an unknown code", 701, 2, "4411", "4411", -1},
        {"a live product, operator", 701, 2, "50\0\0", "", 2},
    };
    int k = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QStringList shown;
        const MeasuredRecord r = console_record("00000001", "9049", c.code, 15000, 150, 8000);
        store_record({++k, c.task, c.kind, 9, reading_date, reading_time}, r, [&](const QString &code) {
            shown << code;
            return code == "4411" ? QStringLiteral("-1") : QStringLiteral("7");
        });
        EXPECT_EQ(shown, c.asked.isEmpty() ? QStringList() : QStringList{c.asked});
        EXPECT_EQ(raw_rows().last().value("KODNP").toInt(), c.kodnp);
    }
}

// A record is stored whole or not at all: a table that cannot answer for the
// car's height rolls back the raw row too, so the reading can take the same
// record again once the table is mended. A product the operator added stays.
TEST_F(StoreRecord, ACalibrationFailureLeavesNothingOfTheRecordButTheNewProduct)
{
    add_task(800, 2);
    add_car(800, "00000001", "9049");
    const QSqlRecord row_151 = db.select("select * from GTAB where URO=151").value(0);
    db.exec("delete from GTAB where URO=151");
    const QStringList before = dump_cars();
    MeasuredRecord r = console_record("00000001", "9049", "4411", 15050, 150, 6000); // density in error too
    r.DD = 0;
    auto ask = [this](const QString &code) {
        db.exec("insert into NP(KODNP,NAMENP,CODENP,DEL) values(9,'Новый',:C,0)", {{"C", code}});
        return QStringLiteral("9");
    };
    try {
        store_record({1, 800, 2, 1, reading_date, reading_time}, r, ask);
        ADD_FAILURE() << "no error";
    } catch (const CalibrationError &e) {
        EXPECT_EQ(calibration_problem_message("00000001", "9049", e),
                  "Цистерна 00000001, тип 9049: В градуировочной таблице GTAB нет строки URO=151.");
    }
    EXPECT_TRUE(raw_rows().isEmpty());
    EXPECT_EQ(dump_cars(), before);
    EXPECT_EQ(settings.date_error_flag, 0);
    EXPECT_FALSE(QFile::exists(home.data("Prot.txt")));
    EXPECT_EQ(db.scalar("select NAMENP from NP where KODNP=9").toString(), "Новый");

    // Mended, the same record goes in once, with the product now known.
    db.exec("insert into GTAB(URO,T1,T2,T3) values(151,:A,:B,:C)",
            {{"A", row_151.value("T1")}, {"B", row_151.value("T2")}, {"C", row_151.value("T3")}});
    EXPECT_EQ(store(800, 2, 1, r), StoreOutcome::Processed);
    EXPECT_EQ(raw_rows().size(), 1);
    EXPECT_EQ(raw_rows().first().value("KODNP").toInt(), 9);
    EXPECT_EQ(text(car(800, "00000001"), "PRIZN_TC"), "2");
    EXPECT_EQ(settings.date_error_flag, 1);
}

// A site's procedure answering NULL: the car is not stored as read with a
// volume of 0; the record leaves nothing, so the reading can take it again.
TEST_F(StoreRecord, AProcedureAnsweringNullStoresNothingOfTheRecord)
{
    add_task(810, 1);
    add_car(810, "00000001", "9049");
    const QStringList before = dump_cars();
    db.close();
    apply_fixture(home.gdb, "null_procedures.sql");
    db.open(home.gdb, {});
    try {
        store(810, 1, 1, console_record("00000001", "9049", "0095", 15050, 150, 8000));
        ADD_FAILURE() << "no error";
    } catch (const CalibrationError &e) {
        EXPECT_TRUE(calibration_problem_message("00000001", "9049", e)
                        .startsWith("Цистерна 00000001, тип 9049: Запрос не вернул значения V20: select * from R_V20("))
            << e.text().toStdString();
    }
    EXPECT_TRUE(raw_rows().isEmpty());
    EXPECT_EQ(dump_cars(), before);
}

// The statements of one record, in order, with their values written in: the
// texts as the depot's database has always seen them, the console's values
// in bound places only.
TEST_F(StoreRecord, TheStatementsOfOneRecordInOrder)
{
    add_task(900, 1);
    add_car(900, "0000'001", "9049");
    QStringList trace;
    store_record({1, 900, 1, 99, reading_date, reading_time}, console_record("0000'001", "9049", "0095", 15050, 150, 8000),
                 {}, &trace);
    ASSERT_EQ(trace.size(), 19) << trace.join('\n').toStdString();
    EXPECT_EQ(trace[0], "select * from NP where CODENP='0095'");
    EXPECT_EQ(trace[1], "insert into TTN_TIME_P(NUM_Z,KODNP,NUM_TC,TIP_TC,KOL_TC,DATE1,TIME1,DD,MM,YYYY,HH,NN,HF,HW,T,P,"
                        "NUMTTN,ERRORS,DATEZ, TIMEZ) values(1,1,'0000''001','9049',99,'2024-03-05','09:40',14,3,24,10,25,"
                        "'1505.0','0.0','15.0','800.0',900,'','2024-03-14', '10:25')");
    EXPECT_EQ(trace[2], "select * from  TTN,TTN_TC where TTN.NUMTTN=TTN_TC.NUMTTN  and TTN_TC.NUMTTN=900 and "
                        "NUM_TC='0000''001'  and PRIZN_TC=1 and TTN.TIP_BD=1");
    const QStringList volume{"select * from GTAB where URO=0", "select * from GTAB where URO = 150",
                             "select * from GTAB where URO = 151", "select * from R_V20(", "select * from R_V("};
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(trace[3 + i].startsWith(volume[i % 5])) << trace[3 + i].toStdString();
    EXPECT_TRUE(trace[6].endsWith(",1505,1500)")) << trace[6].toStdString();
    EXPECT_TRUE(trace[11].endsWith(",1504,1500)")) << trace[11].toStdString();
    EXPECT_TRUE(trace[13].startsWith("select * from  R_POGR(")) << trace[13].toStdString();
    EXPECT_TRUE(trace[13].endsWith(",15.0,800.0,1505)")) << trace[13].toStdString();
    EXPECT_TRUE(trace[14].startsWith("update TTN_TC set DATE1='" + QDate::currentDate().toString("yyyy-MM-dd") + "',TIME1='"));
    EXPECT_TRUE(trace[14].endsWith(",PRIZN_TC =2,VW=0,POG_PROC='" + text(car(900, "0000'001"), "POG_PROC")
                                   + "',PRIZ_HW=1,PRIZ_P=0, DATEZ='2024-03-14', TIMEZ='10:25'  where TTN_TC.NUMTTN=900 and "
                                     "NUM_TC='0000''001'  and PRIZN_TC=1 "))
        << trace[14].toStdString();
    EXPECT_EQ(trace.mid(15), QStringList({
                                 "update TTN_TC set V=V-VW where  NUMTTN=900 and NUM_TC='0000''001' and V>-1",
                                 "update TTN_TC set M=P*V/1000 where  NUMTTN=900 and NUM_TC='0000''001' and V>-1",
                                 "update TTN_TC set V1=V,M1=M where  NUMTTN=900 and NUM_TC='0000''001' and V>-1",
                                 "update TTN_TC set POG_M=POG_PROC*M1/100 where  NUMTTN=900 and NUM_TC='0000''001' and V>-1",
                             }));
}
