// Mass, its copies and its error as the reading and the correction leave them on TTN_TC rows.
#include "database.h"
#include "dbtestsupport.h"
#include "mass.h"

#include <gtest/gtest.h>

using namespace zire;
using namespace zire::measure;
using namespace zire::test;

namespace {

class Mass : public ::testing::Test {
protected:
    DbHome home;
    Database &db = Database::current();

    void add_car(qint64 task, const QString &number, const QString &v, const QString &vw, const QString &p,
                 const QString &pog)
    {
        db.exec("insert into TTN_TC(NUMTTN,NUM_TC,V,VW,P,POG_PROC) values(" + QString::number(task) + ",:N," + v + ","
                    + vw + "," + p + "," + pog + ")",
                {{"N", number}});
    }
    // "V M V1 M1 POG_M" of a car, empty texts for NULL.
    QString columns_of(qint64 task, const QString &number)
    {
        const Rows rows = db.select("select V,M,V1,M1,POG_M from TTN_TC where NUMTTN=" + QString::number(task)
                                        + " and NUM_TC=:N",
                                    {{"N", number}});
        if (rows.size() != 1)
            return "rows: " + QString::number(rows.size());
        QStringList texts;
        for (int i = 0; i < 5; ++i)
            texts << (rows[0].isNull(i) ? QString("-") : QString::number(rows[0].value(i).toDouble(), 'f', 3));
        return texts.join(' ');
    }
};

} // namespace

TEST_F(Mass, TheReadingDerivesMassOnlyFromAValidDensityAndLeavesACarBeyondItsTableAlone)
{
    add_car(77, "00000001", "50000.0", "120.0", "835.5", "0.46");
    add_car(77, "00000002", "50000.0", "0", "0", "0");
    add_car(77, "00000003", "-1", "0", "835.5", "0");
    add_car(77, "12'4", "40000.0", "0", "750.0", "0.5");
    add_car(78, "00000001", "10.0", "0", "800.0", "0.5"); // another task's car of the same number

    struct Case {
        const char *what;
        QString number;
        bool density_valid;
        QString after;
    };
    const Case cases[] = {
        {"water off, then mass, copies and the error of the mass", "00000001", true,
         "49880.000 41674.740 49880.000 41674.740 191.704"},
        {"no density: the copies only, no mass", "00000002", false, "50000.000 - 50000.000 - -"},
        {"a height beyond the table: untouched", "00000003", true, "-1.000 - - - -"},
        {"a number with a quote is bound, not pasted", "12'4", true, "40000.000 30000.000 40000.000 30000.000 150.000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        complete_read_car(db, {77, c.number}, c.density_valid);
        EXPECT_EQ(columns_of(77, c.number), c.after);
    }
    EXPECT_EQ(columns_of(78, "00000001"), "10.000 - - - -");
}

TEST_F(Mass, TheCorrectionComputesMassFromTheDensityItSet)
{
    add_car(90, "00000009", "60000.0", "0", "0", "0");
    db.exec("update TTN_TC set P=812.4, POG_PROC=0.47 where NUMTTN=90");
    const CarRow car{90, "00000009"};
    compute_mass(db, Stage::Correction, car);
    EXPECT_EQ(columns_of(90, car.number), "60000.000 48744.000 - - -");
    copy_volume_and_mass(db, Stage::Correction, car);
    compute_mass_error(db, Stage::Correction, car);
    EXPECT_EQ(columns_of(90, car.number), "60000.000 48744.000 60000.000 48744.000 229.097");
}
