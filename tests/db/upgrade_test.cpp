// The start-up schema upgrade on databases of older releases, made by the fixture scripts.
#include "database.h"
#include "dbtestsupport.h"
#include "expected_schema.h"
#include "fixtures.h"
#include "testsupport.h"
#include "upgrade.h"

#include <QDate>
#include <QMap>
#include <QSqlField>
#include <gtest/gtest.h>

using namespace zire;
using namespace zire::test;

namespace {

using Row = QMap<QString, QString>;

// The widening of TTN_Y.FIO is named once because the expected list uses it, and the test later
// reads back the column's length, character set and text.
const QString fio_step = "alter table TTN_Y alter FIO type varchar(50) CHARACTER SET WIN1251";

// Every statement the upgrade runs on the first release, in its order.
const QStringList first_release_upgrade = {
    "insert into TIPTC(NAME,NUM) values('    ',0)",
    "insert into NP(KODNP,NAMENP,CODENP,DEL) values(-1,'  ','    ',1)",
    // TTN_TIME made again as each connection's own; the report tables made.
    "drop table TTN_TIME", "create global temporary table TTN_TIME (",
    "create table REPTTN (", "create table REPAKTP (",
    "alter table TTN_TIME_P add ERRORS varchar(20)", "update TTN_TIME_P set ERRORS=''",
    "alter table MSHTOK add VERSPO numeric(2,0)", "update MSHTOK set VERSPO=0",
    "alter table TTN_TC add PRIZ_HW numeric(2,0)", "update TTN_TC set PRIZ_HW=1",
    "alter table TTN_TC add PRIZ_P numeric(2,0)", "update TTN_TC set PRIZ_P=1",
    "alter table TTN_TCY add PRIZ_HW numeric(2,0)", "update TTN_TCY set PRIZ_HW=1",
    "alter table TTN_TCY add PRIZ_P numeric(2,0)", "update TTN_TCY set PRIZ_P=1",
    "alter table TTN_TC add P_20 double precision", "update TTN_TC set P_20=0",
    "alter table TTN_TCY add P_20 double precision", "update TTN_TCY set P_20=0",
    "alter table TTN_TC add KODSEND numeric(9,0)",
    " update TTN_TC set KODSEND   = ( select KODSEND from TTN where TTN.NUMTTN= TTN_TC.NUMTTN)",
    "alter table TTN_TCY add KODSEND numeric(9,0)",
    " update TTN_TCY set KODSEND   = ( select KODSEND from TTN_Y where TTN_Y.NUMTTN= TTN_TCY.NUMTTN)",
    "alter table TTN_TC add DATEZ Date", "update TTN_TC set DATEZ=DATE1",
    "alter table TTN_TC add TIMEZ char(8)", "update TTN_TC set TIMEZ=TIME1",
    "alter table TTN_TCY add DATEZ Date", "update TTN_TCY set DATEZ=DATE1",
    "alter table TTN_TCY add TIMEZ char(8)", "update TTN_TCY set TIMEZ=TIME1",
    "alter table TTN_TIME_P add DATEZ Date", "update TTN_TIME_P set DATEZ=DATE1",
    "alter table TTN_TIME_P add TIMEZ char(8)", "update TTN_TIME_P set TIMEZ=TIME1",
    "insert into POSTAV(NAMESEND,KODSEND,DEL) values('   ',-1,1)",
    "alter table TTN_TC add N_NAKLAD varchar(20)", "update TTN_TC set N_NAKLAD=''",
    "alter table TTN_TCY add N_NAKLAD varchar(20)", "update TTN_TCY set N_NAKLAD=''",
    fio_step,
    "alter table TTN_TC add NUMZ numeric(4)", "update TTN_TC set NUMZ=1",
    "alter table TTN_TCY add NUMZ numeric(4)", "update TTN_TCY set NUMZ=1",
    "create table KEYLOCK (",
    "insert into KEYLOCK(TNAME,ADDED) values('NP',0)",
    "insert into KEYLOCK(TNAME,ADDED) values('OPERATOR',0)",
    "insert into KEYLOCK(TNAME,ADDED) values('POSTAV',0)",
    "insert into KEYLOCK(TNAME,ADDED) values('ADDRPULT',0)",
    "insert into KEYLOCK(TNAME,ADDED) values('MSHTOK',0)",
    // The journal of changes, its indices, the trigger that keeps its rows, its head's lock row.
    "create table JOURNAL (",
    "create index JOURNAL_EVENT_TIME on JOURNAL (EVENT_TIME)",
    "create exception JOURNAL_FIXED 'JOURNAL rows are never changed or deleted'",
    "create trigger JOURNAL_FIXED for JOURNAL active before update or delete position 0 as begin exception "
    "JOURNAL_FIXED; end",
    "insert into KEYLOCK(TNAME,ADDED) values('JOURNAL',0)",
    // Added columns go back to their places: VERSPO before TEK, N_NAKLAD and NUMZ before DATEZ.
    "alter table MSHTOK alter column VERSPO position 6",
    "alter table TTN_TC alter column N_NAKLAD position 35",
    "alter table TTN_TC alter column NUMZ position 36",
    "alter table TTN_TCY alter column N_NAKLAD position 35",
    "alter table TTN_TCY alter column NUMZ position 36",
};

// The statements run, each "create" cut after its "(" (the column lists are
// checked through the tables themselves).
QStringList statements_run()
{
    // The statements the latest upgrade run recorded, taken as a copy, so the edits below touch
    // only this list.
    QStringList run = last_upgrade_statements();
    for (QString &s : run)
        if (s.startsWith("create ") && s.contains(" table "))
            s = s.left(s.indexOf('(') + 1);
    return run;
}

// Turns a field into text so whole rows compare as strings. Null gives "NULL", unlike empty text,
// so a NULL KODSEND and an empty N_NAKLAD stay apart.
QString cell(const QVariant &v)
{
    if (v.isNull())
        return "NULL";
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(Qt::ISODate);
    // Fifteen significant digits with 'g' keeps a zero P_20 as "0", the value the expected rows
    // use.
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 15);
    // Trimming drops the padding of char columns, so TIMEZ char(8) holding "09:59" reads "09:59".
    // The placeholder checks wrap values in brackets so that their blanks survive.
    return v.toString().trimmed();
}

