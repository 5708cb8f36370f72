// How the main window opens the other windows of the program.
#pragma once

namespace zire {

// Password dialog in check mode; true when it was passed.
bool password_passed();
void show_password_change();
void show_timer_dialog();
void show_checksum_dialog();
// Trace flag dialog; it writes VP.dat when it closes.
void show_trace_dialog();
// Export settings; TFD.dat is written when it closes.
void show_export_settings();
// Consoles window, editing enabled or view only.
void show_console_settings(bool edit);
// Dipsticks of a console, as opened from the main menu.
void show_dipstick_settings(bool edit, int console_key, int console_address);
void show_custodian(int mode);
void show_station();
void show_suppliers();
void show_operators();
void show_products();

} // namespace zire
