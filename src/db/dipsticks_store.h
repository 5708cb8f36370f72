// Statements on the dipsticks table MSHTOK, for start-up, the console
// maintenance and the consoles and dipsticks windows. Keys and typed values
// are bound as parameters; every call throws zire::DbError with the driver's text.
#pragma once
#include "database.h"
#include "state.h"

#include <optional>

namespace zire {

struct NewDipstick {
    int console_key = 0;  // KODP
    int number = 0;       // N_MS
    int channel = 0;      // N_KANAL
    int power = 0;        // POWER
    int version = 0;      // VERSPO
    bool current = false; // TEK
};

// Live dipsticks of a console.
Rows live_dipsticks(int console_key);
int count_live_dipsticks();
// The dipstick a row of MSHTOK describes.
Dipstick dipstick_of(const QSqlRecord &row);

// The live dipstick of a console marked current (TEK=1), if any: at
// start-up, and again when the consoles or the dipsticks window closes.
std::optional<Dipstick> current_dipstick(int console_key);
std::optional<Dipstick> current_dipstick_at_consoles_close(int console_key);
std::optional<Dipstick> current_dipstick_at_dipsticks_close(int console_key);
// A dipstick by its key KODMS, whether deleted or not.
std::optional<Dipstick> dipstick_by_key(int dipstick_key);

// Rows the close checks refuse.
enum class DipstickFault { NoNumber, PowerOutOfRange, ChannelOutOfRange };
// The first live dipstick of any console with the fault.
std::optional<QSqlRecord> first_faulty_dipstick(DipstickFault fault);

// Adds a dipstick under the next key (max + 1, unique across PCs: see
// new_keys.h); a current one first clears the mark of the console's other
// dipsticks, in the same transaction. Returns the key.
int add_dipstick(const NewDipstick &d, QSqlDatabase connection = Database::current().connection());
// Soft delete: DEL=1 and no longer current.
void delete_dipstick(int key);
// Makes a dipstick the only current one of its console.
void make_dipstick_current(int console_key, int key);
// Empty power becomes 0 and empty channel 1, in every dipstick row.
void fill_empty_dipstick_values();

} // namespace zire