// Every row of a table by column name, in a stable order.
QVector<Row> rows_of(Database &db, const QString &table, const QString &order)
{
    // Rows are keyed by column name, not position, so moving a column leaves a row equal to its
    // snapshot, and only expect_schema_order sees the order.
    QVector<Row> rows;
    for (const auto &rec : db.select("select * from " + table + " order by " + order)) {
        Row r;
        for (int i = 0; i < rec.count(); ++i)
            r[rec.fieldName(i)] = cell(rec.value(i));
        rows << r;
    }
    return rows;
}

// A table and the order-by clause that makes its row i before the upgrade line up with row i after
// it.
struct Table { QString name; QString order; };
const Table upgraded_tables[] = {
    {"TTN_TC", "NUMTTN, NUM_TC"}, {"TTN_TCY", "NUMTTN, NUM_TC"}, {"TTN_TIME", "NUM_Z"},
    {"TTN_TIME_P", "NUM_Z"}, {"MSHTOK", "KODMS"}, {"TTN", "NUMTTN"}, {"TTN_Y", "NUMTTN"},
};

// Each test opens a database through one of the helpers below, which snapshots its rows before
// run_schema_upgrade is called; expect_rows compares against that snapshot.
class Upgrade : public ::testing::Test {
protected:
    // db refers to the shared Database::current(), so each test closes it before the next one
    // opens its own file.
    void TearDown() override { db.close(); }
    void open_fixture(const QString &fixture)
    {
        // Builds Zire.gdb in the home's data folder straight from a fixture script and opens it
        // with the default login ({}).
        make_database_from_fixture(home.data("Zire.gdb"), fixture);
        db.open(home.data("Zire.gdb"), {});
        snapshot();
    }
    void open_supplied_with(const QString &fixture)
    {
        // Starts from the installed database and applies the fixture on top of it, so only what
        // the fixture alters differs from the supplied schema.
        const QString path = install_database(home);
        apply_fixture(path, fixture);
        db.open(path, {});
        snapshot();
    }
    // Must run before the upgrade: `before` is the baseline every later expect_rows call overlays.
    void snapshot()
    {
        for (const Table &t : upgraded_tables)
            before[t.name] = rows_of(db, t.name, t.order);
    }
    // Each row keeps the values it had; the columns added hold `added` (per row).
    void expect_rows(const QString &table, const QVector<Row> &added)
    {
        // Failures inside this helper then name the table they came from.
        SCOPED_TRACE(table.toStdString());
        QString order;
        for (const Table &t : upgraded_tables)
            if (t.name == table)
                order = t.order;
        const QVector<Row> after = rows_of(db, table, order);
        // The upgrade must neither add nor lose rows; an ASSERT here leaves only this helper, not
        // the test.
        ASSERT_EQ(after.size(), before[table].size());
        // `added` needs one map per row, even an empty one: MSHTOK's two rows take two maps.
        ASSERT_EQ(after.size(), added.size());
        for (int i = 0; i < after.size(); ++i) {
            // The expected row is the old row with the added columns laid over it. For TTN_TIME_P
            // that is its old values plus ERRORS "", DATEZ and TIMEZ.
            Row want = before[table][i];
            for (auto it = added[i].cbegin(); it != added[i].cend(); ++it)
                want[it.key()] = it.value();
            EXPECT_EQ(after[i], want) << "row " << i;
        }
    }
    // Column names in order for the seven tables, checked against expected_tables().
    void expect_schema_order()
    {
        const auto expected = expected_tables();
        for (const char *t : {"TTN_TC", "TTN_TCY", "TTN_TIME", "TTN_TIME_P", "MSHTOK", "TTN", "TTN_Y"})
            EXPECT_EQ(db.columns(t), expected[t]) << t;
    }
    // A second start finds nothing to do.
    void expect_second_run_changes_nothing()
    {
        // Columns and rows are captured right before the second run, so anything it changes, and
        // not the first run, shows up.
        QMap<QString, QStringList> columns;
        for (const Table &t : upgraded_tables)
            columns[t.name] = db.columns(t.name);
        QMap<QString, QVector<Row>> rows;
        for (const Table &t : upgraded_tables)
            rows[t.name] = rows_of(db, t.name, t.order);
        run_schema_upgrade(db);
        // An empty list means the upgrade found every step already done and ran no statement.
        EXPECT_EQ(last_upgrade_statements(), QStringList{});
        for (const Table &t : upgraded_tables) {
            EXPECT_EQ(db.columns(t.name), columns[t.name]) << t.name.toStdString();
            EXPECT_EQ(rows_of(db, t.name, t.order), rows[t.name]) << t.name.toStdString();
        }
    }

