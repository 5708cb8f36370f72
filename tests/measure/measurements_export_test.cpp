// The export of a task into the measurements store: the rows TDATA holds
// afterwards, read back through SQLite, and the store left whole on failure.
#include "database.h"
#include "dbtestsupport.h"
#include "measurements_export.h"
#include "state.h"
#include "testsupport.h"
#include "text1251.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

#include <functional>

using namespace zire;
using namespace zire::measure;
using namespace zire::test;

namespace {

// Runs zire-setup --measurements PATH; returns its exit status.
int make_store(const QString &path, const QString &preload = {})
{
    QProcess p;
    if (!preload.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LD_PRELOAD", preload);
        // A sanitized zire-setup refuses to start unless its runtime comes
        // first; the shim only replaces link(), which the runtime leaves alone.
        env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":verify_asan_link_order=0");
        p.setProcessEnvironment(env);
    }
    p.start(build_dir() + "/zire-setup", {"--measurements", path});
    if (!p.waitForFinished(30000))
        return -1;
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// A connection to a store of the test's own, for what the receiving side sees.
class StoreView {
public:
    explicit StoreView(const QString &path)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "view");
        db.setDatabaseName(path);
        EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
    }
    ~StoreView()
    {
        QSqlDatabase::database("view", false).close();
        QSqlDatabase::removeDatabase("view");
    }
    void exec(const QString &sql)
    {
        QSqlQuery q(QSqlDatabase::database("view", false));
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    }
    QStringList lines(const QString &sql)
    {
        QSqlQuery q(QSqlDatabase::database("view", false));
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
        QStringList out;
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i)
                values << q.value(i).toString();
            out << values.join('|');
        }
        return out;
    }
};

// Every column, in the table's order, as an SQL literal: texts quoted,
// numbers as stored, NULL.
QStringList tdata_rows(const QString &path)
{
    StoreView v(path);
    QStringList columns = v.lines("select name from pragma_table_info('TDATA') order by cid");
    for (QString &c : columns)
        c = "quote(" + c + ")";
    return v.lines("select " + columns.join(',') + " from TDATA order by NameZC");
}

const QStringList task15_rows = {
    "'15'|'2024-03-14'|'10:25:00'|'0095'|'66'|'50123456'|2850.5|12.3|61234.567",
    "'15'|'2024-03-14'|'10:31:07'|'0050'|'25'|'50234567'|2900.0|-5.5|60000.0",
    "'15'|'2024-03-15'|'08:02:59'|'0095'|'66'|'73012345'|1234.25|0.0|30001.5",
};
const QStringList old_rows = {
    "'9'|'2024-01-02'|'07:00:00'|'0095'|'66'|'40000001'|100.0|1.0|2000.0",
    "'9'|'2024-01-02'|'07:05:00'|'0095'|'66'|'40000002'|200.0|2.0|4000.0",
};
const char *const old_rows_sql =
    "insert into TDATA values ('9','2024-01-02','07:00:00','0095','66','40000001',100,1,2000),"
    "('9','2024-01-02','07:05:00','0095','66','40000002',200,2,4000)";

class MeasurementsExport : public ::testing::Test {
protected:
    DbHome home;
    Database &db = Database::current();
    Settings saved_settings = settings;
    QString work = home.path() + "/work/";
    QString store = work + "IZ.mdb";

    void SetUp() override
    {
        QDir().mkpath(work);
        settings.working_folder = work;
        settings.export_in_work_folder = 1;
        db.exec("insert into NP(KODNP,NAMENP,CODENP,DEL) values(1,'Бензин АИ-95','0095',0)");
        db.exec("insert into NP(KODNP,NAMENP,CODENP,DEL) values(2,'Дизельное топливо','0050',0)");
        add_car(15, 1, "50123456", "66", "2024-03-14", "10:25:00", "2850.5", "12.3", "61234.567");
        add_car(15, 2, "50234567", "25", "2024-03-14", "10:31:07", "2900", "-5.5", "60000");
        add_car(15, 1, "73012345", "66", "2024-03-15", "08:02:59", "1234.25", "0", "30001.5");
        add_car(16, 1, "51000000", "66", "2024-03-15", "09:00:00", "100", "1", "2000");
    }
    void TearDown() override { settings = saved_settings; }

