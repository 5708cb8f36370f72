// Reference-table statements, one short committed transaction each.
#include "refdata_store.h"

namespace zire::refdata {

namespace {

bool any_row(const QString &sql, const QVariantMap &params)
{
    return !db().select(sql, params).isEmpty();
}

// True while a tank car, current (TTN_TC) or archived (TTN_TCY), holds the key.
bool tank_cars_refer(const QString &key_column, int key)
{
    const QVariantMap p{{QStringLiteral("Key"), key}};
    for (const QString &table : {QStringLiteral("TTN_TC"), QStringLiteral("TTN_TCY")})
        if (any_row(QStringLiteral("select first 1 %1 from %2 where %1=:Key").arg(key_column, table), p))
            return true;
    return false;
}
} // namespace

QString char_text(const QSqlRecord &row, const QString &column)
{
    QString t = row.value(column).toString();
    int n = int(t.size());
    while (n > 0 && t[n - 1] == QLatin1Char(' '))
        --n;
    t.truncate(n);
    return t;
}

QString varchar_text(const QSqlRecord &row, const QString &column)
{
    return row.value(column).toString();
}

QString pad_product_code(const QString &code)
{
    return code.rightJustified(4, QLatin1Char('0'));
}

QSqlDatabase shared_connection()
{
    return db().connection();
}

// Products ------------------------------------------------------------------

Rows live_products()
{
    return db().select(QStringLiteral("select * from NP where DEL=0 order by NAMENP"));
}

bool product_name_exists(const QString &name, bool live_only)
{
    return any_row(live_only ? QStringLiteral("select * from NP where NAMENP=:Name and DEL=0")
                             : QStringLiteral("select * from NP where NAMENP=:Name"),
                   {{QStringLiteral("Name"), name}});
}

bool product_code_exists(const QString &code, bool live_only)
{
    return any_row(live_only ? QStringLiteral("select * from NP where CODENP=:Code and DEL=0")
                             : QStringLiteral("select * from NP where CODENP=:Code"),
                   {{QStringLiteral("Code"), code}});
}

int add_product(const QString &name, const QString &padded_code, QSqlDatabase connection)
{
    return insert_with_next_key(
        {QStringLiteral("NP"), QStringLiteral("KODNP"),
         {QStringLiteral("insert into NP(KODNP,NAMENP,CODENP,DEL) values(:Param1,:Param2,:Param3,0)"),
          {{QStringLiteral("Param2"), name}, {QStringLiteral("Param3"), padded_code}}},
         QStringLiteral("Param1"), {}},
        connection);
}

void update_product(int key, const QString &name, const QString &padded_code)
{
    db().exec(QStringLiteral("update NP set NAMENP=:Name,CODENP = :Code where KODNP=:Key"),
              {{QStringLiteral("Name"), name}, {QStringLiteral("Code"), padded_code},
               {QStringLiteral("Key"), key}});
}

bool product_in_use(int key)
{
    return tank_cars_refer(QStringLiteral("KODNP"), key);
}

void delete_product(int key)
{
    db().exec(QStringLiteral("delete from NP where KODNP=:Key"), {{QStringLiteral("Key"), key}});
}

// Operators -----------------------------------------------------------------

Rows live_operators()
{
    return db().select(QStringLiteral("select * from OPERATOR where DEL=0 order by FIO"));
}

bool operator_exists(const QString &fio)
{
    return any_row(QStringLiteral("select * from OPERATOR where FIO=:Fio"), {{QStringLiteral("Fio"), fio}});
}

int add_operator(const QString &fio, const QString &code, QSqlDatabase connection)
{
    return insert_with_next_key(
        {QStringLiteral("OPERATOR"), QStringLiteral("KODOP"),
         {QStringLiteral("insert into OPERATOR(KODOP,FIO,CODEOP,DEL) values(:Param1,:Param2,:Param3,0)"),
          {{QStringLiteral("Param2"), fio}, {QStringLiteral("Param3"), code}}},
         QStringLiteral("Param1"), {}},
        connection);
}

void delete_operator(int key)
{
    db().exec(QStringLiteral("delete from OPERATOR where KODOP=:Key"), {{QStringLiteral("Key"), key}});
}

// Suppliers -----------------------------------------------------------------

Rows live_suppliers()
{
    return db().select(QStringLiteral("select * from POSTAV where DEL=0 order by NAMESEND"));
}

bool supplier_exists(const QString &name)
{
    return any_row(QStringLiteral("select * from POSTAV where NAMESEND=:Name"), {{QStringLiteral("Name"), name}});
}

int add_supplier(const QString &name, QSqlDatabase connection)
{
    return insert_with_next_key(
        {QStringLiteral("POSTAV"), QStringLiteral("KODSEND"),
         {QStringLiteral("insert into POSTAV(KODSEND,NAMESEND,DEL) values(:Param1,:Param2,0)"),
          {{QStringLiteral("Param2"), name}}},
         QStringLiteral("Param1"), {}},
        connection);
}

void update_supplier(int key, const QString &name)
{
    db().exec(QStringLiteral("update POSTAV set NAMESEND=:Name where KODSEND=:Key"),
              {{QStringLiteral("Name"), name}, {QStringLiteral("Key"), key}});
}

bool supplier_in_use(int key)
{
    return tank_cars_refer(QStringLiteral("KODSEND"), key);
}

void delete_supplier(int key)
{
    db().exec(QStringLiteral("delete from POSTAV where KODSEND=:Key"), {{QStringLiteral("Key"), key}});
}

// Custodian and bailor ------------------------------------------------------

std::optional<QStringList> party(int kind)
{
    const Rows rows = db().select(QStringLiteral("select * from XRAN where PR=:Kind"),
                                  {{QStringLiteral("Kind"), kind}});
    if (rows.isEmpty())
        return std::nullopt;
    const QSqlRecord &r = rows.first();
    return QStringList{varchar_text(r, QStringLiteral("NAMEX")), varchar_text(r, QStringLiteral("ADDR")),
                       varchar_text(r, QStringLiteral("TEL")), varchar_text(r, QStringLiteral("FAX"))};
}

void save_party(int kind, const QStringList &fields)
{
    const QVariantMap p{{QStringLiteral("P"), fields.value(0)}, {QStringLiteral("P1"), fields.value(1)},
                        {QStringLiteral("P2"), fields.value(2)}, {QStringLiteral("P3"), fields.value(3)},
                        {QStringLiteral("P4"), kind}};
    if (party(kind))
        db().exec(QStringLiteral("update XRAN set NAMEX=:P,ADDR=:P1,TEL=:P2,FAX=:P3 where PR=:P4"), p);
    else
        db().exec(QStringLiteral("insert into XRAN(NAMEX,ADDR,TEL,FAX,PR) values(:P,:P1,:P2,:P3,:P4)"), p);
}

// Shipping station ----------------------------------------------------------

std::optional<QString> station()
{
    const Rows rows = db().select(QStringLiteral("select * from  STN"));
    if (rows.isEmpty())
        return std::nullopt;
    return varchar_text(rows.first(), QStringLiteral("NAMESTN"));
}

void save_station(const QString &name)
{
    const QVariantMap p{{QStringLiteral("Name"), name}};
    if (station())
        db().exec(QStringLiteral("update  STN set NAMESTN=:Name"), p);
    else
        db().exec(QStringLiteral("insert into  STN values(:Name)"), p);
}

} // namespace zire::refdata
