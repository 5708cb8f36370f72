// Writing a task into the console: its statements and wire fields.
#include "write_task_store.h"

#include "conflict_retry.h"

#include <QSqlQuery>

#include <algorithm>

namespace zire::transfer {

namespace {

QVariantMap numbered_task(int task) { return {{QStringLiteral("N"), task}}; }

// The statements of one change of state, committed together: a task and its
// tank cars never part, and one commit costs one forced write, not two.
void run_together(const QList<QPair<QString, QVariantMap>> &statements)
{
    const QSqlDatabase c = Database::current().connection();
    with_reconnect(c, [&] {
        Work w(c);
        for (const auto &[sql, params] : statements)
            w.run(sql, params);
        w.commit();
    });
}

} // namespace

// The lists name the columns they need: the driver's description of every
// column it hands over made "select *" of the 99 tank cars of a task with their
// products take about a second; four named columns take milliseconds.

Rows tasks_to_write()
{
    return Database::current().select(QStringLiteral(
        "select NUMTTN,KOL_TC,TIP_BD from TTN where PRIZN=0 or PRIZN=-1  or PRIZN = 1 order by NUMTTN"));
}

std::optional<QSqlRecord> task_to_write(int task)
{
    return first_row(Database::current().select(QStringLiteral("select NUMTTN,KOL_TC,TIP_BD from TTN where NUMTTN = :N"),
                                                 numbered_task(task)));
}

Rows tank_cars_to_write(int task)
{
    return Database::current().select(
        QStringLiteral("select TTN_TC.NUM_TC,TTN_TC.TIP_TC,NP.NAMENP,NP.CODENP from TTN_TC,NP "
                       "where TTN_TC.KODNP=NP.KODNP and NUMTTN= :N order by NUMZ"),
        numbered_task(task));
}

void remove_unfinished_task(int task)
{
    run_together({{QStringLiteral("update TTN_TC set PRIZN_TC=3 where NUMTTN=:N and (PRIZN_TC=1 or PRIZN_TC=-1)"),
                   numbered_task(task)},
                  {QStringLiteral("update TTN set PRIZN=3 where NUMTTN=:N"), numbered_task(task)}});
}

void mark_tank_car_written(int task, const QString &tank_car)
{
    run_together({{QStringLiteral("update TTN_TC set PRIZN_TC=-1  where NUMTTN = :N and NUM_TC=:C"),
                   {{QStringLiteral("N"), task}, {QStringLiteral("C"), tank_car}}},
                  {QStringLiteral("update TTN set PRIZN=-1  where NUMTTN = :N"), numbered_task(task)}});
}

void mark_task_written(int task, int console_key, int dipstick_key, const QDateTime &at)
{
    run_together({{QStringLiteral("update TTN set DATE1=:Param,TIME1=:Param1,PRIZN=1,KODP=:KODP,KODMS =:KODMS"
                                  "  where NUMTTN = :N"),
                   {{QStringLiteral("Param"), at.date()},
                    {QStringLiteral("Param1"), at.time().toString(QStringLiteral("hh:mm:ss"))},
                    {QStringLiteral("KODP"), console_key},
                    {QStringLiteral("KODMS"), dipstick_key},
                    {QStringLiteral("N"), task}}},
                  {QStringLiteral("update TTN_TC set PRIZN_TC=1  where NUMTTN = :N"), numbered_task(task)}});
}

void undo_partial_write(int task)
{
    run_together({{QStringLiteral("update TTN set PRIZN=0  where NUMTTN = :N and PRIZN=-1"), numbered_task(task)},
                  {QStringLiteral("update TTN_TC set PRIZN_TC=0  where NUMTTN = :N and PRIZN_TC=-1"), numbered_task(task)}});
}

QString product_code_on_wire(const QString &stored)
{
    // char(4): the driver gives the code back padded with blanks.
    QString code = stored;
    while (code.endsWith(QLatin1Char(' ')))
        code.chop(1);
    code = code.left(4);
    const bool digits = !code.isEmpty()
        && std::all_of(code.begin(), code.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    return digits ? code.rightJustified(4, QLatin1Char('0')) : code.leftJustified(4, QLatin1Char(' '));
}

TankCarOnWire tank_car_on_wire(const QSqlRecord &row)
{
    TankCarOnWire w;
    // varchar columns: the driver gives them back exactly as stored.
    w.number = row.value(QStringLiteral("NUM_TC")).toString();
    w.type = row.value(QStringLiteral("TIP_TC")).toString().leftJustified(4, QLatin1Char(' '));
    w.product = product_code_on_wire(row.value(QStringLiteral("CODENP")).toString());
    return w;
}

} // namespace zire::transfer
