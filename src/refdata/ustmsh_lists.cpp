// Row lists, drawn columns and counts used by the consoles and dipsticks windows.
#include "ustmsh_lists.h"

#include "messages.h"
#include "oplog.h"
#include "state.h"


namespace zire::ustmsh {

using ui::int_of;

QString current_mark(const QSqlRecord &row, const QString &column)
{
    return !row.isNull(column) && int_of(row, column) == 1 ? QStringLiteral("!") : QString();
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
    return {{number_title, [](const QSqlRecord &r) { return ui::cell_text(r, "N_MS"); }},
            {QStringLiteral("Частота канала"), [](const QSqlRecord &r) { return ui::cell_text(r, "N_KANAL"); }},
            {QStringLiteral("Мощность"), [](const QSqlRecord &r) { return ui::cell_text(r, "POWER"); }},
            {QStringLiteral("Текущий"), [](const QSqlRecord &r) { return current_mark(r, "TEK"); }},
            {QStringLiteral("Версия ПУ"), [with_meter](const QSqlRecord &r) { return version_words(r, with_meter); }}};
}

Rows live_dipsticks(int console_key)
{
    return Database::current().select(QStringLiteral("select * from MSHTOK where KODP= ") + QString::number(console_key)
                                 + QStringLiteral(" and DEL=0"));
}

std::optional<QSqlRecord> first_live_dipstick(const QString &condition)
{
    const Rows rows = Database::current().select(QStringLiteral("select * from MSHTOK  where ") + condition
                                            + QStringLiteral(" and DEL=0"));
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first();
}

void fill_empty_dipstick_values()
{
    Database &db = Database::current();
    db.exec(QStringLiteral("update MSHTOK  set POWER=0  where  POWER is null"));
    db.exec(QStringLiteral("update MSHTOK  set N_KANAL=1  where  N_KANAL is null"));
}

Marking mark_current_dipstick(const QSqlRecord &dipstick, int console_key)
{
    if (int_of(dipstick, "TEK") == 1)
        return Marking::AlreadyCurrent;
    if (int_of(dipstick, "N_MS") == 0) {
        ui::show_message(QStringLiteral("Введите № метроштока"));
        return Marking::NoNumber;
    }
    Database &db = Database::current();
    db.exec(QStringLiteral("update MSHTOK  set TEK=0 where KODP=") + QString::number(console_key));
    db.exec(QStringLiteral("update MSHTOK  set TEK=1  where KODMS=") + QString::number(int_of(dipstick, "KODMS")));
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

void refresh_console_count()
{
    state.live_consoles = Database::current()
        .scalar(QStringLiteral("select count(*) as F from ADDRPULT where DEL=0")).toInt();
}

void refresh_dipstick_count()
{
    state.live_dipsticks = Database::current()
        .scalar(QStringLiteral("select count(*) as F from MSHTOK where DEL=0")).toInt();
}

} // namespace zire::ustmsh
