// Statements of the correction of received data.
#include "correction_store.h"

#include "correction.h"
#include "journal.h"

#include <cmath>

namespace zire::measure {

namespace {

// A statement on one car: head ends in "NUMTTN=", the task's number (from
// the database) follows, and the car's number is bound.
QString on_car(const QString &head, const CarRow &car, const QString &tail = {})
{
    return head + QString::number(car.task) + QStringLiteral(" and NUM_TC=:NUM_TC") + tail;
}

QVariantMap car_key(const CarRow &car, QVariantMap more = {})
{
    more.insert(QStringLiteral("NUM_TC"), car.number);
    return more;
}

QSqlRecord car_row(Statements &run, const QString &sql, const CarRow &car)
{
    const Rows rows = run.select(sql, car_key(car));
    if (rows.isEmpty())
        throw DbError(QStringLiteral("Нет цистерны ") + car.number + QStringLiteral(" в задании ")
                      + QString::number(car.task) + QLatin1Char('.'));
    return rows.first();
}

// The density at the measured temperature, P, from the typed density.
void set_density_at_temperature(Statements &run, const CarRow &car, const QString &typed, qint64 tenths,
                                DensityReference reference)
{
    const double density = double(tenths) / 10.0;
    switch (reference) {
    case DensityReference::At15: {
        // The product group's constants need the density itself: worked out
        // here, and P holds it to the gram, as step by step before.
        const double t = car_row(run, on_car(QStringLiteral("select T from TTN_TC where NUMTTN="), car), car).value(0).toDouble();
        const double at_t = std::round(density_from_15(density, t) * 1000.0) / 1000.0;
        run.exec(on_car(QStringLiteral("update TTN_TC set P= :P  where NUMTTN="), car, QStringLiteral(" and P_20>0")),
                 car_key(car, {{QStringLiteral("P"), at_t}}));
        return;
    }
    case DensityReference::At20:
        run.exec(on_car(QStringLiteral("update TTN_TC set P= cast(:DENSITY as numeric(15,3))-((T-20)*")
                            + density_correction_per_degree(int(tenths / 100)) + QStringLiteral(")  where NUMTTN="),
                        car),
                 car_key(car, {{QStringLiteral("DENSITY"), typed}}));
        return;
    case DensityReference::AtMeasuredTemperature:
        run.exec(on_car(QStringLiteral("update TTN_TC set P= :DENSITY  where NUMTTN="), car),
                 car_key(car, {{QStringLiteral("DENSITY"), density}}));
        return;
    }
}

// The values a correction may change, as the journal shows them before and
// after. Read as doubles: the driver looks up the scale of each scaled
// numeric column in the system tables whenever it builds a record, which
// would cost the save more than the rest of its event.
const QString corrected_columns = QStringLiteral(
    "cast(P as double precision) as P,P_20,cast(M as double precision) as M,cast(V1 as double precision) as V1,"
    "cast(M1 as double precision) as M1,cast(POG_PROC as double precision) as POG_PROC,"
    "cast(POG_M as double precision) as POG_M");

QMap<QString, QString> car_values(Statements &run, const CarRow &car, const QString &columns)
{
    return journal_values(car_row(run, on_car(QStringLiteral("select ") + columns + QStringLiteral(" from TTN_TC where NUMTTN="), car), car));
}

JournalStatements journal_run(Statements &run)
{
    return {[&run](const QString &sql, const QVariantMap &params) { return run.select(sql, params); },
            [&run](const QString &sql, const QVariantMap &params) { return run.exec(sql, params); }};
}

JournalEvent car_event(const CarRow &car)
{
    JournalEvent e;
    e.kind = QStringLiteral("CORRECTION");
    e.object = QStringLiteral("CAR");
    e.numttn = car.task;
    e.num_tc = car.number;
    return e;
}

QString reference_text(DensityReference reference)
{
    switch (reference) {
    case DensityReference::At15:
        return QStringLiteral("15");
    case DensityReference::At20:
        return QStringLiteral("20");
    case DensityReference::AtMeasuredTemperature:
        break;
    }
    return QStringLiteral("T");
}

// One column of a car set to a value, with its event, in one transaction;
// a value that stays as it was writes no event.
void set_car_column(const CarRow &car, const QString &column, const QVariant &value)
{
    with_conflict_retry(db().connection(), [&](Work &w) {
        InTransaction run(w);
        const QString shown = column == QLatin1String("KODSEND")
            ? QStringLiteral("TTN_TC.KODSEND,(select NAMESEND from POSTAV where POSTAV.KODSEND=TTN_TC.KODSEND "
                             "rows 1) as NAMESEND")
            : column;
        JournalEvent e = car_event(car);
        e.before = car_values(run, car, shown);
        run.exec(on_car(QStringLiteral("update TTN_TC set %1=:%1  where NUMTTN=").arg(column), car),
                 car_key(car, {{column, value}}));
        e.after = car_values(run, car, shown);
        if (e.after != e.before)
            record_event(journal_run(run), e);
        return 0;
    });
}

} // namespace

Rows correction_suppliers() { return db().select(QStringLiteral("select * from POSTAV where DEL=0 order by NAMESEND")); }

Rows completed_tasks() { return db().select(QStringLiteral("select * from TTN where PRIZN =3 order by NUMTTN")); }

Rows task_cars(qint64 task, const QString &filter)
{
    if (filter.isEmpty())
        return db().select(QStringLiteral("select * from TTN_TC,NP,POSTAV  where  TTN_TC.KODNP=NP.KODNP and "
                                          "TTN_TC.KODSEND=POSTAV.KODSEND and NUMTTN=")
                           + QString::number(task) + QStringLiteral(" order by NUM_TC"));
    // Cast, or the pattern would be described with the column's nine
    // characters, too few for a filter with its escapes and "%".
    return db().select(QStringLiteral("select * from TTN_TC,NP,POSTAV  where  TTN_TC.KODNP=NP.KODNP and "
                                      "TTN_TC.KODSEND=POSTAV.KODSEND and  upper(NUM_TC COLLATE PXW_CYRL) like "
                                      "cast(:FILTER as varchar(100)) escape '/' and NUMTTN=")
                           + QString::number(task) + QStringLiteral(" order by NUM_TC"),
                       {{QStringLiteral("FILTER"), like_filter_parameter(filter)}});
}

std::optional<QSqlRecord> car_flags(const CarRow &car)
{
    return first_row(db().select(
        on_car(QStringLiteral("select (HW*10) as HW,(P*10) as P,PRIZ_HW,PRIZ_P from TTN_TC where NUMTTN="), car),
        car_key(car)));
}

void set_car_supplier(const CarRow &car, qint64 supplier)
{
    set_car_column(car, QStringLiteral("KODSEND"), supplier);
}

void set_car_waybill(const CarRow &car, const QString &waybill)
{
    set_car_column(car, QStringLiteral("N_NAKLAD"), waybill);
}

DensityCorrection correct_density(const CarRow &car, const QString &typed, qint64 tenths, DensityReference reference)
{
    // All or nothing, the journal's event included: a failure part way (a
    // calibration row gone, R_POGR, the event) leaves the car as it was, not
    // P and M new beside the old V1 and M1. A conflict over the journal's
    // head, or a connection found gone, runs the whole correction again.
    return with_conflict_retry(db().connection(), [&](Work &w) {
        InTransaction run(w);
        JournalEvent e = car_event(car);
        e.before = car_values(run, car, corrected_columns);
        DensityCorrection done = correct_density_steps(run, car, typed, tenths, reference);
        e.after = car_values(run, car, corrected_columns);
        e.after.insert(QStringLiteral("DENSITY_TYPED"), typed);
        e.after.insert(QStringLiteral("DENSITY_AT"), reference_text(reference));
        record_event(journal_run(run), e);
        return done;
    });
}

DensityCorrection correct_density_steps(Statements &run, const CarRow &car, const QString &typed, qint64 tenths,
                                        DensityReference reference)
{
    {
        run.exec(on_car(QStringLiteral("update TTN_TC set P_20= :P_20  where NUMTTN="), car),
                 car_key(car, {{QStringLiteral("P_20"), double(tenths) / 10.0}}));
        set_density_at_temperature(run, car, typed, tenths, reference);
        compute_mass(run, Stage::Correction, car);

        // The procedures get degrees and kg/m3, as at reading, so that a
        // corrected car has the volume it was read with.
        const QSqlRecord row = car_row(run, on_car(QStringLiteral("select (HF*10) as HF,T,P,NUMTIP_TC from TTN_TC  where NUMTTN="), car), car);
        const int height = int(std::llround(row.value(QStringLiteral("HF")).toDouble()));
        const QString temperature = decimal_text(row.value(QStringLiteral("T")).toDouble());
        const QString density = decimal_text(row.value(QStringLiteral("P")).toDouble());
        const int column = row.isNull(QStringLiteral("NUMTIP_TC")) ? 0 : row.value(QStringLiteral("NUMTIP_TC")).toInt();

        DensityCorrection done;
        done.volumes = volumes_at_correction(run, height, column, temperature);
        const QString beyond = QStringLiteral("-1");
        if (done.volumes.volume != beyond && done.volumes.volume_1mm_lower != beyond) {
            done.error = measurement_error(run, done.volumes, temperature, density, height);
            run.exec(on_car(QStringLiteral("update TTN_TC set POG_PROC=:POG_PROC  where NUMTTN="), car),
                     car_key(car, {{QStringLiteral("POG_PROC"), done.error}}));
        }
        // To the gram, after the mass. round(P*1000)/1000 would divide two whole
        // numbers in dialect 3 and leave whole kilograms.
        if (reference == DensityReference::At15)
            run.exec(on_car(QStringLiteral("update TTN_TC set P= round(P,3)  where NUMTTN="), car,
                            QStringLiteral(" and P_20>0")),
                     car_key(car));
        copy_volume_and_mass(run, Stage::Correction, car);
        compute_mass_error(run, Stage::Correction, car);
        return done;
    }
}

} // namespace zire::measure
