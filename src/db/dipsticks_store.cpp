// Dipstick statements, one short committed transaction each.
#include "dipsticks_store.h"

#include "new_keys.h"

namespace zire {

namespace {

// Each fault maps to a WHERE fragment that first_faulty_dipstick puts before " and DEL=0". The
// or-conditions are parenthesised, so the DEL test applies to both bounds.
QString condition(DipstickFault fault)
{
    switch (fault) {
    case DipstickFault::NoNumber: return QStringLiteral("N_MS is null");
    case DipstickFault::PowerOutOfRange: return QStringLiteral("(POWER>3 or POWER<0)");
    case DipstickFault::ChannelOutOfRange: return QStringLiteral("(N_KANAL>4 or N_KANAL<1)");
    }
    return {};
}
} // namespace

Dipstick dipstick_of(const QSqlRecord &row)
{
    Dipstick d;
    // A NULL column reads as 0 through toInt, so a row with no N_MS gives number 0 here.
    d.key = row.value(QStringLiteral("KODMS")).toInt();
    d.number = row.value(QStringLiteral("N_MS")).toInt();
    d.channel = row.value(QStringLiteral("N_KANAL")).toInt();
    d.power = row.value(QStringLiteral("POWER")).toInt();
    d.version = row.value(QStringLiteral("VERSPO")).toInt();
    return d;
}

Rows live_dipsticks(int console_key)
{
    // Current or not, every dipstick of the console that is not soft-deleted.
    return db().select(QStringLiteral("select * from MSHTOK where KODP= :Key and DEL=0"),
                       {{QStringLiteral("Key"), console_key}});
}

int count_live_dipsticks()
{
    return db().scalar(QStringLiteral("select count(*) as F from MSHTOK where DEL=0")).toInt();
}

namespace {
std::optional<Dipstick> first_dipstick(const QString &statement, int key)
{
    // Only the first row is used. With no order by, if several rows match, the one the server
    // returns first is taken.
    if (const auto row = first_row(db().select(statement, {{QStringLiteral("Key"), key}})))
        return dipstick_of(*row);
    return std::nullopt;
}
} // namespace

std::optional<Dipstick> current_dipstick(int console_key)
{
    // The same condition as the two close variants below, which differ only in spacing.
    return first_dipstick(QStringLiteral("select * from  MSHTOK where DEL=0 and TEK=1 and KODP=:Key"), console_key);
}

std::optional<Dipstick> current_dipstick_at_consoles_close(int console_key)
{
    return first_dipstick(QStringLiteral("select * from MSHTOK  where TEK=1  and DEL=0 and KODP = :Key"), console_key);
}

std::optional<Dipstick> current_dipstick_at_dipsticks_close(int console_key)
{
    return first_dipstick(QStringLiteral("select * from MSHTOK  where TEK=1  and DEL=0 and KODP=:Key"), console_key);
}

std::optional<Dipstick> dipstick_by_key(int dipstick_key)
{
    // There is no DEL test, so a soft-deleted dipstick is still found by its key.
    return first_dipstick(QStringLiteral("select * from  MSHTOK where KODMS=:Key"), dipstick_key);
}

std::optional<QSqlRecord> first_faulty_dipstick(DipstickFault fault)
{
    // For example, PowerOutOfRange gives "select * from MSHTOK  where (POWER>3 or POWER<0) and
    // DEL=0".
    return first_row(db().select(QStringLiteral("select * from MSHTOK  where ") + condition(fault)
                                 + QStringLiteral(" and DEL=0")));
}

int add_dipstick(const NewDipstick &d, QSqlDatabase connection)
{
    // Param3 is left out of the values: it is the key parameter named after the statement, which
    // insert_with_next_key fills with the next KODMS. DEL is written as 0.
    KeyedInsert row{QStringLiteral("MSHTOK"), QStringLiteral("KODMS"),
                    {QStringLiteral("insert into  MSHTOK(KODP,N_MS,N_KANAL,KODMS,TEK,DEL,POWER,VERSPO)  "
                                    "values(:Param,:Param1,:Param2,:Param3,:Param4,0,:Param5,:Param6)"),
                     {{QStringLiteral("Param"), d.console_key},
                      {QStringLiteral("Param1"), d.number},
                      {QStringLiteral("Param2"), d.channel},
                      {QStringLiteral("Param4"), d.current ? 1 : 0},
                      {QStringLiteral("Param5"), d.power},
                      {QStringLiteral("Param6"), d.version}}},
                    QStringLiteral("Param3"), {}};
    if (d.current)
        row.before.append({QStringLiteral("update MSHTOK  set TEK=0 where KODP=:Key"),
                           {{QStringLiteral("Key"), d.console_key}}});
    return insert_with_next_key(row, connection);
}

void delete_dipstick(int key)
{
    // TEK is cleared together with DEL, so a deleted row can never be the one current_dipstick
    // finds.
    db().exec(QStringLiteral("update MSHTOK  set TEK=0,DEL =1 where KODMS=:Key"), {{QStringLiteral("Key"), key}});
}

void make_dipstick_current(int console_key, int key)
{
    // These are two exec calls, each committed on its own. The order matters: clearing after
    // setting would clear the new mark too. If the second call fails, the console is left with no
    // current dipstick.
    db().exec(QStringLiteral("update MSHTOK  set TEK=0 where KODP=:Key"), {{QStringLiteral("Key"), console_key}});
    db().exec(QStringLiteral("update MSHTOK  set TEK=1  where KODMS=:Key"), {{QStringLiteral("Key"), key}});
}

void fill_empty_dipstick_values()
{
    // Each fix is committed on its own, so a failure in the second one keeps the power fix.
    db().exec(QStringLiteral("update MSHTOK  set POWER=0  where  POWER is null"));
    db().exec(QStringLiteral("update MSHTOK  set N_KANAL=1  where  N_KANAL is null"));
}

} // namespace zire
