// Console statements, one short committed transaction each.
#include "consoles_store.h"

#include "new_keys.h"

namespace zire {

Console console_of(const QSqlRecord &row)
{
    Console c;
    c.key = row.value(QStringLiteral("KODP")).toInt();
    c.port = text_of(row, QStringLiteral("PORT"));
    c.address = row.value(QStringLiteral("ADDR")).toInt();
    c.power = row.value(QStringLiteral("POWERPK")).toInt();
    return c;
}

Rows live_consoles()
{
    return db().select(QStringLiteral("select * from ADDRPULT where DEL=0"));
}

int count_live_consoles()
{
    return db().scalar(QStringLiteral("select count(*) as F from ADDRPULT where DEL=0")).toInt();
}

Rows live_consoles_after_marking()
{
    return db().select(QStringLiteral("select * from ADDRPULT where  DEL=0"));
}

namespace {
std::optional<Console> first_console(const QString &statement)
{
    if (const auto row = first_row(db().select(statement)))
        return console_of(*row);
    return std::nullopt;
}
} // namespace

std::optional<Console> current_console()
{
    return first_console(QStringLiteral("select * from  ADDRPULT where DEL=0 and TEK_P=1"));
}

std::optional<Console> current_console_at_close()
{
    return first_console(QStringLiteral("select * from ADDRPULT  where TEK_P=1  and DEL=0"));
}

std::optional<int> current_console_power()
{
    if (const auto console = first_console(QStringLiteral("select * from ADDRPULT  where TEK_P=1 and DEL=0")))
        return console->power;
    return std::nullopt;
}

std::optional<QSqlRecord> first_console_with_bad_power()
{
    return first_row(db().select(QStringLiteral("select * from ADDRPULT  where (POWERPK>3 or POWERPK<0) and DEL=0")));
}

int add_console(const QString &port, int address, int power, bool current, QSqlDatabase connection)
{
    KeyedInsert row{QStringLiteral("ADDRPULT"), QStringLiteral("KODP"),
                    {QStringLiteral("insert into  ADDRPULT(PORT,ADDR,KODP,TEK_P,DEL,POWERPK)  "
                                    "values(:Port,:Addr,:Key,:Param,0,:Param1)"),
                     {{QStringLiteral("Port"), port},
                      {QStringLiteral("Addr"), address},
                      {QStringLiteral("Param"), current ? 1 : 0},
                      {QStringLiteral("Param1"), power}}},
                    QStringLiteral("Key"), {}};
    if (current)
        row.before.append({QStringLiteral("update ADDRPULT  set TEK_P=0"), {}});
    return insert_with_next_key(row, connection);
}

void delete_console(int key)
{
    const QVariantMap p{{QStringLiteral("Key"), key}};
    db().exec(QStringLiteral("update ADDRPULT set DEL=1 where  KODP= :Key"), p);
    db().exec(QStringLiteral("update MSHTOK  set TEK=0,DEL =1 where KODP=:Key"), p);
}

void make_console_current(int key)
{
    const QVariantMap p{{QStringLiteral("Key"), key}};
    db().exec(QStringLiteral("update ADDRPULT  set TEK_P=0"));
    db().exec(QStringLiteral("update ADDRPULT  set POWERPK=0  where KODP=:Key and POWERPK is null"), p);
    db().exec(QStringLiteral("update ADDRPULT  set TEK_P=1  where KODP=:Key"), p);
}

void fill_empty_console_power()
{
    db().exec(QStringLiteral("update ADDRPULT  set POWERPK=0  where  POWERPK is null"));
}

} // namespace zire
