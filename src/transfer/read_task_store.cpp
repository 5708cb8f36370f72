// Statements of the reading; values go in as bound parameters.
#include "read_task_store.h"

namespace zire::transfer {

namespace {

// The task number is bound as :NUMTTN for every statement that needs only the task.
QVariantMap task_param(qint32 task) { return {{QStringLiteral("NUMTTN"), task}}; }

bool any_row(const QString &sql, qint32 task)
{
    return !Database::current().select(sql, task_param(task)).isEmpty();
}

} // namespace

Rows read_results(qint32 task)
{
    // The inner join with NP drops rows whose KODNP has no product in NP.
    return Database::current().select(QStringLiteral("select * from TTN_TIME_P,NP where NP.KODNP=TTN_TIME_P.KODNP "
                                                     "and TTN_TIME_P.NUMTTN=:NUMTTN order by NUM_Z"),
                                      task_param(task));
}

Rows read_result(qint32 task, int record_number)
{
    return Database::current().select(QStringLiteral("select * from TTN_TIME_P,NP where NP.KODNP=TTN_TIME_P.KODNP "
                                                     "and TTN_TIME_P.NUMTTN=:NUMTTN and NUM_Z=:NUM_Z"),
                                      {{QStringLiteral("NUMTTN"), task}, {QStringLiteral("NUM_Z"), record_number}});
}

qint32 latest_read_task()
{
    // The latest row is chosen by date, then time, then record number, and only its task is taken.
    return Database::current()
        .scalar(QStringLiteral("select first 1 NUMTTN from TTN_TIME_P order by DATE1 desc, TIME1 desc, NUM_Z desc"))
        .toInt();
}

void clear_read_results(qint32 task)
{
    // Another PC may be reading another task from its own console: its rows
    // stay. Rows of tasks no longer being read go too.
    Database::current().exec(QStringLiteral("delete from TTN_TIME_P where NUMTTN=:NUMTTN or NUMTTN not in "
                                            "(select NUMTTN from TTN where PRIZN in (1,2))"),
                             task_param(task));
}

bool record_stored(qint32 task, int record_number)
{
    // Any row for this task and record number counts, whatever its product.
    return !Database::current()
                .select(QStringLiteral("select NUM_Z from TTN_TIME_P where NUMTTN=:NUMTTN and NUM_Z=:NUM_Z"),
                        {{QStringLiteral("NUMTTN"), task}, {QStringLiteral("NUM_Z"), record_number}})
                .isEmpty();
}

std::optional<QSqlRecord> task_to_read(qint32 task)
{
    // There is no row when the task is missing or its PRIZN is outside 1..2.
    return first_row(Database::current().select(
        QStringLiteral("select * from  TTN where NUMTTN = :NUMTTN and (PRIZN<3) and (PRIZN>0)"), task_param(task)));
}

void set_operator_task_count(qint32 task, int count)
{
    // Only rows of kind TIP_BD=2 change, so a standard task with the same number keeps its count.
    Database::current().exec(QStringLiteral("update TTN set KOL_TC=:KOL_TC where NUMTTN = :NUMTTN and TIP_BD=2"),
                             {{QStringLiteral("KOL_TC"), count}, {QStringLiteral("NUMTTN"), task}});
}

void set_read_state(qint32 task, int prizn, int console_key, int dipstick_key)
{
    // PRIZN is written into the statement text, so it is limited to 2 or 3; the keys and the task
    // are bound.
    Q_ASSERT(prizn == 2 || prizn == 3);
    Database::current().exec(
        QStringLiteral("update TTN set PRIZN=%1,KODP=:KODP,KODMS =:KODMS where NUMTTN=:NUMTTN").arg(prizn),
        {{QStringLiteral("KODP"), console_key}, {QStringLiteral("KODMS"), dipstick_key},
         {QStringLiteral("NUMTTN"), task}});
}

bool has_density_errors(qint32 task)
{
    return any_row(QStringLiteral("select * from TTN_TC where NUMTTN=:NUMTTN and PRIZ_P=-1"), task);
}

bool has_cars_unread(qint32 task)
{
    // Any car with PRIZN_TC below 2 counts as unread, whether it was never read or only partly
    // read.
    return any_row(QStringLiteral("select * from TTN_TC where NUMTTN=:NUMTTN and PRIZN_TC<2"), task);
}

bool has_cars_read(qint32 task)
{
    return any_row(QStringLiteral("select * from TTN_TC where NUMTTN=:NUMTTN and PRIZN_TC=2"), task);
}

} // namespace zire::transfer
