// The steps of the schema upgrade, each a literal statement committed on its own.
#include "upgrade.h"

#include "journal.h"

#include <QElapsedTimer>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace zire {

namespace {

// Working: a working table that must be a global temporary table keeping
// its rows until the connection ends (an ordinary one of an older release is
// dropped, its rows being scratch, and made again). FioType: the archive's
// FIO column, altered only while its type differs. Missing: a named object
// (index, exception, trigger) made when the system tables lack it.
enum class Kind { Placeholder, Column, Table, Working, FioType, Missing };

struct Step {
    Kind kind;
    const char *table;
    const char *test;      // placeholder: the query that must yield a row; column: the column
    const char *statement; // run when the row, column or table is missing (Always: every time)
    const char *fill;      // run after the statement, when given
};

const char *const ttn_time_create =
    "create global temporary table TTN_TIME (NUM_Z integer, NUMTTN numeric(9,0), KODNP integer, "
    "NUM_TC varchar(9) character set WIN1251, TIP_TC varchar(9) character set WIN1251, PRIZN integer, DATE1 date, "
    "TIME1 char(8) character set WIN1251, DD integer, MM integer, YYYY integer, HH integer, NN integer, "
    "HF numeric(15,3), HW numeric(15,3), T numeric(15,3), P numeric(15,3), V numeric(15,3), M numeric(15,3), "
    "NUMTIP_TC integer, NUM_PK varchar(20) character set WIN1251, H_NAK numeric(15,3), T_NAK numeric(15,3), "
    "P_NAK numeric(15,3), M_NAK numeric(15,3), PLOMBA varchar(11) character set WIN1251, V1 numeric(15,3), "
    "M1 numeric(15,3), VW numeric(15,3), POG_PROC numeric(15,4), POG_M numeric(15,3), PRIZ_HW numeric(2,0), "
    "PRIZ_P numeric(2,0), P_20 double precision, KODSEND numeric(9,0), N_NAKLAD varchar(20) character set WIN1251, "
    "DATEZ date, TIMEZ char(8) character set WIN1251) on commit preserve rows";

const char *const repttn_create =
    "create table REPTTN (DATE1 date, TIME1 char(8), NUMTTN numeric(9), KOL_TC numeric(3), "
    "TIP_BD varchar(15) character set WIN1251, FIO varchar(50) character set WIN1251, "
    "NAMENP varchar(30) character set WIN1251, NUM_TC varchar(9) character set WIN1251, "
    "TIP_TC varchar(9) character set WIN1251, HF numeric(12,1), T numeric(12,1), P numeric(12,1), "
    "V numeric(12,1), M numeric(12,1), POG_PROC numeric(12,2), POG_M numeric(12,1))";

const char *const repaktp_create =
    "create table REPAKTP (NUM_TC varchar(9) character set WIN1251, "
    "TIP_TC varchar(9) character set WIN1251, HF numeric(12,2), T numeric(12,2), P numeric(12,2), "
    "V numeric(12,2), M numeric(12,2), M_NAK numeric(12,2), T_NAK numeric(12,2), P_NAK numeric(12,2), "
    "H_NAK numeric(12,2), M_WT numeric(12,2), NUM_PK varchar(20) character set WIN1251, PLOMBA char(11), "
    "OT_F numeric(8,2), OT_SI numeric(8,2), OT_EU numeric(8,2))";

const char *const journal_create =
    "create table JOURNAL (ID bigint not null primary key, EVENT_TIME timestamp not null, "
    "PC varchar(63) character set UTF8 not null, OS_USER varchar(63) character set UTF8 not null, "
    "OPERATOR varchar(50) character set UTF8, KIND varchar(31) character set UTF8 not null, "
    "OBJ varchar(15) character set UTF8, NUMTTN numeric(9,0), NUM_TC varchar(9) character set UTF8, "
    "OBJ_KEY varchar(60) character set UTF8, BEFORE_TEXT blob sub_type text character set UTF8, "
    "AFTER_TEXT blob sub_type text character set UTF8, PREV_DIGEST char(64) character set ASCII not null, "
    "DIGEST char(64) character set ASCII not null)";

const Step steps[] = {
    {Kind::Placeholder, "TIPTC", "select * from TIPTC where NUM=0", "insert into TIPTC(NAME,NUM) values('    ',0)", nullptr},
    {Kind::Placeholder, "NP", "select * from NP where KODNP=-1", "insert into NP(KODNP,NAMENP,CODENP,DEL) values(-1,'  ','    ',1)", nullptr},
    // Each PC's working rows its own; made whole, so the column steps of
    // TTN_TIME below find every column in place.
    {Kind::Working, "TTN_TIME", nullptr, ttn_time_create, nullptr},
    // The report tables, which an older program created at its first print.
    {Kind::Table, "REPTTN", nullptr, repttn_create, nullptr},
    {Kind::Table, "REPAKTP", nullptr, repaktp_create, nullptr},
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
    {Kind::FioType, "TTN_Y", nullptr, "alter table TTN_Y alter FIO type varchar(50) CHARACTER SET WIN1251", nullptr},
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
    // The journal of changes, its head's lock row and the trigger that keeps its rows as written.
    {Kind::Table, "JOURNAL", nullptr, journal_create, nullptr},
    {Kind::Missing, "JOURNAL", "select 1 from RDB$INDICES where RDB$INDEX_NAME='JOURNAL_EVENT_TIME'",
     "create index JOURNAL_EVENT_TIME on JOURNAL (EVENT_TIME)", nullptr},
    {Kind::Missing, "JOURNAL", "select 1 from RDB$EXCEPTIONS where RDB$EXCEPTION_NAME='JOURNAL_FIXED'",
     "create exception JOURNAL_FIXED 'JOURNAL rows are never changed or deleted'", nullptr},
    {Kind::Missing, "JOURNAL", "select 1 from RDB$TRIGGERS where RDB$TRIGGER_NAME='JOURNAL_FIXED'",
     "create trigger JOURNAL_FIXED for JOURNAL active before update or delete position 0 as "
     "begin exception JOURNAL_FIXED; end", nullptr},
    {Kind::Placeholder, "KEYLOCK", "select * from KEYLOCK where TNAME='JOURNAL'", "insert into KEYLOCK(TNAME,ADDED) values('JOURNAL',0)", nullptr},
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

// One pass over the steps: either it runs them, or (planning) it only
// notes what it would run, changing nothing.
struct Pass {
    Pass(Database &d, bool plan) : db(d), planning(plan) {}
    Database &db;
    bool planning = false;
    QStringList planned;
    // Told of each statement that changes an older database, before it runs.
    UpgradeProgress progress;

    void run(const QString &sql)
    {
        if (planning) {
            planned.append(sql);
            return;
        }
        if (progress)
            progress(sql);
        statements_run().append(sql);
        QElapsedTimer t;
        t.start();
        db.exec(sql);
        durations().append(t.elapsed());
    }

    // A test query; while planning, a test that cannot run (its table is
    // still to be made) counts as failed.
    bool yields_row(const QString &sql)
    {
        if (!planning)
            return !db.select(sql).isEmpty();
        try {
            return !db.select(sql).isEmpty();
        } catch (const DbError &) {
            return false;
        }
    }

    QStringList columns(const QString &table)
    {
        if (!planning)
            return db.columns(table);
        try {
            return db.columns(table);
        } catch (const DbError &) {
            return {};
        }
    }

    // Moves each column this upgrade adds (or an earlier program appended) to
    // just behind its predecessor in the current order. Columns the current
    // order does not know are left where they are.
    void restore_order(const QString &table, const QStringList &added)
    {
        const QStringList wanted = schema_columns(table);
        QStringList present = columns(table);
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
            run(QStringLiteral("alter table %1 alter column %2 position %3").arg(table, column).arg(target + 1));
            if (planning) {
                present.move(current, target);
                continue;
            }
            present = db.columns(table);
        }
    }

    // RDB$RELATION_TYPE: 4 is a global temporary table that keeps its rows
    // until the connection ends; no row, no table.
    std::optional<int> relation_type(const QString &table)
    {
        const Rows rows = db.select(
            QStringLiteral("select coalesce(RDB$RELATION_TYPE, 0) from RDB$RELATIONS where RDB$RELATION_NAME = :T"),
            {{QStringLiteral("T"), table}});
        if (rows.isEmpty())
            return std::nullopt;
        return rows.first().value(0).toInt();
    }

    bool fio_type_current()
    {
        return yields_row(QStringLiteral(
            "select 1 from RDB$RELATION_FIELDS rf join RDB$FIELDS f on f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
            "where rf.RDB$RELATION_NAME = 'TTN_Y' and rf.RDB$FIELD_NAME = 'FIO' and f.RDB$FIELD_TYPE = 37 "
            "and f.RDB$CHARACTER_LENGTH = 50 and f.RDB$CHARACTER_SET_ID = (select RDB$CHARACTER_SET_ID from "
            "RDB$CHARACTER_SETS where RDB$CHARACTER_SET_NAME = 'WIN1251')"));
    }

    void go()
    {
        QHash<QString, QStringList> upgraded; // table -> columns the steps deal with
        for (const Step &step : steps) {
            const QString table = QString::fromLatin1(step.table);
            switch (step.kind) {
            case Kind::Placeholder:
            case Kind::Missing:
                if (!yields_row(QString::fromLatin1(step.test)))
                    run(QString::fromLatin1(step.statement));
                break;
            case Kind::Column: {
                const QString column = QString::fromLatin1(step.test);
                upgraded[table].append(column);
                if (columns(table).contains(column))
                    break;
                run(QString::fromLatin1(step.statement));
                if (step.fill)
                    run(QString::fromLatin1(step.fill));
                break;
            }
            case Kind::Table:
                if (!relation_type(table))
                    run(QString::fromLatin1(step.statement));
                break;
            case Kind::Working: {
                const std::optional<int> type = relation_type(table);
                if (type == 4)
                    break;
                if (type)
                    run(QStringLiteral("drop table ") + table);
                run(QString::fromLatin1(step.statement));
                break;
            }
            case Kind::FioType:
                if (!fio_type_current())
                    run(QString::fromLatin1(step.statement));
                break;
            }
        }
        // The copies by position (task save, archiving) need the current order.
        for (const char *table : {"TTN_TIME_P", "MSHTOK", "TTN_TC", "TTN_TCY", "TTN_TIME"})
            restore_order(QString::fromLatin1(table), upgraded.value(QString::fromLatin1(table)));
    }
};

bool changes_schema(const QString &statement)
{
    static const QRegularExpression ddl(QStringLiteral("^\\s*(alter|create|drop)\\b"),
                                        QRegularExpression::CaseInsensitiveOption);
    return ddl.match(statement).hasMatch();
}

// The upgrade's journal event: each statement run, in order, and the
// failure that stopped it, if any. The journal itself may be what it made.
void record_upgrade(Database &db, const QString &failure)
{
    if (statements_run().isEmpty()
        || db.select(QStringLiteral("select 1 from RDB$RELATIONS where RDB$RELATION_NAME = 'JOURNAL'")).isEmpty())
        return;
    JournalEvent e;
    e.kind = QStringLiteral("SCHEMA_UPGRADE");
    e.object = QStringLiteral("DATABASE");
    e.after.insert(QStringLiteral("STATEMENTS"), QString::number(statements_run().size()));
    for (int i = 0; i < statements_run().size(); ++i)
        e.after.insert(QStringLiteral("S%1").arg(i + 1, 3, 10, QLatin1Char('0')), statements_run()[i].trimmed());
    if (!failure.isEmpty())
        e.after.insert(QStringLiteral("FAILED"), failure);
    record_event(db.connection(), e);
}

} // namespace

