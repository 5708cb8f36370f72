// Opening the report windows from the main menu.
#include "reports_api.h"

#include "act_windows.h"

namespace zire::reports {

void show_acceptance_act() { act_window()->showModal(); }

} // namespace zire::reports