    // db, home and before are members, so each test gets its own home and snapshot.
    Database &db = Database::current();
    TempHome home;
    QMap<QString, QVector<Row>> before;
};

} // namespace

TEST_F(Upgrade, TheFirstReleaseReachesTheCurrentSchemaInOneStart)
{
    open_fixture("old_release.sql");
    run_schema_upgrade(db);

    EXPECT_EQ(statements_run(), first_release_upgrade);
    expect_schema_order();
    // The upgrade is the journal's first event: every statement it ran, in order.
    const Rows events = db.select("select KIND, OBJ, AFTER_TEXT from JOURNAL");
    // The whole upgrade is recorded as exactly one journal event.
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(text_of(events[0], "KIND") + " " + text_of(events[0], "OBJ"), "SCHEMA_UPGRADE DATABASE");
    const QStringList after = events[0].value("AFTER_TEXT").toString().split('\n');
    EXPECT_EQ(after.value(0), "S001=insert into TIPTC(NAME,NUM) values('    ',0)");
    // AFTER_TEXT holds one numbered line per statement, starting at S001, plus a final
    // STATEMENTS=N line, hence one line more than the statements.
    EXPECT_EQ(after.size(), first_release_upgrade.size() + 1);
    EXPECT_EQ(after.last(), QString("STATEMENTS=%1").arg(first_release_upgrade.size()));

    // The values the update steps give every car row. NUMZ is 1 and P_20 is "0" through cell.
    const Row archive = {{"PRIZ_HW", "1"}, {"PRIZ_P", "1"}, {"P_20", "0"}, {"N_NAKLAD", ""}, {"NUMZ", "1"}};
    // KODSEND is the supplier of the row's task, and DATEZ and TIMEZ are copies of the row's own
    // DATE1 and TIME1, as the update statements set them.
    auto car = [&](const QString &table, int i, const QString &kodsend) {
        Row r = archive;
        r["KODSEND"] = kodsend;
        r["DATEZ"] = before[table][i]["DATE1"];
        r["TIMEZ"] = before[table][i]["TIME1"];
        return r;
    };
    expect_rows("TTN_TC", {car("TTN_TC", 0, "5"), car("TTN_TC", 1, "5"), car("TTN_TC", 2, "7")});
    expect_rows("TTN_TCY", {car("TTN_TCY", 0, "2")});
    // TTN_TIME's rows were one entry window's scratch: the table is each
    // connection's own now (4: global temporary, rows kept until disconnect).
    EXPECT_EQ(db.scalar("select count(*) from TTN_TIME").toInt(), 0);
    EXPECT_EQ(db.scalar("select RDB$RELATION_TYPE from RDB$RELATIONS where RDB$RELATION_NAME='TTN_TIME'").toInt(), 4);
    // The dropped table's old rows are no longer expected, so its snapshot is emptied to match the
    // empty temporary table.
    before["TTN_TIME"].clear();
    EXPECT_EQ(db.columns("REPTTN").size(), 16);
    EXPECT_EQ(db.columns("REPAKTP").size(), 17);
    expect_rows("TTN_TIME_P", {{{"ERRORS", ""}, {"DATEZ", "2009-03-02"}, {"TIMEZ", "10:15:00"}}});
    expect_rows("MSHTOK", {{{"VERSPO", "0"}}, {{"VERSPO", "0"}}});
    // Empty maps mean these rows keep every value unchanged.
    expect_rows("TTN", {{}, {}});
    expect_rows("TTN_Y", {{}});

    // The added columns have the supplied database's types, text in WIN1251,
    // and the archive tables again match their tables type for type.
    const QStringList added = {"PRIZ_HW numeric(2,0)", "PRIZ_P numeric(2,0)", "P_20 double precision",
                               "KODSEND numeric(9,0)", "N_NAKLAD varchar(20)", "NUMZ numeric(4,0)", "DATEZ date",
                               "TIMEZ char(8)"};
    // Column positions are 1-based, so index 30 is the first added column. N_NAKLAD "position 35"
    // sits at index 34, followed by NUMZ, DATEZ and TIMEZ.
    EXPECT_EQ(column_types("TTN_TC").mid(30), added);
    // Equal types position by position are what lets "insert ... select *" copy a task into the
    // archive.
    EXPECT_EQ(column_types("TTN_TCY"), column_types("TTN_TC"));
    EXPECT_EQ(column_types("TTN_Y"), column_types("TTN"));
    QStringList entry_added = added;
    // TTN_TIME has no NUMZ; its NUM_Z fills that column in the copy below. It also has one more
    // leading column, so its added columns start at index 31.
    entry_added.removeOne("NUMZ numeric(4,0)");
    EXPECT_EQ(column_types("TTN_TIME").mid(31), entry_added);
    EXPECT_EQ(column_types("TTN_TIME_P").mid(17), (QStringList{"ERRORS varchar(20)", "DATEZ date", "TIMEZ char(8)"}));
    // "position 6" is index 5: VERSPO now stands right before TEK.
    EXPECT_EQ(column_types("MSHTOK").value(5), "VERSPO numeric(2,0)");
    EXPECT_EQ(column_types("JOURNAL"), journal_column_types());

    // The placeholders, blanks and all.
    EXPECT_EQ(cell(db.scalar("select '[' || NAME || ']' from TIPTC where NUM=0")), "[    ]");
    // The brackets keep the blank padding of the placeholders visible after cell trims.
    EXPECT_EQ(cell(db.scalar("select '[' || NAMENP || '|' || CODENP || '|' || DEL || ']' from NP where KODNP=-1")),
              "[  |    |1]");
    EXPECT_EQ(cell(db.scalar("select '[' || NAMESEND || '|' || DEL || ']' from POSTAV where KODSEND=-1")), "[   |1]");
    // TTN_Y.FIO widened to 50 WIN1251 characters, its text kept.
    EXPECT_EQ(cell(db.scalar("select f.RDB$CHARACTER_LENGTH || ' ' || f.RDB$CHARACTER_SET_ID from RDB$RELATION_FIELDS rf "
                             "join RDB$FIELDS f on f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
                             "where rf.RDB$RELATION_NAME = 'TTN_Y' and rf.RDB$FIELD_NAME = 'FIO'")), "50 52");
    // Widening the column kept the Cyrillic surname intact.
    EXPECT_EQ(cell(db.scalar("select FIO from TTN_Y")), "Сидоров С.С.");

    // What the order is for: the task save from TTN_TIME and the archive copies by position.
    db.exec("insert into TTN_TIME(NUM_Z,NUMTTN,KODNP,NUM_TC,TIP_TC,PRIZN,DATE1,TIME1,NUMTIP_TC,NUM_PK,PLOMBA) "
            "values(1,12,1,'00000004','9049',0,'2009-03-04','09:00:00',1,'ПС-2','исправна')");
    // A copy by position: the column after N_NAKLAD is NUM_Z, which lands in TTN_TC's NUMZ only
    // because NUMZ was moved to position 36.
    db.exec("insert into TTN_TC select NUMTTN,KODNP,NUM_TC,TIP_TC,PRIZN,DATE1,TIME1,DD,MM,YYYY,HH,NN,HF,HW,T,P,V,M,"
            "NUMTIP_TC,NUM_PK,H_NAK,T_NAK,P_NAK,M_NAK,PLOMBA,V1,M1,VW,POG_PROC,POG_M,PRIZ_HW,PRIZ_P,P_20,KODSEND,"
            "N_NAKLAD,NUM_Z,DATEZ,TIMEZ from TTN_TIME ");
    // select * copies TTN_TC into TTN_TCY by position, which works only because both tables share
    // one column order.
    db.exec("insert into TTN_TCY select * from TTN_TC where NUMTTN=10");
    db.exec("insert into TTN_Y select * from TTN where NUMTTN=10");
    EXPECT_EQ(cell(db.scalar("select DATEZ || ' ' || NUMZ || ' ' || PLOMBA from TTN_TCY where NUM_TC='00000001'")),
              "2009-03-02 1 исправна");
    // The new car's NUMZ comes from TTN_TIME's NUM_Z, here 1.
    EXPECT_EQ(cell(db.scalar("select NUMZ || ' ' || NUM_PK from TTN_TC where NUMTTN=12")), "1 ПС-2");

    expect_second_run_changes_nothing();
}

