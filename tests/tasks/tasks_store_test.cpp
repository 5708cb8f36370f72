// Task statements against a real database: the counter (also from two
// connections at once), the working table and the saving of every kind of task.
#include "tasks_fixture.h"
#include "tasks_store.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QUuid>
#include <chrono>
#include <functional>
#include <set>
#include <thread>

using namespace zire;
using namespace zire::tasks;
using namespace zire::test;

namespace {

const QString ttn_tc = "select NUMTTN,NUMZ,NUM_TC,TIP_TC,NUMTIP_TC,KODNP,KODSEND,N_NAKLAD,NUM_PK,H_NAK,T_NAK,"
                       "P_NAK,M_NAK,PLOMBA,PRIZN_TC,DATE1,DATEZ,HF,PRIZ_P from TTN_TC order by NUMTTN,NUMZ";

TankCarRecord car(const QString &number, int product = 1)
{
    TankCarRecord r;
    r.task_number = 7;
    r.product_key = product;
    r.tank_car = number;
    r.type_name = "869";
    r.type_number = 2;
    r.passport = "П-1";
    r.height = "2500.5";
    r.temperature = "-5.0";
    r.density = "830.0";
    r.mass = "60000.0";
    r.seal = "исправна";
    r.supplier_key = 2;
    r.waybill = "Н-17";
    return r;
}

} // namespace

TEST(TaskNumbers, FollowPadCheckDigitAndProductCode)
{
    EXPECT_EQ(following_task_number(1), 2);
    EXPECT_EQ(following_task_number(99999998), 99999999);
    EXPECT_EQ(following_task_number(99999999), 1);
    EXPECT_EQ(pad_tank_car_number("123"), "00000123");
    EXPECT_EQ(pad_tank_car_number("12345678"), "12345678");
    EXPECT_EQ(pad_tank_car_number(""), "");
    // 5 0 1 2 3 4 5 weighted 2-1-2-1-2-1-2: 10→1, 0, 2, 2, 6, 4, 10→1 = 16, check digit 4.
    EXPECT_TRUE(tank_car_check_digit_holds("50123454"));
    EXPECT_FALSE(tank_car_check_digit_holds("50123456"));
    EXPECT_TRUE(tank_car_check_digit_holds("00000000"));
    EXPECT_FALSE(tank_car_check_digit_holds("5012345"));
    EXPECT_FALSE(tank_car_check_digit_holds("5012345A"));
    for (const char *usable : {"0092", "7", "12", "0050"})
        EXPECT_TRUE(product_code_usable(usable)) << usable;
    for (const char *unusable : {"12A4", "A", " 1 2", "009X"})
        EXPECT_FALSE(product_code_usable(unusable)) << unusable;
}

TEST(TaskNumbers, ClaimTakesTheCounterAndAdvancesItWrappingAfterTheLast)
{
    DbHome home;
    sql("delete from NUMTTN");
    EXPECT_EQ(peek_task_number(), 1);
    // A counter without its row: the first task takes 1.
    EXPECT_EQ(claim_task_number(), 1);
    EXPECT_EQ(dump("select * from NUMTTN"), QStringList{"2"});
    EXPECT_EQ(claim_task_number(), 2);
    set_counter(99999999);
    EXPECT_EQ(peek_task_number(), 99999999);
    EXPECT_EQ(claim_task_number(), 99999999);
    EXPECT_EQ(dump("select * from NUMTTN"), QStringList{"1"});
}

// Two PCs on one database save tasks at the same moment: every task gets its
// own number and the counter ends past all of them.
TEST(TaskNumbers, TwoConnectionsSavingAtOnceNeverShareANumber)
{
    DbHome home;
    set_counter(99999990);
    constexpr int per_pc = 20;
    auto pc = [&](const QString &name, bool simplified) {
        {
            QSqlDatabase c = QSqlDatabase::addDatabase("QIBASE", name);
            c.setDatabaseName(home.gdb);
            c.setUserName(DbCredentials{}.user);
            c.setPassword(DbCredentials{}.password);
            ASSERT_TRUE(c.open()) << c.lastError().text().toStdString();
            for (int i = 0; i < per_pc; ++i) {
                try {
                    if (simplified)
                        save_simplified_task(1, QDateTime::currentDateTime(), c);
                    else
                        save_operator_task(name, QDateTime::currentDateTime(), c);
                } catch (const DbError &e) {
                    ADD_FAILURE() << e.text().toStdString();
                }
            }
            c.close();
        }
        QSqlDatabase::removeDatabase(name);
    };
    std::thread a(pc, QStringLiteral("pc-a"), false);
    std::thread b(pc, QStringLiteral("pc-b"), true);
    a.join();
    b.join();

    std::set<int> numbers;
    for (const QString &row : dump("select NUMTTN from TTN"))
        numbers.insert(row.toInt());
    EXPECT_EQ(numbers.size(), size_t(2 * per_pc));
    // 99999990 … 99999999, then 1 … 30 after the wrap.
    std::set<int> expected;
    for (int n = 99999990; n <= 99999999; ++n)
        expected.insert(n);
    for (int n = 1; n <= 2 * per_pc - 10; ++n)
        expected.insert(n);
    EXPECT_EQ(numbers, expected);
    EXPECT_EQ(counter(), 2 * per_pc - 10 + 1);
    // Each simplified task's one tank car stands under its own task.
    EXPECT_EQ(Database::current().scalar("select count(*) from TTN_TC join TTN on TTN.NUMTTN=TTN_TC.NUMTTN "
                                         "where TTN.TIP_BD=1").toInt(), per_pc);
}

