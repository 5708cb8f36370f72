// What the consoles and dipsticks windows share: the dipstick list's columns,
// marking the current dipstick, their log lines and the live counts.
#pragma once
#include "row_list.h"

#include <QSqlRecord>
#include <optional>

namespace zire::refdata {

// "!" for the current row, blank otherwise.
QString current_mark(const QSqlRecord &row, const QString &column);
// Words for VERSPO: `with_meter` for 0, "без плотномера" for 1, nothing else.
QString version_words(const QSqlRecord &row, const QString &with_meter);

// The line carries the console address and the dipstick number as 16-bit values.
constexpr qint64 line_number_max = 65535;

// Columns of a dipsticks list; the windows differ in the number's title and in
// the first letter of "с плотномером".
QList<ui::RowList::Column> dipstick_columns(const QString &number_title, const QString &with_meter);

enum class Marking { AlreadyCurrent, NoNumber, Marked };
// Makes a dipstick the current one of its console; one without a number is
// refused with "Введите № метроштока" and nothing changes. Throws DbError.
Marking mark_current_dipstick(const QSqlRecord &dipstick, int console_key);

// Entry and exit lines of the settings windows: the heading, the console
// address when given, the dipstick number and the console version.
void log_settings(const QString &heading, std::optional<int> console_address, int dipstick_number,
                  int console_version);

// Number of live consoles and dipsticks, into the process-wide counts. Throw DbError.
void refresh_console_count();
void refresh_dipstick_count();

} // namespace zire::refdata
