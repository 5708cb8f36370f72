// The calibration objects of the supplied database: GTAB, TIPTC and the procedures R_V20, R_V, R_POGR.
#include "database.h"
#include "dbtestsupport.h"
#include "fixtures.h"
#include "testsupport.h"

#include <QDir>
#include <QProcess>
#include <QSqlField>
#include <gtest/gtest.h>

using namespace zire;
using namespace zire::test;

namespace {

class Calibration : public ::testing::Test {
protected:
    Database &db = Database::current();
    DbHome home;

    // The one row a procedure answers, with its one column checked by name.
    double call(const QString &sql, const QString &column)
    {
        const Rows rows = db.select(sql);
        EXPECT_EQ(rows.size(), 1) << sql.toStdString();
        if (rows.size() != 1)
            return qQNaN();
        EXPECT_EQ(rows[0].count(), 1) << sql.toStdString();
        EXPECT_EQ(rows[0].fieldName(0), column) << sql.toStdString();
        return rows[0].value(column).toDouble();
    }
    // GTAB read as the program reads it: the value at the type's position in the row.
    long gtab(int uro, int num)
    {
        const Rows rows = db.select(QString("select * from GTAB where URO=%1").arg(uro));
        EXPECT_EQ(rows.size(), 1) << "URO=" << uro;
        return rows.isEmpty() ? -1 : rows[0].value(num).toString().toLong();
    }
};

} // namespace

// A full car gives its nominal volume within the 0.4 % calibration error R_POGR
// assumes, and the table rises with the level up to its top.
TEST_F(Calibration, EveryTypeHoldsItsNominalVolumeWhenFull)
{
    struct Type { QString name; int top_cm; double nominal_l; };
    const Type types[] = {{"9049", 320, 85600}, {"869", 300, 73100}, {"1500", 300, 140000}};
    for (const Type &t : types) {
        SCOPED_TRACE(t.name.toStdString());
        const int num = db.scalar("select NUM from TIPTC where NAME=:N", {{"N", t.name}}).toInt();
        ASSERT_GT(num, 0);
        EXPECT_EQ(gtab(0, num), t.top_cm);
        const long full = gtab(t.top_cm, num);
        EXPECT_NEAR(full, t.nominal_l, t.nominal_l * 0.004);
        EXPECT_EQ(gtab(t.top_cm + 1, num), full) << "the row above the top holds the full car";
        EXPECT_DOUBLE_EQ(call(QString("select * from R_V(%1,20)").arg(full), "V"), full);

        long previous = 0;
        const Rows rows = db.select("select * from GTAB where URO between 1 and " + QString::number(t.top_cm)
                                    + " order by URO");
        ASSERT_EQ(rows.size(), t.top_cm);
        for (const auto &row : rows) {
            const long v = row.value(num).toString().toLong();
            ASSERT_GT(v, previous) << "URO " << row.value(0).toInt();
            previous = v;
        }
        // A horizontal cylinder holds half its volume at half its height.
        EXPECT_NEAR(gtab(t.top_cm / 2, num), full / 2.0, 1.0);
    }
}

