/*
 * Finds which database task the console holds. The console's 16-bit number is compared with the
 * low 16 bits of NUMTTN among the tasks in the caller's states: no row gives None, one row gives
 * its full number, and more rows give Ambiguous.
 */
#include "console_task.h"

#include "database.h"

namespace zire::transfer {

ConsoleTaskMatch match_console_task(int console_number, const QString &state_condition)
{
    // Only the console number is bound. The state condition is placed into the statement text, and
    // bin_and with 65535 makes task 65537 match console number 1.
    const Rows rows = Database::current().select(
        QStringLiteral("select NUMTTN from TTN where bin_and(NUMTTN, 65535) = :N and (%1) order by NUMTTN")
            .arg(state_condition),
        {{QStringLiteral("N"), console_number}});
    ConsoleTaskMatch match;
    if (rows.size() == 1) {
        match.kind = ConsoleTaskMatch::One;
        match.number = rows.front().value(0).toInt();
    } else if (rows.size() > 1) {
        match.kind = ConsoleTaskMatch::Ambiguous;
    }
    return match;
}

QString ambiguous_task_message()
{
    return QStringLiteral("Задание с таким номером в пульте не однозначно!");
}

} // namespace zire::transfer
