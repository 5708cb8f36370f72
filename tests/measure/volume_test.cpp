// Volume and error of a tank car on the supplied database, against volumes worked out from the shells of db/tankcars.txt.
#include "database.h"
#include "dbtestsupport.h"
#include "fixtures.h"
#include "tank_shells.h"
#include "testsupport.h"
#include "volume.h"

#include <QFile>
#include <QTextStream>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>

using namespace zire;
using namespace zire::measure;
using namespace zire::test;

namespace {

// The steel shell widens by 2 · 12.5e-6 per degree above 20 C.
double at_temperature(double v20, double t) { return tenth(v20 * (1 + 2 * 12.5e-6 * (t - 20))); }

class Volume : public ::testing::Test {
protected:
    DbHome home;
    Database &db = Database::current();
    std::map<QString, Shell> shells = shells_of_tankcars_txt();
};

} // namespace

TEST_F(Volume, EveryEdgeOfTheCalculationAgainstTheShells)
{
    ASSERT_EQ(shells.size(), 3u);
    const QString top_sql = "select * from GTAB where URO=0";
    const QString row_sql = "select * from GTAB where URO = ";
    struct Case {
        const char *what;
        QString type;
        int height;            // tenths of a millimetre
        QString temperature;
        int lower_cm;          // -1: beyond the top; the row read, or the lower row of the interpolation
        int mm;                // 0: a whole centimetre, no interpolation
    };
    const Case cases[] = {
        {"a whole centimetre: one row, its value to R_V as it is", "1500", 23400, "12.5", 234, 0},
        {"between rows", "1500", 23456, "12.5", 234, 2346},
        {"half a millimetre rounds up", "1500", 23405, "12.5", 234, 2341},
        {"under half a millimetre rounds down", "1500", 23404, "12.5", 234, 2340},
        {"beyond the top: only the top is read", "869", 30100, "12.5", -1, 0},
        {"in the top centimetre: the row above the top", "869", 30050, "12.5", 300, 3005},
        {"the top itself", "9049", 32000, "20", 320, 0},
        {"under a centimetre the lower row is the header: an empty car holds 0", "9049", 5, "20", 0, 1},
        {"a cold car shrinks", "9049", 15000, "-20.0", 150, 0},
        {"a warm car widens", "869", 12345, "35.5", 123, 1235},
        {"the correction passes tenths of a degree as they are", "9049", 15000, "125", 150, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Shell &s = shells.at(c.type);
        QStringList statements;
        const QString v = volume_from_level(db, c.height, s.column, c.temperature, &statements);
        if (c.lower_cm < 0) {
            EXPECT_EQ(v, "-1");
            EXPECT_EQ(statements, QStringList{top_sql});
            continue;
        }
        const double t = c.temperature.toDouble();
        const long a = c.lower_cm == 0 ? 0 : gtab_litres(s, c.lower_cm);
        double want = 0;
        if (c.mm == 0) {
            EXPECT_EQ(statements, (QStringList{top_sql, row_sql + QString::number(c.lower_cm),
                                               QString("select * from R_V(%1,%2)").arg(a).arg(c.temperature)}));
            want = at_temperature(a, t);
        } else {
            const long b = gtab_litres(s, c.lower_cm + 1);
            const long header = std::lround(std::ceil(s.diameter / 10));
            ASSERT_EQ(statements.size(), 5) << statements.join('\n').toStdString();
            EXPECT_EQ(statements[1], row_sql + QString::number(c.lower_cm));
            EXPECT_EQ(statements[2], row_sql + QString::number(c.lower_cm + 1));
            EXPECT_EQ(statements[3], QString("select * from R_V20(%1,%2,%3,%4)")
                                         .arg(b).arg(c.lower_cm == 0 ? header : a).arg(c.mm).arg(c.lower_cm * 10));
            EXPECT_TRUE(statements[4].startsWith("select * from R_V(")) << statements[4].toStdString();
            EXPECT_TRUE(statements[4].endsWith("," + c.temperature + ")")) << statements[4].toStdString();
            want = at_temperature(tenth(a + (b - a) * (c.mm - c.lower_cm * 10) / 10.0), t);
        }
        EXPECT_NEAR(v.toDouble(), want, 0.051) << v.toStdString();
        // A plain decimal number: the reading writes it into its statements.
        EXPECT_TRUE(is_number_text(v)) << v.toStdString();
    }
}

TEST_F(Volume, TheReadingSkipsTheQueriesThatItsGuardsRuleOut)
{
    QStringList statements;
    CarVolumes v = volumes_at_reading(db, 23456, 0, "12.5", &statements);
    EXPECT_EQ(v.volume, "0");
    EXPECT_EQ(v.volume_1mm_lower, "0");
    EXPECT_TRUE(statements.isEmpty()) << "no type, no query";

    v = volumes_at_reading(db, 0, 1, "12.5", &statements);
    EXPECT_EQ(v.volume, "0") << "no height, no volume";
    // The volume 1 mm lower is still asked for (the guards spare only HF = 10):
    // at -1 mm under the header row, R_V20 answers a tenth of the first row, negative.
    ASSERT_EQ(statements.size(), 5);
    EXPECT_EQ(statements[3], QString("select * from R_V20(%1,320,-1,0)").arg(gtab_litres(shells.at("9049"), 1)));
    EXPECT_NEAR(v.volume_1mm_lower.toDouble(), -tenth(gtab_litres(shells.at("9049"), 1) * 0.1), 0.051);

    statements.clear();
    v = volumes_at_reading(db, 10, 1, "12.5", &statements);
    EXPECT_EQ(v.volume_1mm_lower, "0");
    EXPECT_EQ(statements.size(), 5) << "only the volume at 1 mm is computed";
    EXPECT_NEAR(v.volume.toDouble(), tenth(gtab_litres(shells.at("9049"), 1) * 0.1), 0.051);

    // The correction has no guards: at 1 mm it also reads the height 0 row.
    statements.clear();
    v = volumes_at_correction(db, 10, 1, "125", &statements);
    EXPECT_EQ(statements.size(), 8);
    EXPECT_NE(v.volume_1mm_lower, "0");

    // Between rows the volume 1 mm lower is the same interpolation a millimetre down.
    v = volumes_at_reading(db, 23456, 3, "12.5");
    const Shell &s = shells.at("1500");
    const double per_mm = (gtab_litres(s, 235) - gtab_litres(s, 234)) / 10.0;
    EXPECT_NEAR(v.volume.toDouble() - v.volume_1mm_lower.toDouble(), per_mm * (1 + 2 * 12.5e-6 * -7.5), 0.11);
}

TEST_F(Volume, TheErrorComesFromRPogrUnlessAVolumeLiesBeyondTheTable)
{
    QStringList statements;
    const CarVolumes v = volumes_at_reading(db, 23456, 3, "12.5");
    const QString res = measurement_error(db, v, "12.5", "835.5", 23456, &statements);
    EXPECT_EQ(statements, QStringList{"select * from  R_POGR(" + v.volume + "," + v.volume_1mm_lower + ",12.5,835.5,2345)"});
    // The supplied R_POGR: 1.1 times the calibration error 0.4 % and a little more.
    EXPECT_GT(res.toDouble(), 0.44);
    EXPECT_LT(res.toDouble(), 0.65);

    statements.clear();
    EXPECT_EQ(measurement_error(db, {"-1", "85600.0"}, "12.5", "835.5", 32150, &statements), "0");
    EXPECT_EQ(measurement_error(db, {"85600.0", "-1"}, "12.5", "835.5", 32150, &statements), "0");
    EXPECT_TRUE(statements.isEmpty());
}

// Texts that are not plain numbers never reach a statement: a decimal comma
// from a desktop's settings, a stray letter.
TEST_F(Volume, ATextThatIsNotANumberIsRefusedBeforeAnyQuery)
{
    QStringList statements;
    EXPECT_THROW(volume_from_level(db, 23456, 3, "12,5", &statements), NumberTextError);
    EXPECT_THROW(volume_from_level(db, 23456, 3, "12.5);delete from TTN_TC", &statements), NumberTextError);
    EXPECT_THROW(measurement_error(db, {"100.0", "99.0"}, "12.5", "8a", 23456, &statements), NumberTextError);
    EXPECT_TRUE(statements.isEmpty());
    try {
        volume_from_level(db, 23456, 3, "12,5");
    } catch (const NumberTextError &e) {
        EXPECT_EQ(e.text(), "Значение \"12,5\" (температура) не число.");
    }
}

// A table mended by hand: a row gone, a text column with a fraction and a gap.
TEST(VolumeOfAMendedTable, ARowOrValueTheTableLacksEndsTheCalculationNamingIt)
{
    TempHome home;
    const QString gdb = install_database(home);
    apply_fixture(gdb, "mended_gtab.sql");
    Database &db = Database::current();
    db.open(gdb, {});
    using F = CalibrationError::Fault;
    struct Case {
        const char *what;
        int height, column;
        F fault;
        int uro;
        QString message;
    };
    const Case cases[] = {
        {"the row of a whole centimetre is gone", 15000, 1, F::MissingRow, 150,
         "В градуировочной таблице GTAB нет строки URO=150."},
        {"the upper row of an interpolation is gone", 14950, 2, F::MissingRow, 150, ""},
        {"a fraction in a whole centimetre's row", 12000, 4, F::NotInteger, 120,
         "В градуировочной таблице GTAB в строке URO=120, столбце 4 не целое число: \"120000.5\"."},
        {"a fraction in the lower row of an interpolation", 12050, 4, F::NotInteger, 120, ""},
        {"an empty value", 12150, 4, F::MissingValue, 121,
         "В градуировочной таблице GTAB нет значения в строке URO=121, столбце 4."},
        {"a type without a column", 12000, 5, F::MissingColumn, 0,
         "В градуировочной таблице GTAB нет столбца 5 (строка URO=0)."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        try {
            volume_from_level(db, c.height, c.column, "12.5");
            ADD_FAILURE() << "no error";
        } catch (const CalibrationError &e) {
            EXPECT_EQ(e.fault(), c.fault);
            EXPECT_EQ(e.uro(), c.uro);
            if (!c.message.isEmpty()) {
                EXPECT_EQ(e.text(), c.message);
            }
        }
    }
    // The rows around the gap still answer, and a round figure stays a plain number.
    EXPECT_NE(volume_from_level(db, 14900, 1, "12.5"), "-1");
    EXPECT_EQ(volume_from_level(db, 10000, 4, "20"), "100000");
    EXPECT_EQ(volume_from_level(db, 9995, 4, "20"), "100000");
    // The reading names the car and its type.
    try {
        volume_from_level(db, 15000, 1, "12.5");
    } catch (const CalibrationError &e) {
        EXPECT_EQ(calibration_problem_message("50123456", "9049", e),
                  "Цистерна 50123456, тип 9049: В градуировочной таблице GTAB нет строки URO=150.");
        // A DbError too: every window's database message shows it.
        const DbError &as_db_error = e;
        EXPECT_EQ(db_problem_message(as_db_error.text()), "Проблемы обращения к БД Zire.gdb! \n" + e.text());
    }
    db.close();
}

// A site's procedures answering NULL instead of a figure: the driver would
// hand it over as 0, and a car would be stored empty or without its error.
TEST(VolumeOfNullProcedures, ANullFromAProcedureIsACalibrationErrorNeverZero)
{
    TempHome home;
    const QString gdb = install_database(home);
    apply_fixture(gdb, "null_procedures.sql");
    Database &db = Database::current();
    db.open(gdb, {});
    const auto gtab = [&](int uro) { return db.select("select * from GTAB where URO = " + QString::number(uro)).value(0).value(3).toString().trimmed(); };
    struct Case {
        const char *what;
        std::function<QString()> run;
        QString column, message;
    };
    const Case cases[] = {
        {"R_V at a whole centimetre", [&] { return volume_from_level(db, 23400, 3, "12.5"); }, "V",
         "Запрос не вернул значения V: select * from R_V(" + gtab(234) + ",12.5)"},
        {"R_V20 between two rows", [&] { return volume_from_level(db, 23456, 3, "12.5"); }, "V20",
         "Запрос не вернул значения V20: select * from R_V20(" + gtab(235) + "," + gtab(234) + ",2346,2340)"},
        {"R_V at reading", [&] { return volumes_at_reading(db, 23400, 3, "12.5").volume; }, "V", ""},
        {"R_POGR", [&] { return measurement_error(db, {"45310.2", "45290.7"}, "12.5", "835.5", 23456); }, "RES",
         "Запрос не вернул значения RES: select * from  R_POGR(45310.2,45290.7,12.5,835.5,2345)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        try {
            const QString figure = c.run();
            ADD_FAILURE() << "no error, the figure " << figure.toStdString();
        } catch (const CalibrationError &e) {
            EXPECT_EQ(e.fault(), CalibrationError::Fault::NoFigure);
            EXPECT_EQ(e.value(), c.column);
            if (!c.message.isEmpty()) {
                EXPECT_EQ(e.text(), c.message);
            }
        }
    }
    // Beyond the table no procedure is asked: "-1" and no error, as before.
    EXPECT_EQ(volume_from_level(db, 99900, 3, "12.5"), "-1");
    EXPECT_EQ(measurement_error(db, {"-1", "45290.7"}, "12.5", "835.5", 23456), "0");
    db.close();
}
