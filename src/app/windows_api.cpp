// Opening the windows of the other subsystems from the main window.
#include "windows_api.h"

#include "TF_ks.h"
#include "TF_parol.h"
#include "TF_stn.h"
#include "TF_tout.h"
#include "TF_ustMSH.h"
#include "TF_ustMSH1.h"
#include "TF_ustNP.h"
#include "TF_ustOp.h"
#include "TF_ustpost.h"
#include "TF_ustxran.h"
#include "TF_vedprot.h"
#include "state.h"
#include "startup_files.h"

namespace zire {

bool password_passed() { return ::password_passed(); }
void show_password_change() { ::change_password(); }
void show_timer_dialog() { F_tout()->showModal(); }
void show_checksum_dialog() { F_ks()->showModal(); }
void show_trace_dialog() { F_vedprot()->showModal(); }

// The export window comes with the export itself; until then a missing
// TFD.dat is written with its defaults (export on, in the working folder).
void show_export_settings() { save_export_file(); }

void show_console_settings(bool edit)
{
    TF_ustMSH *w = F_ustMSH();
    w->setEditMode(edit);
    w->showModal();
}

void show_dipstick_settings(bool edit, int console_key, int console_address)
{
    TF_ustMSH1 *w = F_ustMSH1();
    w->prepare(console_key, console_address, /*from_main_menu=*/true, edit);
    w->showModal();
}

void show_custodian(int mode)
{
    F_ustxran()->Kind = mode;
    F_ustxran()->showModal();
}

void show_station() { F_stn()->showModal(); }
void show_suppliers() { F_ustpost()->showModal(); }
void show_operators() { F_ustOp()->showModal(); }
void show_products() { F_ustNP()->showModal(); }

} // namespace zire
