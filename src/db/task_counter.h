// The task-number counter NUMTTN: the number the next new task receives.
#pragma once

namespace zire {

// The held number; an empty counter table gets its first row, 1. Throws DbError.
int load_task_counter();

} // namespace zire
