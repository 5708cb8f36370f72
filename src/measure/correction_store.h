// Statements of the correction of received data: the completed tasks and
// their tank cars, and the saving of a car's supplier, waybill and density.
// Each runs in its own short transaction, the density steps of a car in
// one; every call throws DbError.
#pragma once
#include "database.h"
#include "mass.h"
#include "volume.h"

#include <QString>
#include <optional>

namespace zire::measure {

// Suppliers to pick from, by name.
Rows correction_suppliers();
// Tasks in state 3, by number.
Rows completed_tasks();
// The tank cars of a task with their product and supplier, by number; a
// filter matches any part of the number, whatever the case, "%", "_" and
// "/" literally.
Rows task_cars(qint64 task, const QString &filter);
// PRIZ_P and PRIZ_HW of a car (with HW and P in tenths).
std::optional<QSqlRecord> car_flags(const CarRow &car);

// Each in one transaction with its journal event (CORRECTION, the value
// before and after), written only when the value changes.
void set_car_supplier(const CarRow &car, qint64 supplier);
void set_car_waybill(const CarRow &car, const QString &waybill);

// What the typed density refers to.
enum class DensityReference { At15, At20, AtMeasuredTemperature };

// What a density correction computed on the way.
struct DensityCorrection {
    CarVolumes volumes;  // at the measured height and temperature, as at reading
    QString error;       // RES of R_POGR; empty when a volume lies beyond the table
};

// Stores the typed density D (completed, "835.0") in P_20, the density at
// the measured temperature in P, then the mass, the error, the copies V1
// and M1 and the error of the mass. tenths is D in tenths of kg/m3, within
// 690.0..889.9. In one transaction with its journal event (CORRECTION: P,
// P_20, M, V1, M1, POG_PROC, POG_M before and after, the typed density and
// its reference): a failure leaves the car as it was and no event.
DensityCorrection correct_density(const CarRow &car, const QString &typed, qint64 tenths, DensityReference reference);
// The correction's statements alone, in the caller's transaction, without
// the event (the benchmark's measure of what the event costs).
DensityCorrection correct_density_steps(Statements &run, const CarRow &car, const QString &typed, qint64 tenths,
                                        DensityReference reference);

} // namespace zire::measure
