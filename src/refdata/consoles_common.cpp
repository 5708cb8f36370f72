// Drawn columns, current marks, log lines and counts of the consoles and dipsticks windows.
#include "consoles_common.h"

#include "consoles_store.h"
#include "dipsticks_store.h"
#include "messages.h"
#include "oplog.h"
#include "state.h"

namespace zire::refdata {

using ui::int_of;

QString current_mark(const QSqlRecord &row, const QString &column)
{
    return !row.isNull(column) && int_of(row, column) == 1 ? QStringLiteral("!") : QStringLiteral(" ");
}

QString version_words(const QSqlRecord &row, const QString &with_meter)
{
    if (row.isNull(QStringLiteral("VERSPO")))
        return {};
    switch (int_of(row, QStringLiteral("VERSPO"))) {
    case 0: return with_meter;
    case 1: return QStringLiteral("без плотномера");
    default: return {};
    }
}

QList<ui::RowList::Column> dipstick_columns(const QString &number_title, const QString &with_meter)
{
    return {{number_title, [](const QSqlRecord &r) { return text_of(r, "N_MS"); }},
            {QStringLiteral("Частота канала"), [](const QSqlRecord &r) { return text_of(r, "N_KANAL"); }},
            {QStringLiteral("Мощность"), [](const QSqlRecord &r) { return text_of(r, "POWER"); }},
            {QStringLiteral("Текущий"), [](const QSqlRecord &r) { return current_mark(r, "TEK"); }},
            {QStringLiteral("Версия ПУ"), [with_meter](const QSqlRecord &r) { return version_words(r, with_meter); }}};
}

Marking mark_current_dipstick(const QSqlRecord &dipstick, int console_key)
{
    if (int_of(dipstick, "TEK") == 1)
        return Marking::AlreadyCurrent;
    if (int_of(dipstick, "N_MS") == 0) {
        ui::show_message(QStringLiteral("Введите № метроштока"));
        return Marking::NoNumber;
    }
    make_dipstick_current(console_key, int_of(dipstick, "KODMS"));
    return Marking::Marked;
}

void log_settings(const QString &heading, std::optional<int> console_address, int dipstick_number,
                  int console_version)
{
    write_log(heading);
    if (console_address)
        write_log(QStringLiteral("Адрес ПУ- ") + QString::number(*console_address) + QStringLiteral(".\n"));
    write_log(QStringLiteral("Номер метршт.- ") + QString::number(dipstick_number) + QStringLiteral(".\n"));
    write_log(QStringLiteral("Версия ПУ- ") + QString::number(console_version) + QStringLiteral(".\n"));
}

void refresh_console_count() { state.live_consoles = count_live_consoles(); }
void refresh_dipstick_count() { state.live_dipsticks = count_live_dipsticks(); }

} // namespace zire::refdata
