// zire-setup and the supplied database it makes: tables, column order, types, placeholder rows.
#include "database.h"
#include "dbtestsupport.h"
#include "fixtures.h"
#include "expected_schema.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace zire;
using namespace zire::test;

namespace {

// Reads the table's user and system columns from RDB$RELATION_FIELDS, ordered by
// RDB$FIELD_POSITION, so the list follows stored position rather than name; a table name not
// stored exactly as given, such as lower case, yields an empty list rather than an error.
QStringList physical_columns(Database &db, const QString &table)
{
    QStringList names;
    for (const auto &row : db.select("select RDB$FIELD_NAME from RDB$RELATION_FIELDS where RDB$RELATION_NAME = :T "
                                     "order by RDB$FIELD_POSITION",
                                     {{"T", table}}))
        names << text_of(row, "RDB$FIELD_NAME");
    return names;
}

// Each test gets its own TempHome with the supplied database opened on the process-wide
// Database::current(), and closes it afterwards so the next test can open its own copy.
class SuppliedDatabase : public ::testing::Test {
protected:
    void SetUp() override { open_database(home); }
    void TearDown() override { Database::current().close(); }
    Database &db = Database::current();
    TempHome home;
};

} // namespace

// The file is changed with an insert before the second run, so a second run that re-created the
// database would no longer match the bytes read into before.
TEST(Setup, CreatesTheDatabaseInTheDataFolderAndNeverTouchesAnExistingOne)
{
    TempHome home;
    const QString path = home.data("Zire.gdb");
    RunResult r = run_setup({});
    ASSERT_EQ(r.code, 0) << r.output.toStdString();
    EXPECT_EQ(r.output.trimmed(), "zire-setup: created " + path);

    Database::current().open(path, {});
    Database::current().exec("insert into STN values(:N)", {{"N", QString("Узловая")}});
    Database::current().close();
    const QByteArray before = read_file(path);

    r = run_setup({});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.output.trimmed(), "zire-setup: " + path + " exists, left as it is");
    EXPECT_EQ(read_file(path), before);
    // Only Zire.gdb may be in the data folder, so the second run left no copy, backup or temporary
    // file beside it.
    EXPECT_EQ(QDir(home.data()).entryList(QDir::Files), QStringList{"Zire.gdb"});
}

// A data folder whose Zire.gdb links to another disk: the database is made
// where the link points, and the link stays.
TEST(Setup, MakesTheDatabaseWhereALinkToAMissingFilePoints)
{
    // The link points into a disk folder that does not exist yet, so setup must follow the link
    // and create the folder as well as the file.
    TempHome home;
    const QString real = home.path() + "/disk/Zire.gdb";
    ASSERT_TRUE(QFile::link(real, home.data("Zire.gdb")));
    const RunResult r = run_setup({});
    ASSERT_EQ(r.code, 0) << r.output.toStdString();
    EXPECT_EQ(r.output.trimmed(), "zire-setup: created " + home.data("Zire.gdb"));
    // symLinkTarget still answering with real shows the link was kept and not replaced by a plain
    // file.
    EXPECT_EQ(QFileInfo(home.data("Zire.gdb")).symLinkTarget(), real);
    EXPECT_EQ(QDir(home.path() + "/disk").entryList(QDir::Files), QStringList{"Zire.gdb"});
    Database::current().open(home.data("Zire.gdb"), {});
    // Four TIPTC rows, the supplied count, show the schema and placeholder rows went through the
    // link into the real file.
    EXPECT_EQ(Database::current().scalar("select count(*) from TIPTC").toInt(), 4);
    Database::current().close();
}

