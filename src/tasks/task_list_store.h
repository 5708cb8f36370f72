// Statements of the task list: the tasks of a period by state, their tank
// cars, and taking tank cars off measurement. Every value is bound as a
// parameter; each query runs in its own committed transaction, each taking
// off in one with its journal events; every call throws zire::DbError with
// the driver's text.
#pragma once
#include "database.h"

#include <QDate>
#include <QString>
#include <QtGlobal>

namespace zire::tasks {

// Which tasks the list shows, by the radio button chosen.
enum class TaskFilter {
    All,        // "все задания": every state below 4 (deleted)
    Measuring,  // "заведенные и находящиеся на измерении": 0, 1 and -1
    PartlyDone, // "частично законченные": 2
    Done,       // "полностью законченные": 3
};

// Tasks dated from..to (the days only), with their console and dipstick, by number.
Rows listed_tasks(TaskFilter filter, const QDate &from, const QDate &to);
// The task's tank cars with their product.
Rows listed_tank_cars(qint32 task);

// Takes one tank car of the task off measurement, in one transaction with
// its journal events: a car at -1 (partly written) goes to 0, and when no
// car of the task is left at -1 the task goes to 0; a car at 1 (waiting)
// goes to 3, and when none is left at 1 the task is completed (3), which is
// an event of its own (TASK_COMPLETED). Returns true when the task's state
// changed. Cars matched by NUMTTN, NUM_TC and TIP_TC.
bool take_tank_car_off(qint32 task, const QString &num_tc, const QString &tip_tc, int prizn_tc);
// Every tank car of the task: of a partly written task to 0 (the task stays
// at -1); otherwise to 3, and the task completed. One transaction with an
// event for each car whose state changed and for the task.
void take_every_tank_car_off(qint32 task, bool partly_written);

} // namespace zire::tasks