TEST(WorkingTable, RecordsAreStoredUpdatedDeletedAndRenumbered)
{
    DbHome home;
    seed_reference_data();
    const QDateTime now(QDate::currentDate(), QTime(9, 5, 7));
    for (int i = 1; i <= 4; ++i)
        insert_working_record(i, car(QStringLiteral("0000000%1").arg(i)), now);
    TankCarRecord second = car("00000002", 2);
    second.height.clear(); // an empty number field is stored as NULL
    second.waybill = "x' or '1'='1";
    update_working_record(2, second);
    EXPECT_TRUE(tank_car_in_working_table("00000003"));
    EXPECT_FALSE(tank_car_in_working_table("3"));
    ASSERT_TRUE(working_record(2).has_value());
    EXPECT_FALSE(working_record(5).has_value());

    const QString table = "select NUM_Z,NUMTTN,KODNP,NUM_TC,TIP_TC,NUMTIP_TC,PRIZN,DATE1,TIME1,DATEZ,TIMEZ,H_NAK,"
                          "T_NAK,P_NAK,M_NAK,PLOMBA,KODSEND,N_NAKLAD,NUM_PK,HF,PRIZ_P,P_20 from TTN_TIME order by NUM_Z";
    EXPECT_EQ(dump(table).value(1), "2|7|2|00000002|869|2|0|today|09:05:07|today|09:05:07|<null>|-5|830|60000|"
                                    "исправна|2|x' or '1'='1|П-1|0|0|0");
    EXPECT_EQ(dump(table).value(0), "1|7|1|00000001|869|2|0|today|09:05:07|today|09:05:07|2500.5|-5|830|60000|"
                                    "исправна|2|Н-17|П-1|0|0|0");
    // The view joins supplier and product.
    const Rows view = working_records_to_view();
    ASSERT_EQ(view.size(), 4);
    EXPECT_EQ(text_of(view[1], "NAMESEND"), "Роснефть");
    EXPECT_EQ(text_of(view[1], "NAMENP"), "Дизельное топливо");

    delete_working_record(2, 4);
    EXPECT_EQ(dump("select NUM_Z,NUM_TC from TTN_TIME order by NUM_Z"),
              (QStringList{"1|00000001", "2|00000003", "3|00000004"}));
    delete_working_record(3, 3);
    EXPECT_EQ(dump("select NUM_Z,NUM_TC from TTN_TIME order by NUM_Z"), (QStringList{"1|00000001", "2|00000003"}));
    EXPECT_EQ(working_record_count(), 2);
    clear_working_table();
    EXPECT_EQ(working_record_count(), 0);
}