// The training road's database: products with the codes the simulator
// measures by, two suppliers, custodian, bailor and station; an existing
// database stays as it is, asked or not.
TEST(Setup, TrainingFillsANewDatabaseOnly)
{
    // With --training, setup fills the new database and says so in its one line of output.
    TempHome home;
    const QString path = home.data("Zire.gdb");
    RunResult r = run_setup({"--training"});
    ASSERT_EQ(r.code, 0) << r.output.toStdString();
    EXPECT_EQ(r.output.trimmed(), "zire-setup: created " + path + " with the training set");

    Database &db = Database::current();
    db.open(path, {});
    // Each row becomes its trimmed values joined with '|', so char padding does not matter: KODNP
    // 2, NAMENP Керосин ТС-1, CODENP 0002 gives 2|Керосин ТС-1|0002.
    const auto rows = [&db](const QString &sql) {
        QStringList out;
        for (const QSqlRecord &row : db.select(sql)) {
            QStringList cells;
            for (int i = 0; i < row.count(); ++i)
                cells << row.value(i).toString().trimmed();
            out << cells.join('|');
        }
        return out;
    };
    EXPECT_EQ(rows("select KODNP,NAMENP,CODENP from NP where DEL=0 order by KODNP"),
              (QStringList{"1|Дизельное топливо летнее|0001", "2|Керосин ТС-1|0002", "3|Бензин АИ-92|0003",
                           "4|Дизельное топливо зимнее|0004", "5|Бензин АИ-95|0006"}));
    EXPECT_EQ(rows("select KODSEND,NAMESEND from POSTAV where DEL=0 order by KODSEND"),
              (QStringList{"1|АО \"Волжский НПЗ\"", "2|ООО \"Сибнефтетранс\""}));
    EXPECT_EQ(rows("select PR,NAMEX from XRAN order by PR"),
              (QStringList{"1|Нефтебаза \"Учебная\"", "2|ООО \"Топливная компания\""}));
    EXPECT_EQ(rows("select NAMESTN from STN"), QStringList{"Энск-Сортировочная"});
    // The placeholder rows are there as in any supplied database.
    EXPECT_EQ(rows("select KODNP from NP where DEL=1"), QStringList{"-1"});
    EXPECT_EQ(rows("select KODSEND from POSTAV where DEL=1"), QStringList{"-1"});
    // Emptying STN makes the file differ from a freshly trained one, so a second run that added
    // the training rows again would change the bytes compared below.
    db.exec("delete from STN");
    db.close();

    const QByteArray before = read_file(path);
    r = run_setup({"--training"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.output.trimmed(), "zire-setup: " + path + " exists, left as it is");
    EXPECT_EQ(read_file(path), before);
}

// The scripts are copied into the test's own folder so one can be broken without touching the
// source tree.
TEST(Setup, AFailingScriptLeavesNoDatabaseBehind)
{
    TempHome home;
    const QString sql = home.path() + "/sql";
    QDir().mkpath(sql);
    for (const QString name : {"01_schema.sql", "02_procedures.sql", "03_gtab.sql"})
        write_file(sql + "/" + name, read_file(source_dir() + "/db/sql/" + name));
    // The first script still runs, so the database file already exists when the second fails and
    // must be removed afterwards.
    write_file(sql + "/02_procedures.sql", "create procedure BROKEN as begin nonsense; end;\n");
    // Neither made nor made/for exists, so the run has to create both folders for the target.
    const QString target = home.path() + "/made/for/Zire.gdb";

    // Neither the file nor the folders the run made for it stay behind.
    const RunResult r = run_setup({"--database", target, "--sql-dir", sql});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.output.contains("isql-fb failed")) << r.output.toStdString();
    // All of made is gone, not just the file, so cleanup undoes the folders the run created.
    EXPECT_FALSE(QFileInfo::exists(home.path() + "/made"));
    // Cleanup removes only what the run made: the script folder it was given stays.
    EXPECT_TRUE(QFileInfo::exists(sql + "/01_schema.sql"));
}

// Collects the user tables, leaving out system relations and views, and checks that each one's
// columns are in their stored order.
TEST_F(SuppliedDatabase, EveryTableHasItsColumnsInTheirPhysicalOrder)
{
    QStringList tables;
    for (const auto &row : db.select("select RDB$RELATION_NAME from RDB$RELATIONS "
                                     "where coalesce(RDB$SYSTEM_FLAG, 0) = 0 and RDB$VIEW_BLR is null"))
        tables << text_of(row, "RDB$RELATION_NAME");
    // The query has no order by; sorting lets it match the keys of the map, which come out sorted.
    tables.sort();
    const auto expected = expected_tables();
    // Equal lists mean no table is missing and no extra one exists.
    EXPECT_EQ(tables, QStringList(expected.keys()));
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        EXPECT_EQ(physical_columns(db, it.key()), it.value()) << it.key().toStdString();
    // The task being entered is each connection's own (4: a global temporary
    // table keeping its rows until the connection ends); every other table,
    // TTN_TIME_P too, is shared and outlives the process.
    QStringList temporary;
    // A relation type of 0 or null is a plain persistent table; any other type is listed with its
    // number.
    for (const auto &row : db.select("select RDB$RELATION_NAME, RDB$RELATION_TYPE from RDB$RELATIONS where "
                                     "coalesce(RDB$SYSTEM_FLAG, 0) = 0 and coalesce(RDB$RELATION_TYPE, 0) <> 0"))
        temporary << text_of(row, "RDB$RELATION_NAME") + " " + text_of(row, "RDB$RELATION_TYPE");
    EXPECT_EQ(temporary, QStringList{"TTN_TIME 4"});
}