TEST_F(Upgrade, AddsOnlyPrizPWhenPrizHwIsThere)
{
    open_supplied_with("priz_hw_without_priz_p.sql");
    run_schema_upgrade(db);
    // PRIZ_HW sits at position 31, so the new PRIZ_P goes to 32, right behind it; PRIZ_HW itself
    // is neither added nor updated.
    EXPECT_EQ(last_upgrade_statements(), (QStringList{"alter table TTN_TC add PRIZ_P numeric(2,0)",
                                                      "update TTN_TC set PRIZ_P=1",
                                                      "alter table TTN_TC alter column PRIZ_P position 32"}));
    expect_schema_order();
    // PRIZ_HW keeps 0 and 1; every car gets PRIZ_P = 1.
    ASSERT_EQ(before["TTN_TC"].size(), 2);
    // The fixture's cars hold PRIZ_HW 0 and 1, and expect_rows below shows both values survive.
    EXPECT_EQ(before["TTN_TC"][0]["PRIZ_HW"], "0");
    EXPECT_EQ(before["TTN_TC"][1]["PRIZ_HW"], "1");
    expect_rows("TTN_TC", {{{"PRIZ_P", "1"}}, {{"PRIZ_P", "1"}}});
    expect_second_run_changes_nothing();
}

TEST_F(Upgrade, TankCarsWhoseTaskIsGoneGetNoSupplier)
{
    open_supplied_with("orphan_tank_cars.sql");
    run_schema_upgrade(db);
    expect_schema_order();
    auto car = [&](const QString &table, int i, const QString &kodsend) {
        return Row{{"KODSEND", kodsend}, {"N_NAKLAD", ""}, {"NUMZ", "1"},
                   {"DATEZ", before[table][i]["DATE1"]}, {"TIMEZ", before[table][i]["TIME1"]}};
    };
    // Ordered by task: 19 is gone, 21 has supplier 4; in the archive 18 is gone, 20 has 6.
    expect_rows("TTN_TC", {car("TTN_TC", 0, "NULL"), car("TTN_TC", 1, "4")});
    // The KODSEND subquery finds no task for an orphan car, so the car gets NULL rather than a
    // supplier.
    expect_rows("TTN_TCY", {car("TTN_TCY", 0, "NULL"), car("TTN_TCY", 1, "6")});
    // Confirms the fixture's full char(8) time, which car() expects to see copied into TIMEZ.
    EXPECT_EQ(before["TTN_TC"][0]["TIME1"], "15:45:10");
    expect_second_run_changes_nothing();
}

