// Statements of the current console and dipstick and of the task counter.
#include "console_store.h"

#include "database.h"

#include <QSqlRecord>

namespace zire {

namespace {

Console console_of(const QSqlRecord &row)
{
    Console c;
    c.key = row.value(QStringLiteral("KODP")).toInt();
    c.port = text_of(row, QStringLiteral("PORT"));
    c.address = row.value(QStringLiteral("ADDR")).toInt();
    c.power = row.value(QStringLiteral("POWERPK")).toInt();
    return c;
}

Dipstick dipstick_of(const QSqlRecord &row)
{
    Dipstick d;
    d.key = row.value(QStringLiteral("KODMS")).toInt();
    d.number = row.value(QStringLiteral("N_MS")).toInt();
    d.channel = row.value(QStringLiteral("N_KANAL")).toInt();
    d.power = row.value(QStringLiteral("POWER")).toInt();
    d.version = row.value(QStringLiteral("VERSPO")).toInt();
    return d;
}

} // namespace

std::optional<Console> current_console(Database &db)
{
    const Rows rows = db.select(QStringLiteral("select * from  ADDRPULT where DEL=0 and TEK_P=1"));
    if (rows.isEmpty())
        return std::nullopt;
    return console_of(rows.first());
}

std::optional<Dipstick> current_dipstick(Database &db, int console_key)
{
    const Rows rows = db.select(QStringLiteral("select * from  MSHTOK where DEL=0 and TEK=1 and KODP=:kodp"),
                                {{QStringLiteral("kodp"), console_key}});
    if (rows.isEmpty())
        return std::nullopt;
    return dipstick_of(rows.first());
}

std::optional<int> current_console_power(Database &db)
{
    const Rows rows = db.select(QStringLiteral("select * from ADDRPULT  where TEK_P=1 and DEL=0"));
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first().value(QStringLiteral("POWERPK")).toInt();
}

std::optional<Dipstick> dipstick_by_key(Database &db, int dipstick_key)
{
    const Rows rows = db.select(QStringLiteral("select * from  MSHTOK where KODMS=:kodms"),
                                {{QStringLiteral("kodms"), dipstick_key}});
    if (rows.isEmpty())
        return std::nullopt;
    return dipstick_of(rows.first());
}

int load_task_counter(Database &db)
{
    const Rows rows = db.select(QStringLiteral("select * from NUMTTN "));
    if (!rows.isEmpty())
        return rows.first().value(QStringLiteral("NUMTTN")).toInt();
    // The first task ever gets number 1.
    db.exec(QStringLiteral("insert into  NUMTTN  values(1)"));
    return 1;
}

} // namespace zire
