// The statements that derive mass, its copies and its error on a tank car's TTN_TC row.
#include "mass.h"

namespace zire::measure {

namespace {

// The reading's and the correction's texts differ in their blanks and in the guard.
void run_on_car(Database &db, Stage stage, const QString &set, const CarRow &car)
{
    const QString sql = stage == Stage::Reading
        ? QStringLiteral("update TTN_TC set ") + set + QStringLiteral(" where  NUMTTN=") + QString::number(car.task)
              + QStringLiteral(" and NUM_TC=:NUM_TC and V>-1")
        : QStringLiteral("update TTN_TC set ") + set + QStringLiteral("  where NUMTTN=") + QString::number(car.task)
              + QStringLiteral(" and NUM_TC=:NUM_TC");
    db.exec(sql, {{QStringLiteral("NUM_TC"), car.number}});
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
    take_off_water_volume(db, car);
    if (density_valid)
        compute_mass(db, Stage::Reading, car);
    copy_volume_and_mass(db, Stage::Reading, car);
    if (density_valid)
        compute_mass_error(db, Stage::Reading, car);
}

} // namespace zire::measure
