// Copying a read task into table TDATA of the measurements database file.
#pragma once
#include <QtGlobal>

namespace zire::measure {

// Replaces the rows of TDATA by the tank cars of the task. A failure is
// thrown (DbError or another std::exception); the caller decides what the
// operator is told.
void export_to_tdata(qint32 task_number);

} // namespace zire::measure
