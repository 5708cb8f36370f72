// Storage of the process-wide values.
#include "process_values.h"

namespace zire {

Settings settings;

int link_console_key = 0;
int link_console_address = 0;
int link_console_power = 0;
QString link_port_name;
int link_dipstick_key = 0;
int link_dipstick_number = 0;
int link_console_version = 0;
int chosen_console_key = 0;
int chosen_console_address = 0;
int chosen_console_power = 0;
int chosen_dipstick_key = 0;
int chosen_dipstick_number = 0;
int chosen_console_version = 0;
int live_console_count = 0;
int live_dipstick_count = 0;
int quit_requested = 0;

} // namespace zire