TEST_F(Upgrade, ColumnsAnEarlierUpgradeAppendedGoBackToTheirPlaces)
{
    open_supplied_with("appended_by_an_older_upgrade.sql");
    // The precondition: an older upgrade appended the four columns at the end, at indices 34 to
    // 37.
    ASSERT_EQ(db.columns("TTN_TC").mid(34), (QStringList{"DATEZ", "TIMEZ", "N_NAKLAD", "NUMZ"}));
    run_schema_upgrade(db);
    // Only moves are needed. TTN_TIME has one more leading column, so its N_NAKLAD goes to
    // position 36, and it has no NUMZ to move.
    EXPECT_EQ(last_upgrade_statements(), (QStringList{
        "alter table TTN_TC alter column N_NAKLAD position 35",
        "alter table TTN_TC alter column NUMZ position 36",
        "alter table TTN_TCY alter column N_NAKLAD position 35",
        "alter table TTN_TCY alter column NUMZ position 36",
        "alter table TTN_TIME alter column N_NAKLAD position 36",
    }));
    expect_schema_order();
    // Moving columns changes no values, and rows compare by name.
    expect_rows("TTN_TC", {{}});
    // The copies by position now put every value where it belongs.
    db.exec("insert into TTN_TIME(NUM_Z,NUMTTN,KODNP,NUM_TC,TIP_TC,PRIZN,DATE1,TIME1,NUMTIP_TC,KODSEND,N_NAKLAD,DATEZ,"
            "TIMEZ) values(1, 31, -1, '00000031', '869', 0, '2012-02-03', '08:00:00', 2, -1, 'ЭК-556', '2012-02-03', "
            "'08:00:00')");
    // Runs before the TTN_TIME copy, so TTN_TCY receives only the fixture's car.
    db.exec("insert into TTN_TCY select * from TTN_TC");
    db.exec("insert into TTN_TC select NUMTTN,KODNP,NUM_TC,TIP_TC,PRIZN,DATE1,TIME1,DD,MM,YYYY,HH,NN,HF,HW,T,P,V,M,"
            "NUMTIP_TC,NUM_PK,H_NAK,T_NAK,P_NAK,M_NAK,PLOMBA,V1,M1,VW,POG_PROC,POG_M,PRIZ_HW,PRIZ_P,P_20,KODSEND,"
            "N_NAKLAD,NUM_Z,DATEZ,TIMEZ from TTN_TIME ");
    QStringList cars;
    for (const auto &row : db.select("select NUM_TC || ' ' || N_NAKLAD || ' ' || NUMZ || ' ' || DATEZ || ' ' || TIMEZ "
                                     "from TTN_TC order by NUM_TC"))
        cars << cell(row.value(0));
    // The fixture's car keeps its values, and the new one gets NUMZ 1 from NUM_Z, with TIMEZ and
    // N_NAKLAD in their own columns.
    EXPECT_EQ(cars, (QStringList{"00000030 ЭК-555 3 2012-02-01 09:59", "00000031 ЭК-556 1 2012-02-03 08:00:00"}));
    EXPECT_EQ(cell(db.scalar("select N_NAKLAD || ' ' || NUMZ || ' ' || TIMEZ from TTN_TCY")), "ЭК-555 3 09:59");
    expect_second_run_changes_nothing();
}