TEST(SavingTasks, StandardTaskTakesTheCounterAndCopiesEveryRecord)
{
    DbHome home;
    seed_reference_data();
    set_counter(41);
    const QDateTime now(QDate::currentDate(), QTime(10, 0, 0));
    insert_working_record(1, car("00000123"), now);
    insert_working_record(2, car("50123454", 2), now);
    EXPECT_EQ(save_new_standard_task("Иванов И.И.", now), 41);
    EXPECT_EQ(counter(), 42);
    EXPECT_EQ(dump(ttn), QStringList{"41|2|1|Иванов И.И.|0|-1|0|0|today"});
    EXPECT_EQ(dump(ttn_tc), (QStringList{
        "41|1|00000123|869|2|1|2|Н-17|П-1|2500.5|-5|830|60000|исправна|0|today|today|0|0",
        "41|2|50123454|869|2|2|2|Н-17|П-1|2500.5|-5|830|60000|исправна|0|today|today|0|0"}));
    // The working table stays as it was: the entry window empties it on closing.
    EXPECT_EQ(working_record_count(), 2);

    // Edited and saved again: the same number, the rows replaced, the counter untouched.
    load_task_for_editing(41);
    EXPECT_EQ(dump("select NUM_Z,NUM_TC,PRIZN,YYYY,DATEZ,TIMEZ,PRIZ_P from TTN_TIME order by NUM_Z"),
              (QStringList{"1|00000123|0|<null>|<null>|<null>|<null>", "2|50123454|0|<null>|<null>|<null>|<null>"}));
    delete_working_record(1, 2);
    save_edited_standard_task(41, "Петров П.П.", now);
    EXPECT_EQ(counter(), 42);
    EXPECT_EQ(dump(ttn), QStringList{"41|1|1|Петров П.П.|0|-1|0|0|today"});
    EXPECT_EQ(dump("select NUMTTN,NUMZ,NUM_TC,KODNP,PRIZN_TC,DATEZ,PRIZ_P from TTN_TC"),
              QStringList{"41|1|50123454|2|0|<null>|<null>"});
    // The edit is an event in its transaction, the task and its cars before and after.
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    const QString car_123 = "TC.00000123=TIP_TC=869; KODNP=1; KODSEND=2; N_NAKLAD=Н-17; NUM_PK=П-1; PLOMBA=исправна; "
                            "H_NAK=2500.5; T_NAK=-5; P_NAK=830; M_NAK=60000; PRIZN_TC=0";
    QString car_454 = car_123;
    car_454.replace("00000123", "50123454").replace("KODNP=1", "KODNP=2");
    EXPECT_EQ(dump("select KIND,OBJ,NUMTTN,OPERATOR,BEFORE_TEXT,AFTER_TEXT from JOURNAL"),
              QStringList{"TASK_EDITED|TASK|41|Петров П.П.|DATE1=" + today + "\nFIO=Иванов И.И.\nKODSEND=-1\nKOL_TC=2\n"
                          "PRIZN=0\n" + car_123 + "\n" + car_454 + "\nTIME1=10:00:00\nTIP_BD=1|DATE1=" + today
                          + "\nFIO=Петров П.П.\nKODSEND=-1\nKOL_TC=1\nPRIZN=0\n" + car_454 + "\nTIME1=10:00:00\nTIP_BD=1"});
}

TEST(SavingTasks, AFailedSaveLeavesNeitherTaskNorUsedNumber)
{
    DbHome home;
    seed_reference_data();
    set_counter(1);
    sql("alter table TTN_TC add constraint NO_BAD check (NUM_TC <> '0000000X')");
    insert_working_record(1, car("0000000X"), QDateTime::currentDateTime());
    EXPECT_THROW(save_new_standard_task("Иванов И.И.", QDateTime::currentDateTime()), DbError);
    EXPECT_EQ(counter(), 1);
    EXPECT_TRUE(dump("select * from TTN").isEmpty());
    EXPECT_EQ(working_record_count(), 1);

    // An edited task is not lost when its new rows are refused.
    sql("insert into TTN(KODP,KODMS,NUMTTN,KOL_TC,TIP_BD,FIO,PRIZN,KODSEND) values(0,0,5,1,1,'А',0,-1)");
    sql("insert into TTN_TC(NUMTTN,NUM_TC,NUMZ,PRIZN_TC,KODNP,KODSEND) values(5,'00000001',1,0,1,2)");
    EXPECT_THROW(save_edited_standard_task(5, "Б", QDateTime::currentDateTime()), DbError);
    EXPECT_EQ(dump("select NUMTTN,FIO from TTN"), QStringList{"5|А"});
    EXPECT_EQ(dump("select NUMTTN,NUM_TC from TTN_TC"), QStringList{"5|00000001"});
    EXPECT_EQ(dump("select count(*) from JOURNAL"), QStringList{"0"});
}

