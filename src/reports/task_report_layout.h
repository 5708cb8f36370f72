// The printed report on completed tasks (TF_prrepTTN) as a page model.
#pragma once
#include "page_model.h"
#include "task_report_store.h"

#include <functional>

namespace zire::reports {

// `progress(row, rows)` is called now and then while the rows are laid out.
Document task_report_document(const TaskReport &report,
                              const std::function<void(int row, int rows)> &progress = {});

} // namespace zire::reports