SchemaOutOfDate::SchemaOutOfDate(const QString &user, const QStringList &statements)
    : DbError(QStringLiteral("schema out of date; %1 may not change it").arg(user)), user_(user),
      statements_(statements)
{
}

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

QStringList planned_upgrade(Database &db)
{
    Pass pass(db, true);
    pass.go();
    return pass.planned;
}

bool may_change_schema(Database &db)
{
    const Rows rows = db.select(QStringLiteral(
        "select CURRENT_USER, CURRENT_ROLE, (select first 1 RDB$OWNER_NAME from RDB$RELATIONS where "
        "RDB$RELATION_NAME = 'TTN') from RDB$DATABASE"));
    if (rows.isEmpty())
        return false;
    const QString user = rows.first().value(0).toString().trimmed().toUpper();
    const QString role = rows.first().value(1).toString().trimmed().toUpper();
    const QString owner = rows.first().value(2).toString().trimmed().toUpper();
    return user == QLatin1String("SYSDBA") || role == QLatin1String("RDB$ADMIN") || user == owner;
}

QStringList login_grants(Database &db, const QString &user)
{
    QStringList grants;
    for (const QSqlRecord &r : db.select(QStringLiteral(
             "select trim(RDB$RELATION_NAME) from RDB$RELATIONS where coalesce(RDB$SYSTEM_FLAG, 0) = 0 "
             "and RDB$VIEW_BLR is null order by 1")))
    {
        // The journal is read and added to, never changed.
        const QString table = r.value(0).toString();
        const QString rights = table == QLatin1String("JOURNAL") ? QStringLiteral("select, insert")
                                                                  : QStringLiteral("select, insert, update, delete");
        grants << QStringLiteral("grant %1 on %2 to %3").arg(rights, table, user);
    }
    for (const QSqlRecord &r : db.select(QStringLiteral(
             "select trim(RDB$PROCEDURE_NAME) from RDB$PROCEDURES where coalesce(RDB$SYSTEM_FLAG, 0) = 0 order by 1")))
        grants << QStringLiteral("grant execute on procedure %1 to %2").arg(r.value(0).toString(), user);
    for (const QSqlRecord &r : db.select(QStringLiteral(
             "select trim(RDB$GENERATOR_NAME) from RDB$GENERATORS where coalesce(RDB$SYSTEM_FLAG, 0) = 0 order by 1")))
        grants << QStringLiteral("grant usage on generator %1 to %2").arg(r.value(0).toString(), user);
    return grants;
}

