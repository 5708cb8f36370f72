// The steps of the schema upgrade, each a literal statement committed on its own.
#include "upgrade.h"

#include <QElapsedTimer>
#include <QHash>

namespace zire {

namespace {

enum class Kind { Placeholder, Column, Table, Always };

struct Step {
    Kind kind;
    const char *table;
    const char *test;      // placeholder: the query that must yield a row; column: the column
    const char *statement; // run when the row, column or table is missing (Always: every time)
    const char *fill;      // run after the statement, when given
};

const Step steps[] = {
    {Kind::Placeholder, "TIPTC", "select * from TIPTC where NUM=0", "insert into TIPTC(NAME,NUM) values('    ',0)", nullptr},
    {Kind::Placeholder, "NP", "select * from NP where KODNP=-1", "insert into NP(KODNP,NAMENP,CODENP,DEL) values(-1,'  ','    ',1)", nullptr},
    {Kind::Column, "TTN_TIME_P", "ERRORS", "alter table TTN_TIME_P add ERRORS varchar(20)", "update TTN_TIME_P set ERRORS=''"},
    {Kind::Column, "MSHTOK", "VERSPO", "alter table MSHTOK add VERSPO numeric(2,0)", "update MSHTOK set VERSPO=0"},
    {Kind::Column, "TTN_TC", "PRIZ_HW", "alter table TTN_TC add PRIZ_HW numeric(2,0)", "update TTN_TC set PRIZ_HW=1"},
    {Kind::Column, "TTN_TC", "PRIZ_P", "alter table TTN_TC add PRIZ_P numeric(2,0)", "update TTN_TC set PRIZ_P=1"},
    {Kind::Column, "TTN_TCY", "PRIZ_HW", "alter table TTN_TCY add PRIZ_HW numeric(2,0)", "update TTN_TCY set PRIZ_HW=1"},
    {Kind::Column, "TTN_TCY", "PRIZ_P", "alter table TTN_TCY add PRIZ_P numeric(2,0)", "update TTN_TCY set PRIZ_P=1"},
    {Kind::Column, "TTN_TIME", "PRIZ_HW", "alter table TTN_TIME add PRIZ_HW numeric(2,0)", "update TTN_TIME set PRIZ_HW=0"},
    {Kind::Column, "TTN_TIME", "PRIZ_P", "alter table TTN_TIME add PRIZ_P numeric(2,0)", "update TTN_TIME set PRIZ_P=0"},
    {Kind::Column, "TTN_TC", "P_20", "alter table TTN_TC add P_20 double precision", "update TTN_TC set P_20=0"},
    {Kind::Column, "TTN_TCY", "P_20", "alter table TTN_TCY add P_20 double precision", "update TTN_TCY set P_20=0"},
    {Kind::Column, "TTN_TIME", "P_20", "alter table TTN_TIME add P_20 double precision", "update TTN_TIME set P_20=0"},
    {Kind::Column, "TTN_TC", "KODSEND", "alter table TTN_TC add KODSEND numeric(9,0)",
     " update TTN_TC set KODSEND   = ( select KODSEND from TTN where TTN.NUMTTN= TTN_TC.NUMTTN)"},
    {Kind::Column, "TTN_TCY", "KODSEND", "alter table TTN_TCY add KODSEND numeric(9,0)",
     " update TTN_TCY set KODSEND   = ( select KODSEND from TTN_Y where TTN_Y.NUMTTN= TTN_TCY.NUMTTN)"},
    {Kind::Column, "TTN_TIME", "KODSEND", "alter table TTN_TIME add KODSEND numeric(9,0)", nullptr},
    {Kind::Column, "TTN_TC", "DATEZ", "alter table TTN_TC add DATEZ Date", "update TTN_TC set DATEZ=DATE1"},
    {Kind::Column, "TTN_TC", "TIMEZ", "alter table TTN_TC add TIMEZ char(8)", "update TTN_TC set TIMEZ=TIME1"},
    {Kind::Column, "TTN_TCY", "DATEZ", "alter table TTN_TCY add DATEZ Date", "update TTN_TCY set DATEZ=DATE1"},
    {Kind::Column, "TTN_TCY", "TIMEZ", "alter table TTN_TCY add TIMEZ char(8)", "update TTN_TCY set TIMEZ=TIME1"},
    {Kind::Column, "TTN_TIME", "DATEZ", "alter table TTN_TIME add DATEZ Date", "update TTN_TIME set DATEZ=DATE1"},
    {Kind::Column, "TTN_TIME", "TIMEZ", "alter table TTN_TIME add TIMEZ char(8)", "update TTN_TIME set TIMEZ=TIME1"},
    {Kind::Column, "TTN_TIME_P", "DATEZ", "alter table TTN_TIME_P add DATEZ Date", "update TTN_TIME_P set DATEZ=DATE1"},
    {Kind::Column, "TTN_TIME_P", "TIMEZ", "alter table TTN_TIME_P add TIMEZ char(8)", "update TTN_TIME_P set TIMEZ=TIME1"},
    {Kind::Placeholder, "POSTAV", "select * from POSTAV where KODSEND=-1", "insert into POSTAV(NAMESEND,KODSEND,DEL) values('   ',-1,1)", nullptr},
    {Kind::Column, "TTN_TC", "N_NAKLAD", "alter table TTN_TC add N_NAKLAD varchar(20)", "update TTN_TC set N_NAKLAD=''"},
    {Kind::Column, "TTN_TCY", "N_NAKLAD", "alter table TTN_TCY add N_NAKLAD varchar(20)", "update TTN_TCY set N_NAKLAD=''"},
    {Kind::Column, "TTN_TIME", "N_NAKLAD", "alter table TTN_TIME add N_NAKLAD varchar(20)", nullptr},
    {Kind::Always, "TTN_Y", nullptr, "alter table TTN_Y alter FIO type varchar(50) CHARACTER SET WIN1251", nullptr},
    {Kind::Column, "TTN_TC", "NUMZ", "alter table TTN_TC add NUMZ numeric(4)", "update TTN_TC set NUMZ=1"},
    {Kind::Column, "TTN_TCY", "NUMZ", "alter table TTN_TCY add NUMZ numeric(4)", "update TTN_TCY set NUMZ=1"},
    // The rows two PCs adding keys at once lock (see new_keys.h).
    {Kind::Table, "KEYLOCK", nullptr,
     "create table KEYLOCK (TNAME varchar(31) character set WIN1251, ADDED integer)", nullptr},
    {Kind::Placeholder, "KEYLOCK", "select * from KEYLOCK where TNAME='NP'", "insert into KEYLOCK(TNAME,ADDED) values('NP',0)", nullptr},
    {Kind::Placeholder, "KEYLOCK", "select * from KEYLOCK where TNAME='OPERATOR'", "insert into KEYLOCK(TNAME,ADDED) values('OPERATOR',0)", nullptr},
    {Kind::Placeholder, "KEYLOCK", "select * from KEYLOCK where TNAME='POSTAV'", "insert into KEYLOCK(TNAME,ADDED) values('POSTAV',0)", nullptr},
    {Kind::Placeholder, "KEYLOCK", "select * from KEYLOCK where TNAME='ADDRPULT'", "insert into KEYLOCK(TNAME,ADDED) values('ADDRPULT',0)", nullptr},
    {Kind::Placeholder, "KEYLOCK", "select * from KEYLOCK where TNAME='MSHTOK'", "insert into KEYLOCK(TNAME,ADDED) values('MSHTOK',0)", nullptr},
};

const QStringList tank_car_columns = {
    "NUMTTN", "KODNP", "NUM_TC", "TIP_TC", "PRIZN_TC", "DATE1", "TIME1", "DD", "MM", "YYYY", "HH", "NN",
    "HF", "HW", "T", "P", "V", "M", "NUMTIP_TC", "NUM_PK", "H_NAK", "T_NAK", "P_NAK", "M_NAK", "PLOMBA",
    "V1", "M1", "VW", "POG_PROC", "POG_M", "PRIZ_HW", "PRIZ_P", "P_20", "KODSEND", "N_NAKLAD", "NUMZ",
    "DATEZ", "TIMEZ"};

QStringList task_entry_columns()
{
    QStringList c = tank_car_columns;
    c.removeAll(QStringLiteral("NUMZ"));
    c.replace(c.indexOf(QStringLiteral("PRIZN_TC")), QStringLiteral("PRIZN"));
    c.prepend(QStringLiteral("NUM_Z"));
    return c;
}

QStringList &statements_run()
{
    static QStringList list;
    return list;
}

QList<qint64> &durations()
{
    static QList<qint64> list;
    return list;
}

// Told of each statement that changes an older database, before it runs;
// the unconditional step of every start is not told.
UpgradeProgress progress_hook;

void run(Database &db, const QString &sql, bool tell = true)
{
    if (tell && progress_hook)
        progress_hook(sql);
    statements_run().append(sql);
    QElapsedTimer t;
    t.start();
    db.exec(sql);
    durations().append(t.elapsed());
}

bool yields_row(Database &db, const QString &sql)
{
    return !db.select(sql).isEmpty();
}

// Moves each column this upgrade adds (or an earlier program appended) to
// just behind its predecessor in the current order. Columns the current
// order does not know are left where they are.
void restore_order(Database &db, const QString &table, const QStringList &added)
{
    const QStringList wanted = schema_columns(table);
    QStringList present = db.columns(table);
    for (const QString &column : wanted) {
        if (!added.contains(column) || !present.contains(column))
            continue;
        int pred = -1;
        for (int i = wanted.indexOf(column) - 1; i >= 0 && pred < 0; --i)
            pred = present.indexOf(wanted[i]);
        // 0-based place right behind the predecessor; a column that moves
        // right leaves its old place, so the predecessor's index is its own.
        const int current = present.indexOf(column);
        const int target = current < pred ? pred : pred + 1;
        if (current == target)
            continue;
        run(db, QStringLiteral("alter table %1 alter column %2 position %3").arg(table, column).arg(target + 1));
        present = db.columns(table);
    }
}

} // namespace

QStringList schema_columns(const QString &table)
{
    if (table == QLatin1String("TTN_TC") || table == QLatin1String("TTN_TCY"))
        return tank_car_columns;
    if (table == QLatin1String("TTN_TIME"))
        return task_entry_columns();
    if (table == QLatin1String("TTN_TIME_P"))
        return {"NUM_Z", "KODNP", "NUM_TC", "TIP_TC", "KOL_TC", "DATE1", "TIME1", "DD", "MM", "YYYY", "HH", "NN",
                "HF", "HW", "T", "P", "NUMTTN", "ERRORS", "DATEZ", "TIMEZ"};
    if (table == QLatin1String("MSHTOK"))
        return {"KODMS", "KODP", "N_MS", "N_KANAL", "POWER", "VERSPO", "TEK", "DEL"};
    return {};
}

const QStringList &last_upgrade_statements()
{
    return statements_run();
}

const QList<qint64> &last_upgrade_durations_ms()
{
    return durations();
}

void run_schema_upgrade(Database &db, const UpgradeProgress &progress)
{
    progress_hook = progress;
    struct Unhook {
        ~Unhook() { progress_hook = nullptr; }
    } unhook;
    statements_run().clear();
    durations().clear();
    QHash<QString, QStringList> upgraded; // table -> columns the steps deal with
    for (const Step &step : steps) {
        const QString table = QString::fromLatin1(step.table);
        switch (step.kind) {
        case Kind::Placeholder:
            if (!yields_row(db, QString::fromLatin1(step.test)))
                run(db, QString::fromLatin1(step.statement));
            break;
        case Kind::Column: {
            const QString column = QString::fromLatin1(step.test);
            upgraded[table].append(column);
            if (db.columns(table).contains(column))
                break;
            run(db, QString::fromLatin1(step.statement));
            if (step.fill)
                run(db, QString::fromLatin1(step.fill));
            break;
        }
        case Kind::Table:
            if (!yields_row(db, QStringLiteral("select 1 from RDB$RELATIONS where RDB$RELATION_NAME = '%1'").arg(table)))
                run(db, QString::fromLatin1(step.statement));
            break;
        case Kind::Always:
            run(db, QString::fromLatin1(step.statement), false);
            break;
        }
    }
    // The copies by position (task save, archiving) need the current order.
    for (const char *table : {"TTN_TIME_P", "MSHTOK", "TTN_TC", "TTN_TCY", "TTN_TIME"})
        restore_order(db, QString::fromLatin1(table), upgraded.value(QString::fromLatin1(table)));
}

} // namespace zire