TEST_F(SuppliedDatabase, TextIsWin1251AndNoConstraintRefusesARow)
{
    // Character set 52 is WIN1251; 14 and 37 are char and varchar. The
    // journal is the exception: written by Zire alone, in UTF-8, its ID the
    // one key that must refuse a second row.
    const auto other = db.select(
        "select rf.RDB$RELATION_NAME, rf.RDB$FIELD_NAME from RDB$RELATION_FIELDS rf "
        "join RDB$FIELDS f on f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
        "join RDB$RELATIONS r on r.RDB$RELATION_NAME = rf.RDB$RELATION_NAME "
        "where coalesce(r.RDB$SYSTEM_FLAG, 0) = 0 and f.RDB$FIELD_TYPE in (14, 37) "
        "and f.RDB$CHARACTER_SET_ID <> 52 and r.RDB$RELATION_NAME <> 'JOURNAL'");
    // other.value(0) on an empty list gives an empty record, so the message is built safely even
    // when the check passes.
    EXPECT_TRUE(other.isEmpty()) << text_of(other.value(0), "RDB$FIELD_NAME").toStdString();
    // The list aggregate gathers every primary, unique and foreign key on user tables; the single
    // expected entry shows that none exists outside JOURNAL.
    EXPECT_EQ(db.scalar("select list(trim(c.RDB$RELATION_NAME) || ' ' || trim(c.RDB$CONSTRAINT_TYPE)) from "
                        "RDB$RELATION_CONSTRAINTS c join RDB$RELATIONS r on "
                        "r.RDB$RELATION_NAME = c.RDB$RELATION_NAME where coalesce(r.RDB$SYSTEM_FLAG, 0) = 0 and "
                        "c.RDB$CONSTRAINT_TYPE in ('PRIMARY KEY', 'UNIQUE', 'FOREIGN KEY')").toString(),
              "JOURNAL PRIMARY KEY");
    // A unique index without a declared constraint would refuse duplicates just the same, so such
    // indexes are counted too.
    EXPECT_EQ(db.scalar("select count(*) from RDB$INDICES where RDB$UNIQUE_FLAG = 1 and "
                        "coalesce(RDB$SYSTEM_FLAG, 0) = 0 and RDB$RELATION_NAME <> 'JOURNAL'").toInt(), 0);

    // Two tasks with one number and two cars with one number are the program's to refuse.
    db.exec("insert into TTN(KODP,KODMS,NUMTTN,PRIZN,FIO) values(0,0,5,0,:F)", {{"F", QString("Петров П.П.")}});
    // The second identical insert succeeding proves no key on TTN refuses it.
    db.exec("insert into TTN(KODP,KODMS,NUMTTN,PRIZN,FIO) values(0,0,5,0,:F)", {{"F", QString("Петров П.П.")}});
    db.exec("insert into TTN_TC(NUMTTN,NUM_TC) values(5,'00000001')");
    db.exec("insert into TTN_TC(NUMTTN,NUM_TC) values(5,'00000001')");
    // Both duplicate tank-car rows are stored.
    EXPECT_EQ(db.scalar("select count(*) from TTN_TC where NUMTTN=5").toInt(), 2);
    EXPECT_EQ(db.scalar("select max(FIO) from TTN").toString(), "Петров П.П.");
}