TEST(SavingTasks, OperatorAndSimplifiedTasks)
{
    DbHome home;
    const QDateTime now(QDate::currentDate(), QTime(11, 12, 13));
    EXPECT_EQ(save_operator_task("Сидоров С.С.", now), 1);
    EXPECT_EQ(save_simplified_task(0, now), 2);
    EXPECT_EQ(save_simplified_task(12, now), 3);
    EXPECT_EQ(counter(), 4);
    EXPECT_EQ(dump("select NUMTTN,KOL_TC,TIP_BD,FIO,PRIZN,KODSEND,KODP,KODMS,DATE1,TIME1 from TTN order by NUMTTN"),
              (QStringList{"1|0|2|Сидоров С.С.|0|-1|0|0|today|11:12:13", "2|0|1||0|-1|0|0|today|11:12:13",
                           "3|12|1||0|-1|0|0|today|11:12:13"}));
    const QStringList cars = dump("select NUMTTN,NUMZ,NUM_TC,TIP_TC,KODNP,KODSEND,PRIZN_TC,DATE1,TIME1,DATEZ,TIMEZ,"
                                  "NUM_PK,PLOMBA,N_NAKLAD,HF,M,P_20 from TTN_TC order by NUMZ");
    ASSERT_EQ(cars.size(), 12);
    EXPECT_EQ(cars.first(), "3|1|00000001||-1|-1|0|today|11:12:13|today|11:12:13||||0|0|0");
    EXPECT_EQ(cars.last(), "3|12|00000012||-1|-1|0|today|11:12:13|today|11:12:13||||0|0|0");
}

TEST(EditingTasks, DeletedTasksLeaveTheListWithTheirTankCars)
{
    DbHome home;
    save_simplified_task(2, QDateTime::currentDateTime());
    save_operator_task("О", QDateTime::currentDateTime());
    EXPECT_EQ(tasks_to_edit().size(), 2);
    ASSERT_TRUE(editable_task(1).has_value());
    EXPECT_TRUE(mark_task_deleted(1));
    EXPECT_FALSE(editable_task(1).has_value());
    EXPECT_FALSE(mark_task_deleted(1)); // 4 is no longer 0: nothing changes
    EXPECT_EQ(dump("select NUMTTN,PRIZN from TTN order by NUMTTN"), (QStringList{"1|4", "2|0"}));
    EXPECT_EQ(dump("select NUMTTN,PRIZN_TC from TTN_TC"), (QStringList{"1|4", "1|4"}));
    EXPECT_EQ(tasks_to_edit().size(), 1);
    // One event, of the deletion that happened, with the task before and after.
    const QStringList events = dump("select KIND || ' ' || NUMTTN, BEFORE_TEXT, AFTER_TEXT from JOURNAL");
    ASSERT_EQ(events.size(), 1);
    EXPECT_TRUE(events[0].startsWith("TASK_DELETED 1|")) << events[0].toStdString();
    EXPECT_TRUE(events[0].contains("\nPRIZN=0\nTC.00000001=TIP_TC=; KODNP=-1; KODSEND=-1; N_NAKLAD=; NUM_PK=; PLOMBA=; "
                                   "H_NAK=0; T_NAK=0; P_NAK=0; M_NAK=0; PRIZN_TC=0\n")) << events[0].toStdString();
    EXPECT_TRUE(events[0].contains("\nPRIZN=4\nTC.00000001=TIP_TC=; KODNP=-1; KODSEND=-1; N_NAKLAD=; NUM_PK=; PLOMBA=; "
                                   "H_NAK=0; T_NAK=0; P_NAK=0; M_NAK=0; PRIZN_TC=4\n")) << events[0].toStdString();

    // An event that cannot be written keeps the task as it was.
    sql("delete from KEYLOCK where TNAME='JOURNAL'");
    EXPECT_THROW(mark_task_deleted(2), DbError);
    EXPECT_EQ(dump("select NUMTTN,PRIZN from TTN order by NUMTTN"), (QStringList{"1|4", "2|0"}));
    EXPECT_EQ(dump("select count(*) from JOURNAL"), QStringList{"1"});
}

namespace {

// A second PC: its own connection to the same database.
class OtherConnection {
public:
    OtherConnection(const QString &gdb, const QString &name) : name_(name)
    {
        QSqlDatabase c = QSqlDatabase::addDatabase("QIBASE", name_);
        c.setDatabaseName(gdb);
        c.setUserName(DbCredentials{}.user);
        c.setPassword(DbCredentials{}.password);
        if (!c.open())
            ADD_FAILURE() << c.lastError().text().toStdString();
    }
    ~OtherConnection()
    {
        connection().close();
        QSqlDatabase::removeDatabase(name_);
    }
    QSqlDatabase connection() const { return QSqlDatabase::database(name_, false); }
    void exec(const QString &statement)
    {
        QSqlQuery q(connection());
        if (!q.exec(statement))
            ADD_FAILURE() << statement.toStdString() << ": " << q.lastError().text().toStdString();
    }
    int count(const QString &query)
    {
        QSqlQuery q(connection());
        return q.exec(query) && q.next() ? q.value(0).toInt() : -1;
    }

private:
    QString name_;
};

} // namespace

