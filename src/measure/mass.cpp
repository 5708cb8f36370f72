// The statements that derive mass, its copies and its error on a tank car's TTN_TC row.
#include "mass.h"

namespace zire::measure {

namespace {

// The reading's and the correction's texts differ in their blanks and in the guard.
void run_on_car(Statements &run, Stage stage, const QString &set, const CarRow &car)
{
    if (stage == Stage::Reading) {
        run.exec(QStringLiteral("update TTN_TC set ") + set
                     + QStringLiteral(" where  NUMTTN=:NUMTTN and NUM_TC=:NUM_TC and V>-1"),
                 {{QStringLiteral("NUMTTN"), car.task}, {QStringLiteral("NUM_TC"), car.number}});
        return;
    }
    run.exec(QStringLiteral("update TTN_TC set ") + set + QStringLiteral("  where NUMTTN=") + QString::number(car.task)
                 + QStringLiteral(" and NUM_TC=:NUM_TC"),
             {{QStringLiteral("NUM_TC"), car.number}});
}

void run_on_car(Database &db, Stage stage, const QString &set, const CarRow &car)
{
    OwnTransactions run(db);
    run_on_car(run, stage, set, car);
}

} // namespace

void take_off_water_volume(Database &db, const CarRow &car)
{
    run_on_car(db, Stage::Reading, QStringLiteral("V=V-VW"), car);
}

void compute_mass(Database &db, Stage stage, const CarRow &car)
{
    run_on_car(db, stage, QStringLiteral("M=P*V/1000"), car);
}

void copy_volume_and_mass(Database &db, Stage stage, const CarRow &car)
{
    run_on_car(db, stage, QStringLiteral("V1=V,M1=M"), car);
}

void compute_mass_error(Database &db, Stage stage, const CarRow &car)
{
    run_on_car(db, stage, QStringLiteral("POG_M=POG_PROC*M1/100"), car);
}

void complete_read_car(Database &db, const CarRow &car, bool density_valid)
{
    OwnTransactions run(db);
    complete_read_car(run, car, density_valid);
}

void complete_read_car(Statements &run, const CarRow &car, bool density_valid)
{
    run_on_car(run, Stage::Reading, QStringLiteral("V=V-VW"), car);
    if (density_valid)
        run_on_car(run, Stage::Reading, QStringLiteral("M=P*V/1000"), car);
    run_on_car(run, Stage::Reading, QStringLiteral("V1=V,M1=M"), car);
    if (density_valid)
        run_on_car(run, Stage::Reading, QStringLiteral("POG_M=POG_PROC*M1/100"), car);
}

} // namespace zire::measure
