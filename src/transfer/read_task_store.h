// The statements of reading a task's results from the console: the working
// table of the reading, the task's state and what the end of a reading asks.
#pragma once
#include "database.h"

#include <QtGlobal>
#include <optional>

namespace zire::transfer {

// The rows of the task's reading, with their product's name, by record number.
Rows read_results(qint32 task);
// The row of record k of the task's reading, as read_results gives it (none
// when its product is unknown).
Rows read_result(qint32 task, int record_number);
// The task whose rows were stored last, 0 when there are none.
qint32 latest_read_task();
// Empties the task's rows before a fresh reading of it, and the rows of tasks
// no longer being read (state other than 1 or 2). Rows of tasks another PC is
// reading stay: TTN_TIME_P is shared by every PC and outlives the process.
void clear_read_results(qint32 task);
// True when record k of the task was stored in this reading: a continuation
// after a break between storing a record and noting it asks that record again.
bool record_stored(qint32 task, int record_number);

// The task's TTN row while it may be read (state 1 or 2).
std::optional<QSqlRecord> task_to_read(qint32 task);
// An operator task takes the count of records the console reports.
void set_operator_task_count(qint32 task, int count);
// PRIZN of the task, stamped with the console and dipstick that read it.
void set_read_state(qint32 task, int prizn, int console_key, int dipstick_key);

// Tank cars of the task with a density out of limits (PRIZ_P = -1).
bool has_density_errors(qint32 task);
// Tank cars of the task still without a result (PRIZN_TC below 2).
bool has_cars_unread(qint32 task);
// Tank cars of the task with a result (PRIZN_TC 2).
bool has_cars_read(qint32 task);

} // namespace zire::transfer