// TTN_TIME is a global temporary table: PC B clearing it, numbering its
// records and saving leaves A's records as A typed them.
TEST(WorkingTable, EachConnectionKeepsItsOwnRecordsAndSavesOnlyThem)
{
    DbHome home;
    set_counter(40);
    const QDateTime now = QDateTime::currentDateTime();
    insert_working_record(1, car("00000001"), now);
    insert_working_record(2, car("00000002"), now);
    {
        OtherConnection b(home.gdb, "pc-b");
        b.exec("delete from TTN_TIME");
        EXPECT_EQ(b.count("select count(*) from TTN_TIME"), 0);
        b.exec("insert into TTN_TIME(NUM_Z,NUMTTN,KODNP,NUM_TC,TIP_TC,PRIZN,KODSEND) "
               "values(1,0,2,'00000009','869',0,1)");
        EXPECT_EQ(working_record_count(), 2);
        EXPECT_EQ(save_new_standard_task("Б", now, b.connection()), 40);
        EXPECT_EQ(save_new_standard_task("А", now), 41);
        // B's records stay B's until B clears them or its connection ends.
        EXPECT_EQ(b.count("select count(*) from TTN_TIME"), 1);
    }
    EXPECT_EQ(dump("select NUMTTN,KOL_TC,FIO from TTN order by NUMTTN"), (QStringList{"40|1|Б", "41|2|А"}));
    EXPECT_EQ(dump("select NUMTTN,NUMZ,NUM_TC from TTN_TC order by NUMTTN,NUMZ"),
              (QStringList{"40|1|00000009", "41|1|00000001", "41|2|00000002"}));
    EXPECT_EQ(working_record_count(), 2);
}

// The state is checked inside the change's own transaction: another PC's
// write into a console, committed while the change waits for its row, wins.
TEST(EditingTasks, AChangeWaitingForAnotherPcsWriteFindsTheTaskTakenAndChangesNothing)
{
    DbHome home;
    const QDateTime now = QDateTime::currentDateTime();
    insert_working_record(1, car("00000001"), now);
    save_new_standard_task("А", now); // 1
    save_new_standard_task("А", now); // 2
    insert_working_record(2, car("00000002"), now);
    const QStringList cars_before = dump("select NUMTTN,NUMZ,NUM_TC,PRIZN_TC from TTN_TC order by NUMTTN,NUMZ");

    struct Case {
        const char *what;
        std::function<bool()> change;
        int task;
    };
    const Case cases[] = {
        {"save", [&] { return save_edited_standard_task(1, "А", now); }, 1},
        {"delete", [&] { return mark_task_deleted(2); }, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        OtherConnection b(home.gdb, QString("writer-") + c.what);
        // B begins writing the task into its console and holds the row a while.
        b.connection().transaction();
        b.exec(QString("update TTN set PRIZN=-1 where NUMTTN=%1").arg(c.task));
        b.exec(QString("update TTN_TC set PRIZN_TC=-1 where NUMTTN=%1").arg(c.task));
        // The handle is taken here: Qt hands a connection out only to its own thread.
        QSqlDatabase held = b.connection();
        std::thread commit_later([&held] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            held.commit();
        });
        const bool changed = c.change();
        commit_later.join();
        EXPECT_FALSE(changed);
        EXPECT_EQ(dump(QString("select PRIZN from TTN where NUMTTN=%1").arg(c.task)), QStringList{"-1"});
    }
    EXPECT_EQ(dump("select NUMTTN,KOL_TC from TTN order by NUMTTN"), (QStringList{"1|1", "2|1"}));
    QStringList cars_after = cars_before;
    for (QString &row : cars_after)
        row.replace(QRegularExpression("\\|0$"), "|-1");
    EXPECT_EQ(dump("select NUMTTN,NUMZ,NUM_TC,PRIZN_TC from TTN_TC order by NUMTTN,NUMZ"), cars_after);

    // While the task is still 0 the same calls change it.
    sql("update TTN set PRIZN=0");
    EXPECT_TRUE(save_edited_standard_task(1, "В", now));
    EXPECT_EQ(dump("select NUMTTN,NUMZ,NUM_TC from TTN_TC where NUMTTN=1 order by NUMZ"),
              (QStringList{"1|1|00000001", "1|2|00000002"}));
    EXPECT_TRUE(mark_task_deleted(2));
    EXPECT_EQ(dump("select NUMTTN,PRIZN,FIO from TTN order by NUMTTN"), (QStringList{"1|0|В", "2|4|А"}));
    // Only the changes made are events.
    EXPECT_EQ(dump("select ID, KIND, NUMTTN from JOURNAL order by ID"), (QStringList{"1|TASK_EDITED|1", "2|TASK_DELETED|2"}));
}
