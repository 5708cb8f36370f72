// Statements on the consoles table ADDRPULT, for start-up, the console
// maintenance and the consoles window. Keys and typed values are bound as
// parameters; every call throws zire::DbError with the driver's text.
#pragma once
#include "database.h"
#include "state.h"

#include <optional>

namespace zire {

// The console a row of ADDRPULT describes.
Console console_of(const QSqlRecord &row);

Rows live_consoles();
// The same list, read again after a console was marked current.
Rows live_consoles_after_marking();
int count_live_consoles();
// The live console marked current (TEK_P=1), if any: at start-up, and
// again when the consoles window closes.
std::optional<Console> current_console();
std::optional<Console> current_console_at_close();
// Its power (POWERPK), read again after editing.
std::optional<int> current_console_power();
// The first live console whose power is outside 0..3.
std::optional<QSqlRecord> first_console_with_bad_power();

// Adds a console under the next key (max + 1, unique across PCs: see
// new_keys.h); a current one first clears the mark on every row, deleted
// ones too, in the same transaction. Returns the key.
int add_console(const QString &port, int address, int power, bool current,
                QSqlDatabase connection = Database::current().connection());
// Soft delete: the console and all its dipsticks get DEL=1, the dipsticks lose TEK.
void delete_console(int key);
// Makes a console the only current one; an empty power becomes 0.
void make_console_current(int key);
// Empty power becomes 0 in every console row.
void fill_empty_console_power();

} // namespace zire