    void add_car(int task, int product, const QString &number, const QString &type, const QString &date,
                 const QString &time, const QString &hf, const QString &t, const QString &v)
    {
        db.exec(QString("insert into TTN_TC(NUMTTN,KODNP,NUM_TC,TIP_TC,PRIZN_TC,DATE1,TIME1,HF,T,V) "
                        "values(%1,%2,:N,:TIP,3,:D,:TM,%3,%4,%5)")
                    .arg(task)
                    .arg(product)
                    .arg(hf, t, v),
                {{"N", number}, {"TIP", type}, {"D", QDate::fromString(date, Qt::ISODate)}, {"TM", time}});
    }

    // A store as zire-setup makes it, holding the rows of an earlier task.
    void make_store_with_old_rows(const QString &path)
    {
        ASSERT_EQ(make_store(path), 0);
        StoreView(path).exec(old_rows_sql);
    }
};

} // namespace

TEST_F(MeasurementsExport, ATaskOfThreeCarsExportedTwiceLeavesItsThreeRowsEachTime)
{
    make_store_with_old_rows(store);
    export_to_tdata(15);
    EXPECT_EQ(tdata_rows(store), task15_rows);
    export_to_tdata(15);
    EXPECT_EQ(tdata_rows(store), task15_rows);
    EXPECT_EQ(StoreView(store).lines("select typeof(Level),typeof(Temp),typeof(Volume) from TDATA group by 1,2,3"),
              QStringList{"real|real|real"});
}

TEST_F(MeasurementsExport, TheShortFormCarriesTheTankCarNumberAndFillHeightOnly)
{
    make_store_with_old_rows(store);
    export_to_tdata(15, TdataForm::Short);
    EXPECT_EQ(tdata_rows(store), (QStringList{
                                     "NULL|NULL|NULL|NULL|NULL|'50123456'|2850.5|NULL|NULL",
                                     "NULL|NULL|NULL|NULL|NULL|'50234567'|2900.0|NULL|NULL",
                                     "NULL|NULL|NULL|NULL|NULL|'73012345'|1234.25|NULL|NULL",
                                 }));
}

TEST_F(MeasurementsExport, AChosenPathIsUsedOutsideTheWorkingFolderAndAnUnknownModeKeepsTheLastStore)
{
    make_store_with_old_rows(store);
    // A path that a URI must escape: Cyrillic letters, a blank, '#' and '?'.
    const QString folder = home.path() + "/Приемка #1 ?/";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString chosen = folder + "IZ.mdb";
    ASSERT_EQ(make_store(chosen), 0);
    settings.export_in_work_folder = 0;
    settings.export_path = to_cp1251(chosen) + QByteArray(250 - to_cp1251(chosen).size(), '\0');
    export_to_tdata(16);
    EXPECT_EQ(tdata_rows(chosen), QStringList{"'16'|'2024-03-15'|'09:00:00'|'0095'|'66'|'51000000'|100.0|1.0|2000.0"});

    settings.export_in_work_folder = 2;
    export_to_tdata(15);
    EXPECT_EQ(tdata_rows(chosen), task15_rows);
    EXPECT_EQ(tdata_rows(store), old_rows) << "the working folder's store is not touched";
}

