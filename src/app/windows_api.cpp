// Opening the windows of the other subsystems from the main window.
#include "windows_api.h"

#include "process_values.h"
#include "settings_files.h"
#include "startup_files.h"

namespace zire {

bool password_passed() { return false; }
void show_password_change() {}
void show_timer_dialog() {}
void show_checksum_dialog() {}
void show_trace_dialog() { write_settings_ints(QStringLiteral("VP.dat"), {settings.trace_flag}); }
void show_export_settings() { save_export_file(); }
void show_console_settings(bool) {}
void show_dipstick_settings(bool, int, int) {}
void show_custodian(int) {}
void show_station() {}
void show_suppliers() {}
void show_operators() {}
void show_products() {}

} // namespace zire
