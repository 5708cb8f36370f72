// The task list's statements; the task, tank car and dates go in as parameters.
#include "task_list_store.h"

#include "conflict_retry.h"
#include "journal.h"

namespace zire::tasks {

namespace {

QVariantMap task_param(qint32 task) { return {{QStringLiteral("NUMTTN"), task}}; }

QString tasks_statement(TaskFilter filter)
{
    // The texts differ in their blanks as they always have.
    switch (filter) {
    case TaskFilter::All:
        return QStringLiteral("select * from TTN,ADDRPULT,MSHTOK where TTN.KODP=ADDRPULT.KODP and "
                              "TTN.KODMS=MSHTOK.KODMS and  DATE1>=:Param1 and DATE1<=:Param2 and PRIZN<4 order by "
                              "NUMTTN");
    case TaskFilter::Measuring:
        return QStringLiteral("select * from TTN,ADDRPULT,MSHTOK where TTN.KODP=ADDRPULT.KODP and "
                              "TTN.KODMS=MSHTOK.KODMS  and  DATE1>=:Param1 and DATE1<=:Param2 and (PRIZN =0 or "
                              "PRIZN = 1 or PRIZN=-1) order by NUMTTN");
    case TaskFilter::PartlyDone:
        return QStringLiteral("select * from TTN,ADDRPULT,MSHTOK where TTN.KODP=ADDRPULT.KODP and "
                              "TTN.KODMS=MSHTOK.KODMS  and DATE1>=:Param1 and DATE1<=:Param2 and PRIZN =2 order by "
                              "NUMTTN");
    case TaskFilter::Done:
        break;
    }
    return QStringLiteral("select * from TTN,ADDRPULT,MSHTOK where TTN.KODP=ADDRPULT.KODP and "
                          "TTN.KODMS=MSHTOK.KODMS  and  DATE1>=:Param1 and DATE1<=:Param2 and PRIZN =3 order by "
                          "NUMTTN");
}

} // namespace

Rows listed_tasks(TaskFilter filter, const QDate &from, const QDate &to)
{
    return Database::current().select(tasks_statement(filter),
                                      {{QStringLiteral("Param1"), from}, {QStringLiteral("Param2"), to}});
}

Rows listed_tank_cars(qint32 task)
{
    return Database::current().select(
        QStringLiteral("select * from TTN_TC,NP where  TTN_TC.KODNP=NP.KODNP and NUMTTN=:NUMTTN"), task_param(task));
}

namespace {

QVariantMap car_param(qint32 task, const QString &num_tc, const QString &tip_tc)
{
    return {{QStringLiteral("NUMTTN"), task}, {QStringLiteral("NUM_TC"), num_tc}, {QStringLiteral("TIP_TC"), tip_tc}};
}

JournalEvent car_taken_off(qint32 task, const QString &num_tc, const QString &tip_tc, const QString &before,
                           const QString &after)
{
    JournalEvent e;
    e.kind = QStringLiteral("CAR_REMOVED");
    e.object = QStringLiteral("CAR");
    e.numttn = task;
    e.num_tc = num_tc;
    e.object_key = tip_tc.trimmed();
    e.before = {{QStringLiteral("PRIZN_TC"), before}};
    e.after = {{QStringLiteral("PRIZN_TC"), after}};
    return e;
}

QString task_state(Work &w, qint32 task)
{
    const Rows rows = w.rows(QStringLiteral("select PRIZN from TTN where NUMTTN=:NUMTTN"), task_param(task));
    return rows.isEmpty() ? QString() : text_of(rows.first(), QStringLiteral("PRIZN"));
}

// The task set to its new state; completed, it is an event of its own.
void set_task_state(Work &w, qint32 task, int prizn, JournalEvent *car_event)
{
    const QString before = task_state(w, task);
    w.run(prizn == 0 ? QStringLiteral("update TTN set PRIZN=0 where NUMTTN=:NUMTTN")
                     : QStringLiteral("update TTN set PRIZN=3 where NUMTTN=:NUMTTN"),
          task_param(task));
    const QString after = task_state(w, task);
    if (before == after)
        return;
    if (prizn == 0 && car_event) {
        car_event->before.insert(QStringLiteral("PRIZN"), before);
        car_event->after.insert(QStringLiteral("PRIZN"), after);
        return;
    }
    JournalEvent e;
    e.kind = QStringLiteral("TASK_COMPLETED");
    e.object = QStringLiteral("TASK");
    e.numttn = task;
    e.before = {{QStringLiteral("PRIZN"), before}};
    e.after = {{QStringLiteral("PRIZN"), after}};
    record_event(w, e);
}

} // namespace

bool take_tank_car_off(qint32 task, const QString &num_tc, const QString &tip_tc, int prizn_tc)
{
    Q_ASSERT(prizn_tc == -1 || prizn_tc == 1);
    return with_conflict_retry(Database::current().connection(), [&](Work &w) {
        const QVariantMap car = car_param(task, num_tc, tip_tc);
        const QString key = QStringLiteral(" where NUMTTN=:NUMTTN and NUM_TC=:NUM_TC and TIP_TC=:TIP_TC");
        const Rows before = w.rows(QStringLiteral("select PRIZN_TC from TTN_TC") + key, car);
        w.run(prizn_tc == -1 ? QStringLiteral("update TTN_TC set PRIZN_TC=0") + key
                             : QStringLiteral("update TTN_TC set PRIZN_TC=3") + key,
              car);
        const bool left = !w.rows(prizn_tc == 1 ? QStringLiteral("select first 1 1 from TTN_TC where NUMTTN=:NUMTTN and PRIZN_TC=1")
                                                : QStringLiteral("select first 1 1 from TTN_TC where NUMTTN=:NUMTTN and PRIZN_TC=-1"),
                                  task_param(task))
                                 .isEmpty();
        JournalEvent e = car_taken_off(task, num_tc, tip_tc,
                                       before.isEmpty() ? QString() : text_of(before.first(), QStringLiteral("PRIZN_TC")),
                                       prizn_tc == -1 ? QStringLiteral("0") : QStringLiteral("3"));
        // The car's event first: the task's completion follows from it.
        if (prizn_tc == -1 && !left)
            set_task_state(w, task, 0, &e);
        // A car gone meanwhile (another PC) changed nothing itself; the task's state still did.
        if (!before.isEmpty() || e.before.contains(QStringLiteral("PRIZN")))
            record_event(w, e);
        if (prizn_tc == 1 && !left)
            set_task_state(w, task, 3, nullptr);
        return !left;
    });
}

void take_every_tank_car_off(qint32 task, bool partly_written)
{
    with_conflict_retry(Database::current().connection(), [&](Work &w) {
        const QString state = partly_written ? QStringLiteral("0") : QStringLiteral("3");
        const Rows cars = w.rows(QStringLiteral("select NUM_TC, TIP_TC, PRIZN_TC from TTN_TC where NUMTTN=:NUMTTN "
                                                "order by NUMZ, NUM_TC"),
                                 task_param(task));
        w.run(partly_written ? QStringLiteral("update TTN_TC set PRIZN_TC=0 where NUMTTN=:NUMTTN")
                             : QStringLiteral("update TTN_TC set PRIZN_TC=3 where NUMTTN=:NUMTTN"),
              task_param(task));
        for (const QSqlRecord &car : cars) {
            const QString before = text_of(car, QStringLiteral("PRIZN_TC"));
            if (before != state)
                record_event(w, car_taken_off(task, car.value(0).toString(), car.value(1).toString(), before, state));
        }
        if (!partly_written)
            set_task_state(w, task, 3, nullptr);
        return 0;
    });
}

} // namespace zire::tasks