// Compares each table's columns as "NAME type" strings in their stored order, against other tables
// or against literal lists.
TEST_F(SuppliedDatabase, ColumnsHaveTheTypesTheProgramsStatementsNeed)
{
    // Archiving copies by position: the archive tables repeat their tables type for type.
    EXPECT_EQ(column_types("TTN_Y"), column_types("TTN"));
    EXPECT_EQ(column_types("TTN_TCY"), column_types("TTN_TC"));
    // The working table of task entry has the types of the tank cars it becomes.
    QStringList entry = column_types("TTN_TC");
    entry.removeAll("NUMZ numeric(4,0)");
    entry.replace(entry.indexOf("PRIZN_TC integer"), "PRIZN integer");
    EXPECT_EQ(column_types("TTN_TIME"), QStringList{"NUM_Z integer"} + entry);

    // Every measured value shares this one type, so changing its precision here changes all of
    // those columns at once.
    const QString measured = "numeric(15,3)"; // heights, temperatures, densities, volumes, masses
    const QMap<QString, QStringList> declared = {
        {"ADDRPULT", {"KODP integer", "PORT varchar(20)", "ADDR integer", "POWERPK integer", "TEK_P integer", "DEL integer"}},
        {"MSHTOK", {"KODMS integer", "KODP integer", "N_MS integer", "N_KANAL integer", "POWER integer",
                    "VERSPO numeric(2,0)", "TEK integer", "DEL integer"}},
        {"NP", {"KODNP integer", "NAMENP varchar(50)", "CODENP char(4)", "DEL integer"}},
        {"OPERATOR", {"KODOP integer", "FIO varchar(49)", "CODEOP varchar(6)", "DEL integer"}},
        {"POSTAV", {"KODSEND integer", "NAMESEND varchar(30)", "DEL integer"}},
        {"XRAN", {"NAMEX varchar(100)", "ADDR varchar(100)", "TEL varchar(100)", "FAX varchar(100)", "PR integer"}},
        {"STN", {"NAMESTN varchar(50)"}},
        {"TIPTC", {"NAME varchar(9)", "NUM integer"}},
        {"NUMTTN", {"NUMTTN integer"}},
        {"TTN", {"KODP integer", "KODMS integer", "DATE1 date", "TIME1 char(8)", "NUMTTN numeric(9,0)",
                 "KOL_TC numeric(3,0)", "TIP_BD integer", "FIO varchar(50)", "PRIZN integer", "KODSEND numeric(9,0)"}},
        {"TTN_TC", {"NUMTTN numeric(9,0)", "KODNP integer", "NUM_TC varchar(9)", "TIP_TC varchar(9)", "PRIZN_TC integer",
                    "DATE1 date", "TIME1 char(8)", "DD integer", "MM integer", "YYYY integer", "HH integer",
                    "NN integer", "HF " + measured, "HW " + measured, "T " + measured, "P " + measured,
                    "V " + measured, "M " + measured, "NUMTIP_TC integer", "NUM_PK varchar(20)", "H_NAK " + measured,
                    "T_NAK " + measured, "P_NAK " + measured, "M_NAK " + measured, "PLOMBA varchar(11)",
                    "V1 " + measured, "M1 " + measured, "VW " + measured, "POG_PROC numeric(15,4)",
                    "POG_M " + measured, "PRIZ_HW numeric(2,0)", "PRIZ_P numeric(2,0)", "P_20 double precision",
                    "KODSEND numeric(9,0)", "N_NAKLAD varchar(20)", "NUMZ numeric(4,0)", "DATEZ date",
                    "TIMEZ char(8)"}},
        {"TTN_TIME_P", {"NUM_Z integer", "KODNP integer", "NUM_TC varchar(9)", "TIP_TC varchar(9)",
                        "KOL_TC numeric(3,0)", "DATE1 date", "TIME1 char(8)", "DD integer", "MM integer",
                        "YYYY integer", "HH integer", "NN integer", "HF " + measured, "HW " + measured,
                        "T " + measured, "P " + measured, "NUMTTN numeric(9,0)", "ERRORS varchar(20)", "DATEZ date",
                        "TIMEZ char(8)"}},
    };
    // Tables not in the map are not checked here, and each failure names its table.
    for (auto it = declared.cbegin(); it != declared.cend(); ++it)
        EXPECT_EQ(column_types(it.key()), it.value()) << it.key().toStdString();
}

// Rebuilds each user index as TABLE(COLUMN,...) from its segments and checks that the indexes the
// program's queries rely on exist; extra indexes are allowed.
TEST_F(SuppliedDatabase, ListsJoinsAndReportsFindTheirIndexes)
{
    QMap<QString, QString> segments; // index -> "TABLE(COLUMN,...)"
    for (const auto &row : db.select("select i.RDB$INDEX_NAME, i.RDB$RELATION_NAME, s.RDB$FIELD_NAME "
                                     "from RDB$INDICES i join RDB$INDEX_SEGMENTS s on s.RDB$INDEX_NAME = i.RDB$INDEX_NAME "
                                     "where coalesce(i.RDB$SYSTEM_FLAG, 0) = 0 "
                                     "order by i.RDB$INDEX_NAME, s.RDB$FIELD_POSITION")) {
        // The rows come sorted by index name and then segment position, so the columns are
        // appended in index order.
        QString &text = segments[text_of(row, "RDB$INDEX_NAME")];
        // The first segment starts the text with the table name and an opening parenthesis; later
        // ones add a comma: TTN_TC with NUMTTN then NUM_TC becomes TTN_TC(NUMTTN, then
        // TTN_TC(NUMTTN,NUM_TC.
        text = text.isEmpty() ? text_of(row, "RDB$RELATION_NAME") + "(" + text_of(row, "RDB$FIELD_NAME")
                              : text + "," + text_of(row, "RDB$FIELD_NAME");
    }
    QStringList found;
    // The closing parenthesis is added only once every segment has been appended.
    for (const QString &text : segments)
        found << text + ")";
    // Only table and columns are compared, so an index may have any name.
    for (const QString want : {"TTN(NUMTTN)", "TTN(PRIZN,DATE1)", "TTN(DATE1)", "TTN_TC(NUMTTN,NUM_TC)",
                               "TTN_Y(NUMTTN)", "TTN_TCY(NUMTTN,NUM_TC)", "GTAB(URO)"})
        EXPECT_TRUE(found.contains(want)) << want.toStdString() << " in " << found.join(' ').toStdString();
}