TEST_F(MeasurementsExport, AFailingStoreKeepsThePreviousRowsWhole)
{
    struct Case {
        const char *what;
        std::function<void(const QString &)> make;    // the store before the export
        std::function<void(const QString &)> during;  // what else happens meanwhile
    };
    const Case cases[] = {
        {"TDATA without Volume",
         [](const QString &path) {
             QFile::remove(path);
             StoreView v(path);
             v.exec("create table TDATA (Snum text, Date date, Time text, CodeNP text, TypeZC text, NameZC text, "
                    "Level real, Temp real, Volume0 real)");
             v.exec(old_rows_sql);
         },
         {}},
        {"a reader holding the store locked", [this](const QString &path) { make_store_with_old_rows(path); },
         [](const QString &path) {
             QSqlDatabase locker = QSqlDatabase::addDatabase("QSQLITE", "locker");
             locker.setDatabaseName(path);
             ASSERT_TRUE(locker.open());
             QSqlQuery(locker).exec("begin exclusive");
             try {
                 export_to_tdata(15);
                 ADD_FAILURE() << "exported into a locked store";
             } catch (const DbError &e) {
                 EXPECT_TRUE(e.text().contains("locked")) << e.text().toStdString();
             }
             QSqlQuery(locker).exec("rollback");
             locker.close();
             locker = QSqlDatabase();
             QSqlDatabase::removeDatabase("locker");
         }},
        // Last: the task itself is spoilt for the cases after it.
        {"the second car without a temperature",
         [this](const QString &path) {
             make_store_with_old_rows(path);
             db.exec("update TTN_TC set T = null where NUM_TC = '50234567'");
         },
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(store);
        c.make(store);
        if (c.during)
            c.during(store);
        else
            EXPECT_THROW(export_to_tdata(15), std::exception);
        EXPECT_EQ(tdata_rows(store), old_rows);
    }
}

TEST_F(MeasurementsExport, AMissingStoreIsRefusedAndNeverCreated)
{
    const QString elsewhere = home.path() + "/elsewhere/IZ.mdb";
    ASSERT_TRUE(QDir().mkpath(home.path() + "/elsewhere"));
    QDir().mkpath(home.path() + "/folder.mdb");
    struct Case {
        const char *what;
        qint32 mode;
        QString path;
    };
    const Case cases[] = {
        {"no IZ.mdb in the working folder", 1, {}},
        {"a chosen file that is missing", 0, elsewhere},
        {"no file chosen", 0, {}},
        {"a folder chosen", 0, home.path() + "/folder.mdb"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        settings.export_in_work_folder = c.mode;
        settings.export_path = to_cp1251(c.path) + QByteArray(250 - to_cp1251(c.path).size(), '\0');
        EXPECT_THROW(export_to_tdata(15), DbError);
    }
    EXPECT_FALSE(QFile::exists(store));
    EXPECT_FALSE(QFile::exists(elsewhere));
    EXPECT_TRUE(QDir(work).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    EXPECT_TRUE(QDir(home.path() + "/elsewhere").entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST(MeasurementsStoreSetup, MakesAnEmptyTdataOfNineNullableColumnsAndNeverOverwrites)
{
    TempHome home;
    const QString path = home.path() + "/IZ.mdb";
    ASSERT_EQ(make_store(path), 0);
    {
        StoreView v(path);
        EXPECT_EQ(v.lines("select name,\"notnull\" from pragma_table_info('TDATA') order by cid"),
                  (QStringList{"Snum|0", "Date|0", "Time|0", "CodeNP|0", "TypeZC|0", "NameZC|0", "Level|0", "Temp|0",
                               "Volume|0"}));
        EXPECT_EQ(v.lines("select count(*) from TDATA"), QStringList{"0"});
        v.exec("insert into TDATA (NameZC) values ('1')");
    }
    const QByteArray made = read_file(path);
    EXPECT_NE(make_store(path), 0);
    EXPECT_EQ(read_file(path), made);
    EXPECT_NE(make_store(home.path() + "/no such folder/IZ.mdb"), 0);
    EXPECT_FALSE(QFile::exists(home.path() + "/no such folder"));
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files), QStringList{"IZ.mdb"}) << "no part file left";
}

// Without hard links the store is copied to a name made exclusively: it is
// still made whole, and an existing one is still refused.
TEST(MeasurementsStoreSetup, WithoutHardLinksTheStoreIsCopiedInAndStillNeverOverwrites)
{
    TempHome home;
    const QString path = home.path() + "/IZ.mdb";
    ASSERT_EQ(make_store(path, NO_HARD_LINKS_LIBRARY), 0);
    {
        StoreView v(path);
        EXPECT_EQ(v.lines("select count(*) from pragma_table_info('TDATA')"), QStringList{"9"});
        v.exec("insert into TDATA (NameZC) values ('1')");
    }
    const QByteArray made = read_file(path);
    EXPECT_NE(make_store(path, NO_HARD_LINKS_LIBRARY), 0);
    EXPECT_EQ(read_file(path), made);
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files), QStringList{"IZ.mdb"}) << "no part file left";
}
