// The report on completed tasks as an .xlsx workbook, for the depot's accountants.
#pragma once
#include "task_report_store.h"

namespace zire::reports {

// The same rows, groups and totals as the printed report; false when the
// file cannot be written.
bool save_task_report_workbook(const TaskReport &report, const QString &path);

} // namespace zire::reports