TEST_F(SuppliedDatabase, HoldsThePlaceholderRowsAndAnEmptyCounter)
{
    // Each case is a query and the one row it must give, compared as the driver's text values.
    struct Case { const char *query; QStringList row; };
    const Case cases[] = {
        {"select NAME, NUM from TIPTC where NUM=0", {"    ", "0"}},
        // char(n) comes back padded to the connection's width: only its trimmed text is telling.
        {"select KODNP, NAMENP, trim(CODENP), char_length(CODENP), DEL from NP", {"-1", "  ", "", "4", "1"}},
        {"select NAMESEND, KODSEND, DEL from POSTAV", {"   ", "-1", "1"}},
        // Unwritten tasks carry console 0 and dipstick 0 into the task list's join.
        {"select KODP, PORT, ADDR, POWERPK, TEK_P, DEL from ADDRPULT", {"0", "", "0", "0", "0", "1"}},
        {"select KODMS, KODP, N_MS, N_KANAL, POWER, VERSPO, TEK, DEL from MSHTOK", {"0", "0", "0", "1", "0", "0", "0", "1"}},
    };
    for (const Case &c : cases) {
        const Rows rows = db.select(c.query);
        // Exactly one row per table: the placeholder and nothing else.
        ASSERT_EQ(rows.size(), 1) << c.query;
        QStringList got;
        for (int i = 0; i < rows[0].count(); ++i)
            got << rows[0].value(i).toString();
        EXPECT_EQ(got, c.row) << c.query;
    }
    // All of these tables start empty; NUMTTN, the task-number counter, has no row yet.
    for (const char *table : {"NUMTTN", "TTN", "TTN_TC", "TTN_Y", "TTN_TCY", "TTN_TIME", "TTN_TIME_P", "OPERATOR",
                              "XRAN", "STN"})
        EXPECT_EQ(db.scalar(QString("select count(*) from ") + table).toInt(), 0) << table;
    EXPECT_EQ(db.scalar("select count(*) from TIPTC").toInt(), 4);
    // Every KEYLOCK row is expected with ADDED 0, one per listed table, in name order.
    QStringList locks;
    for (const auto &row : db.select("select TNAME, ADDED from KEYLOCK order by TNAME"))
        locks << text_of(row, "TNAME") + " " + text_of(row, "ADDED");
    EXPECT_EQ(locks, (QStringList{"ADDRPULT 0", "JOURNAL 0", "MSHTOK 0", "NP 0", "OPERATOR 0", "POSTAV 0"}));
    EXPECT_EQ(db.scalar("select count(*) from JOURNAL").toInt(), 0);
    // The journal must be empty and must have the journal's own set of column types.
    EXPECT_EQ(column_types("JOURNAL"), journal_column_types());
}

// A Cyrillic name must come back unchanged, and a failing statement must raise DbError with the
// driver's text.
TEST_F(SuppliedDatabase, KeepsCyrillicTextAndReportsTheDriversError)
{
    db.exec("insert into NP(KODNP,NAMENP,CODENP,DEL) values(1,:N,'0017',0)", {{"N", QString("Дизельное топливо ЕВРО")}});
    EXPECT_EQ(db.scalar("select NAMENP from NP where CODENP='0017'").toString(), "Дизельное топливо ЕВРО");
    try {
        db.exec("insert into NO_SUCH_TABLE values(1)");
        FAIL() << "no error";
    } catch (const DbError &e) {
        // The driver's message names the unknown table, so the caught text must contain
        // NO_SUCH_TABLE.
        EXPECT_TRUE(e.text().contains("NO_SUCH_TABLE")) << e.text().toStdString();
    }
}