QStringList zire_logins(Database &db)
{
    // User type 8: a user, not a procedure or a role.
    QStringList logins;
    for (const QSqlRecord &r : db.select(QStringLiteral(
             "select distinct trim(RDB$USER) from RDB$USER_PRIVILEGES where RDB$RELATION_NAME = 'TTN' and "
             "RDB$PRIVILEGE = 'S' and RDB$USER_TYPE = 8 and RDB$USER <> 'SYSDBA' and RDB$USER <> (select first 1 "
             "RDB$OWNER_NAME from RDB$RELATIONS where RDB$RELATION_NAME = 'TTN') order by 1")))
        logins << r.value(0).toString();
    return logins;
}

void run_schema_upgrade(Database &db, const UpgradeProgress &progress)
{
    statements_run().clear();
    durations().clear();
    // Planned first: a login that may not change the schema changes nothing
    // at all, rather than stopping halfway through.
    const QStringList planned = planned_upgrade(db);
    if (planned.isEmpty())
        return;
    if (std::any_of(planned.cbegin(), planned.cend(), changes_schema) && !may_change_schema(db))
        throw SchemaOutOfDate(db.connection().userName(), planned);
    // A table made again (TTN_TIME) or made new has no grants yet: the
    // logins of Zire get theirs, as zire-setup --create-login gave them.
    const QStringList logins = zire_logins(db);
    Pass pass(db, false);
    pass.progress = progress;
    try {
        pass.go();
    } catch (const DbError &e) {
        // What ran before the failure stays done: the journal says so too,
        // when it is there already. The failure itself is what is reported.
        try {
            record_upgrade(db, e.text());
        } catch (const DbError &) {
        }
        throw;
    }
    if (std::any_of(planned.cbegin(), planned.cend(), changes_schema))
        for (const QString &login : logins)
            for (const QString &grant : login_grants(db, login))
                db.exec(grant);
    record_upgrade(db, QString());
}

} // namespace zire