TEST_F(Upgrade, AColumnAheadOfItsPlaceMovesRightBehindItsPredecessor)
{
    open_supplied_with("verspo_before_power.sql");
    // VERSPO stands at index 4, ahead of POWER.
    ASSERT_EQ(db.columns("MSHTOK").mid(3, 3), (QStringList{"N_KANAL", "VERSPO", "POWER"}));
    run_schema_upgrade(db);
    // After the move POWER shifts to index 4 and VERSPO sits at position 6, index 5.
    EXPECT_EQ(last_upgrade_statements(), (QStringList{"alter table MSHTOK alter column VERSPO position 6"}));
    expect_schema_order();
    expect_rows("MSHTOK", {{}, {}});
    expect_second_run_changes_nothing();
}

TEST_F(Upgrade, PutsBackTheHiddenSupplierEvenWhenEveryColumnIsThere)
{
    open_supplied_with("no_postav_placeholder.sql");
    run_schema_upgrade(db);
    // Every column is present, so the supplier placeholder insert is the only statement run.
    EXPECT_EQ(last_upgrade_statements(),
              (QStringList{"insert into POSTAV(NAMESEND,KODSEND,DEL) values('   ',-1,1)"}));
    QStringList postav;
    for (const auto &row : db.select("select '[' || NAMESEND || ']', KODSEND, DEL from POSTAV order by KODSEND"))
        postav << cell(row.value(0)) + " " + cell(row.value(1)) + " " + cell(row.value(2));
    // Ordered by KODSEND, the placeholder at -1 comes first, with its three blanks kept.
    EXPECT_EQ(postav, (QStringList{"[   ] -1 1", "[Ярославский НПЗ] 1 0"}));
    expect_second_run_changes_nothing();
}

