// Helpers shared by the consoles and dipsticks windows.
#pragma once
#include "database.h"
#include "row_list.h"

#include <functional>
#include <optional>
#include <utility>

namespace zire::ustmsh {

// "!" for the current row, blank otherwise.
QString current_mark(const QSqlRecord &row, const QString &column);
// Words for VERSPO: `with_meter` for 0, "без плотномера" for 1, nothing else.
QString version_words(const QSqlRecord &row, const QString &with_meter);

// The line carries the console address and the dipstick number as 16-bit values.
constexpr qint64 line_number_max = 65535;

// Columns of a dipsticks list; the windows differ in the number's title and in
// the first letter of "с плотномером".
QList<ui::RowList::Column> dipstick_columns(const QString &number_title, const QString &with_meter);
// Live dipsticks of a console.
Rows live_dipsticks(int console_key);

// Dipstick rows that the close checks refuse.
inline const QString no_number = QStringLiteral("N_MS is null");
inline const QString power_out_of_range = QStringLiteral("(POWER>3 or POWER<0)");
inline const QString channel_out_of_range = QStringLiteral("(N_KANAL>4 or N_KANAL<1)");
// The first live dipstick of any console that meets `condition`.
std::optional<QSqlRecord> first_live_dipstick(const QString &condition);
// Empty power becomes 0 and empty channel 1, in every dipstick row.
void fill_empty_dipstick_values();

enum class Marking { AlreadyCurrent, NoNumber, Marked };
// Makes a dipstick the current one of its console; one without a number is
// refused with "Введите № метроштока" and nothing changes.
Marking mark_current_dipstick(const QSqlRecord &dipstick, int console_key);

// Entry and exit lines of the settings windows: the heading, the console
// address when given, the dipstick number and the console version.
void log_settings(const QString &heading, std::optional<int> console_address, int dipstick_number,
                  int console_version);

// Number of live consoles and dipsticks, into the process-wide counts.
void refresh_console_count();
void refresh_dipstick_count();

} // namespace zire::ustmsh