TEST_F(Calibration, ProceduresAnswerOneRowWithSoundFigures)
{
    struct Case { QString sql; QString column; double want; };
    const Case cases[] = {
        // Linear in millimetres between the rows of 319 and 320 cm.
        {"select * from R_V20(85561,85538,3195,3190)", "V20", 85549.5},
        {"select * from R_V20(85561,85538,3190,3190)", "V20", 85538.0},
        {"select * from R_V20(85561,85538,3200,3190)", "V20", 85561.0},
        // Under 1 cm the lower row is the header (it holds the top, 320): the car is empty at 0 mm.
        {"select * from R_V20(27,320,5,0)", "V20", 13.5},
        // The shell widens by 2 * 12.5e-6 per degree above 20 C.
        {"select * from R_V(10000,20)", "V", 10000.0},
        {"select * from R_V(10000,40)", "V", 10005.0},
        {"select * from R_V(85549.5,-20)", "V", 85464.0},
        // Half full 9049 car of petrol, 750 kg/m3 at 12.5 C: 1.1 * sqrt(0.4^2 + level 0.077^2
        // + density 0.067^2 + 2 * (1.20e-3 * 100 * 0.5)^2).
        {"select * from  R_POGR(42800,42767,12.5,750.0,1600)", "RES", 0.46},
        // The correction window passes temperature and density times ten.
        {"select * from  R_POGR(42800,42767,125,7500,1600)", "RES", 0.46},
        // Low in the car a millimetre is a larger share of the volume.
        {"select * from  R_POGR(1900,1870,12.5,840.0,200)", "RES", 1.79},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(call(c.sql, c.column), c.want, 0.051) << c.sql.toStdString();
}

TEST_F(Calibration, ErrorStaysWithinTheStandardsLimitOverAFullCar)
{
    // Indirect static measurement of under 120 t allows 0.65 %; from a third of
    // the height up every type stays inside it.
    for (int num = 1; num <= 3; ++num) {
        const int top = gtab(0, num);
        for (int cm = top / 3; cm <= top; cm += 10) {
            const long v = gtab(cm, num);
            const long below = gtab(cm - 1, num);
            const double lower = v - (v - below) / 10.0; // 1 mm lower
            const double res = call(QString("select * from  R_POGR(%1,%2,15.0,820.0,%3)").arg(v).arg(lower).arg(cm * 10), "RES");
            EXPECT_GE(res, 0.44) << num << " at " << cm;
            EXPECT_LE(res, 0.65) << num << " at " << cm;
        }
    }
}

TEST(CalibrationScript, TheGeneratorWritesTheSuppliedScriptFromItsTableOfTypes)
{
    QProcess gen;
    gen.start(build_dir() + "/zire-gtab", {source_dir() + "/db/tankcars.txt"});
    ASSERT_TRUE(gen.waitForFinished(30000));
    EXPECT_EQ(gen.exitCode(), 0) << gen.readAllStandardError().toStdString();
    EXPECT_EQ(gen.readAllStandardOutput(), read_file(source_dir() + "/db/sql/03_gtab.sql"));
}

TEST(CalibrationScript, TheGeneratorRefusesAShellThatMissesItsNominalVolume)
{
    TempHome home;
    const QString table = home.path() + "/types.txt";
    write_file(table, "# name D cylinder head nominal\nBAD 3000 9342 750 80000 volume does not fit\n");
    QProcess gen;
    gen.start(build_dir() + "/zire-gtab", {table});
    ASSERT_TRUE(gen.waitForFinished(30000));
    EXPECT_EQ(gen.exitCode(), 1);
    EXPECT_TRUE(gen.readAllStandardError().contains("type BAD misses its nominal volume"));
}

// A depot's own type may carry a Cyrillic name: four letters, as the console
// carries them, reach TIPTC as written; a fifth is refused.
TEST(CalibrationScript, ACyrillicTypeNameReachesTheDatabaseAsWritten)
{
    TempHome home;
    const QString sql = home.path() + "/sql";
    QDir().mkpath(sql);
    for (const QString name : {"01_schema.sql", "02_procedures.sql"})
        write_file(sql + "/" + name, read_file(source_dir() + "/db/sql/" + name));

    auto generate = [&](const QByteArray &line, QByteArray *script) {
        write_file(home.path() + "/types.txt", "# name D cylinder head nominal source\n" + line + "\n");
        QProcess gen;
        gen.start(build_dir() + "/zire-gtab", {home.path() + "/types.txt"});
        EXPECT_TRUE(gen.waitForFinished(30000));
        *script = gen.readAllStandardOutput();
        return gen.exitCode();
    };
    QByteArray script;
    EXPECT_EQ(generate("ЦСТКА 3000 9342 750 73100 five letters", &script), 1);
    ASSERT_EQ(generate("ЦСТК 3000 9342 750 73100 the depot's own drawing", &script), 0);
    write_file(sql + "/03_gtab.sql", script);

    const QString path = home.path() + "/Zire.gdb";
    const RunResult r = run_setup({"--database", path, "--sql-dir", sql});
    ASSERT_EQ(r.code, 0) << r.output.toStdString();
    Database &db = Database::current();
    db.open(path, {});
    EXPECT_EQ(db.scalar("select NAME || '|' || char_length(NAME) from TIPTC where NUM=1").toString(), "ЦСТК|4");
    db.close();
}