TEST_F(Upgrade, TheSuppliedDatabaseNeedsNothing)
{
    // The installed database opened as is: the run must find nothing to do and the column order
    // must already match.
    install_database(home);
    db.open(home.data("Zire.gdb"), {});
    snapshot();
    expect_second_run_changes_nothing();
    expect_schema_order();
}

TEST_F(Upgrade, AFailingStatementStopsWithTheDriversTextAndKeepsWhatWasDone)
{
    make_database_from_fixture(home.data("Zire.gdb"), "missing_table.sql");
    db.open(home.data("Zire.gdb"), {});
    try {
        run_schema_upgrade(db);
        FAIL() << "no error";
    } catch (const DbError &e) {
        // The error carries the driver's text, which names the missing table.
        EXPECT_TRUE(e.text().contains("TTN_TIME_P")) << e.text().toStdString();
    }
    // The placeholders and the tables before the missing one were made.
    EXPECT_EQ(statements_run(), (QStringList{"insert into TIPTC(NAME,NUM) values('    ',0)",
                                             "insert into NP(KODNP,NAMENP,CODENP,DEL) values(-1,'  ','    ',1)",
                                             "create global temporary table TTN_TIME (", "create table REPTTN (",
                                             "create table REPAKTP ("}));
    db.close();
    // A fresh connection still sees the placeholder rows, so the statements before the failure
    // stay in the database.
    db.open(home.data("Zire.gdb"), {});
    EXPECT_EQ(db.scalar("select count(*) from TIPTC where NUM=0").toInt(), 1);
    EXPECT_EQ(db.scalar("select count(*) from NP where KODNP=-1").toInt(), 1);
}

// Zire's own login may read and write but not change the schema: it changes
// nothing at all, not even a placeholder row it could write, and says what
// the administrator's upgrade would do.
TEST_F(Upgrade, ALoginThatMayNotChangeTheSchemaChangesNothing)
{
    open_fixture("old_release.sql");
    db.close();
    // Reopened under the restricted login after the fixture was built with the default one.
    db.open(home.data("Zire.gdb"), {"ZIRE_YARD", "unused-embedded"});
    try {
        run_schema_upgrade(db);
        FAIL() << "no error";
    } catch (const SchemaOutOfDate &e) {
        EXPECT_EQ(e.user(), "ZIRE_YARD");
        EXPECT_EQ(e.statements().value(0), "insert into TIPTC(NAME,NUM) values('    ',0)");
        EXPECT_TRUE(e.statements().contains("drop table TTN_TIME"));
    }
    EXPECT_TRUE(last_upgrade_statements().isEmpty());
    db.close();
    // Checked under the default login again: no placeholder, no added column, and TTN_TIME is
    // still not of type 4.
    db.open(home.data("Zire.gdb"), {});
    EXPECT_EQ(db.scalar("select count(*) from TIPTC where NUM=0").toInt(), 0);
    EXPECT_FALSE(db.columns("TTN_TC").contains("PRIZ_HW"));
    EXPECT_EQ(db.scalar("select RDB$RELATION_TYPE from RDB$RELATIONS where RDB$RELATION_NAME='TTN_TIME'").toInt(), 0);
}
