// Opening the report windows from the main menu.
#include "reports_api.h"

#include "act_windows.h"
#include "archive_window.h"
#include "journal_window.h"
#include "task_report_window.h"

namespace zire::reports {

void show_acceptance_act() { act_window()->showModal(); }
void show_task_report() { task_report_window()->showModal(); }
void show_archiving() { archive_window()->showModal(); }
void show_journal() { journal_window()->showModal(); }

} // namespace zire::reports
