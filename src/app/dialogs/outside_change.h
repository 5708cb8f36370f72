// Events of the journal for changes made outside the database: the console, the settings files.
#pragma once
#include "journal.h"

namespace zire::dialogs {

// Records the event on its own transaction on the program's connection,
// right after the change succeeded. The change stands whatever becomes of
// its event: a journal that cannot be written is told to the operator and
// to the operation log.
void record_outside_change(const JournalEvent &event);

} // namespace zire::dialogs
