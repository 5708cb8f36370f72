// The statements start-up and the console maintenance run: the current
// console and dipstick, a dipstick by key, and the task-number counter.
#pragma once
#include "state.h"

#include <optional>

namespace zire {

class Database;

// The current console (TEK_P=1, DEL=0), or none.
std::optional<Console> current_console(Database &db);
// The current dipstick (TEK=1, DEL=0) of a console, or none.
std::optional<Dipstick> current_dipstick(Database &db, int console_key);
// The power (POWERPK) of the current console, read again after editing.
std::optional<int> current_console_power(Database &db);
// A dipstick's row by its key KODMS, whether deleted or not.
std::optional<Dipstick> dipstick_by_key(Database &db, int dipstick_key);
// The number the next new task receives (NUMTTN); an empty counter table
// gets its first row, 1.
int load_task_counter(Database &db);

} // namespace zire
