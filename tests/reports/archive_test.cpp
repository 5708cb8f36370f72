// Archiving: the day boundary, one transaction, copies by column name, and the
// reports on the archive afterwards.
#include "act_store.h"
#include "archive_store.h"
#include "archive_window.h"
#include "journal.h"
#include "reports_fixture.h"
#include "task_report_store.h"

#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>

using namespace zire;
using namespace zire::reports;
using namespace zire::test;

namespace {

const QDate day(2026, 11, 20);
const QString all_tasks = "select * from %1 order by NUMTTN";
const QString all_cars = "select * from %1 order by NUMTTN,NUM_TC";

// Task 1 completed on the day itself (one car taken off), 2 completed the day
// after, 3 old but not completed.
void seed()
{
    seed_reference_data();
    add_task({.number = 1, .date = day, .cars = 2});
    add_car({.task = 1, .number = "00000001", .read = day});
    add_car({.task = 1, .number = "00000002", .read = day, .state = 3, .m_nak = QVariant(), .position = 2});
    add_task({.number = 2, .date = day.addDays(1), .cars = 1});
    add_car({.task = 2, .number = "00000003", .read = day.addDays(1)});
    add_task({.number = 3, .date = day.addDays(-30), .state = 2, .cars = 1});
    add_car({.task = 3, .number = "00000004", .read = day.addDays(-30)});
}

QStringList numbers(const QString &table)
{
    return dump("select distinct NUMTTN from " + table + " order by NUMTTN");
}

} // namespace

TEST(Archive, CompletedTasksUpToTheDayMoveWithAllTheirCarsUnchanged)
{
    DbHome home;
    seed();
    const QStringList task1 = dump(all_tasks.arg("TTN")).mid(0, 1);
    const QStringList cars1 = dump(all_cars.arg("TTN_TC")).mid(0, 2);

    const ArchiveCounts counts = archive_completed_tasks(day);
    EXPECT_EQ(counts.tasks, 1);
    EXPECT_EQ(counts.cars, 2);
    EXPECT_EQ(dump(all_tasks.arg("TTN_Y")), task1);
    EXPECT_EQ(dump(all_cars.arg("TTN_TCY")), cars1);
    EXPECT_EQ(numbers("TTN"), (QStringList{"2", "3"}));
    EXPECT_EQ(numbers("TTN_TC"), (QStringList{"2", "3"}));

    // Nothing more to move: the statements change nothing.
    EXPECT_EQ(archive_completed_tasks(day).tasks, 0);
    EXPECT_EQ(dump(all_cars.arg("TTN_TCY")), cars1);

    // The run that moved tasks is one journal event in its transaction; the empty one none.
    EXPECT_EQ(dump("select KIND, OBJ, NUMTTN, BEFORE_TEXT, AFTER_TEXT from JOURNAL"),
              QStringList{"ARCHIVE|DATABASE|<null>|<null>|CARS=2\nDAY=2026-11-20\nTASKS=1"});
    EXPECT_TRUE(verify_journal(Database::current().connection()).whole);
}

TEST(Archive, AFailureLeavesNothingHalfCopiedAndTheRepeatCopiesOnce)
{
    DbHome home;
    seed();
    // The last statement fails: the copies and the cars' deletion go back too.
    sql("create exception NO_DELETE 'no delete'");
    sql("create trigger TTN_KEEP for TTN before delete as begin exception NO_DELETE; end");
    EXPECT_THROW(archive_completed_tasks(day), DbError);
    EXPECT_TRUE(dump(all_tasks.arg("TTN_Y")).isEmpty());
    EXPECT_TRUE(dump(all_cars.arg("TTN_TCY")).isEmpty());
    EXPECT_EQ(numbers("TTN_TC"), (QStringList{"1", "2", "3"}));

    // So does a run whose event cannot be written.
    sql("drop trigger TTN_KEEP");
    sql("delete from KEYLOCK where TNAME='JOURNAL'");
    EXPECT_THROW(archive_completed_tasks(day), DbError);
    EXPECT_TRUE(dump(all_tasks.arg("TTN_Y")).isEmpty());
    EXPECT_EQ(numbers("TTN_TC"), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(Database::current().scalar("select count(*) from JOURNAL").toInt(), 0);

    sql("insert into KEYLOCK(TNAME,ADDED) values('JOURNAL',0)");
    archive_completed_tasks(day);
    EXPECT_EQ(numbers("TTN_Y"), QStringList{"1"});
    EXPECT_EQ(Database::current().scalar("select count(*) from TTN_TCY").toInt(), 2);
    EXPECT_EQ(Database::current().scalar("select count(*) from JOURNAL").toInt(), 1);
}

TEST(Archive, TheCopiesNameTheirColumnsWhateverTheArchiveColumnOrder)
{
    DbHome home;
    seed();
    sql("alter table TTN_Y alter FIO position 1");
    sql("alter table TTN_TCY alter N_NAKLAD position 1");
    archive_completed_tasks(day);
    EXPECT_EQ(dump("select FIO,NUMTTN,DATE1,PRIZN from TTN_Y"), QStringList{"Иванов И.И.|1|2026-11-20|3"});
    EXPECT_EQ(dump("select N_NAKLAD,NUM_TC,M_NAK,PRIZN_TC from TTN_TCY order by NUM_TC"),
              (QStringList{"N-1|00000001|52100|2", "N-1|00000002|<null>|3"}));
}

// Another PC completes old task 3 after the archive copied the cars and
// before it copies the tasks. The archive's snapshot still sees 3 as
// unfinished: it neither copies the task nor deletes the cars it never copied.
TEST(Archive, ATaskCompletedByAnotherPcWhileTheArchiveRunsStaysWholeForTheNextRun)
{
    DbHome home;
    seed();
    const QStringList car3 = dump("select * from TTN_TC where NUMTTN=3");
    int statements = 0;
    const ArchiveCounts counts =
        archive_completed_tasks(day, Database::current().connection(), [&](int statement) {
            ++statements;
            if (statement != 0)
                return;
            QSqlDatabase other = QSqlDatabase::addDatabase("QIBASE", "reading-pc");
            other.setDatabaseName(home.gdb);
            other.setUserName(DbCredentials{}.user);
            other.setPassword(DbCredentials{}.password);
            ASSERT_TRUE(other.open()) << other.lastError().text().toStdString();
            other.transaction();
            QSqlQuery q(other);
            EXPECT_TRUE(q.exec("update TTN_TC set PRIZN_TC=2 where NUMTTN=3"));
            EXPECT_TRUE(q.exec("update TTN set PRIZN=3 where NUMTTN=3"));
            EXPECT_TRUE(other.commit()) << other.lastError().text().toStdString();
            q.clear();
            other.close();
        });
    QSqlDatabase::removeDatabase("reading-pc");
    EXPECT_EQ(statements, 4);
    EXPECT_EQ(counts.tasks, 1);
    EXPECT_EQ(counts.cars, 2);
    EXPECT_EQ(numbers("TTN_Y"), QStringList{"1"});
    EXPECT_EQ(numbers("TTN_TCY"), QStringList{"1"});
    EXPECT_EQ(numbers("TTN"), (QStringList{"2", "3"}));
    EXPECT_EQ(dump("select PRIZN from TTN where NUMTTN=3"), QStringList{"3"});
    EXPECT_EQ(Database::current().scalar("select count(*) from TTN_TC where NUMTTN=3").toInt(), 1);

    // The next run moves it whole.
    EXPECT_EQ(archive_completed_tasks(day).tasks, 1);
    EXPECT_EQ(numbers("TTN_Y"), (QStringList{"1", "3"}));
    QStringList archived = dump("select * from TTN_TCY where NUMTTN=3");
    ASSERT_EQ(archived.size(), 1);
    // The car as it was, but with the result the other PC stored (PRIZN_TC 2).
    QStringList fields = car3.value(0).split('|');
    ASSERT_GT(fields.size(), 4);
    fields[4] = "2";
    EXPECT_EQ(archived, QStringList{fields.join('|')});
}

// Another PC's event committed while the archive runs: the archive's own event
// meets the chain's lock as a conflict and runs again, and the chain stays one.
TEST(Archive, AnEventOfAnotherPcWhileTheArchiveRunsKeepsOneChain)
{
    DbHome home;
    seed();
    int runs = 0;
    const ArchiveCounts counts =
        archive_completed_tasks(day, Database::current().connection(), [&](int statement) {
            if (statement != 0 || runs++ > 0)
                return;
            {
                QSqlDatabase other = QSqlDatabase::addDatabase("QIBASE", "correcting-pc");
                other.setDatabaseName(home.gdb);
                other.setUserName(DbCredentials{}.user);
                other.setPassword(DbCredentials{}.password);
                ASSERT_TRUE(other.open()) << other.lastError().text().toStdString();
                JournalEvent e;
                e.kind = "CORRECTION";
                e.object = "CAR";
                EXPECT_NO_THROW(record_event(other, e));
                other.close();
            }
            QSqlDatabase::removeDatabase("correcting-pc");
        });
    EXPECT_EQ(runs, 2) << "the archive ran again after the conflict";
    EXPECT_EQ(counts.tasks, 1);
    EXPECT_EQ(dump("select ID, KIND from JOURNAL order by ID"), (QStringList{"1|CORRECTION", "2|ARCHIVE"}));
    const JournalCheck check = verify_journal(Database::current().connection());
    EXPECT_TRUE(check.whole) << check.broken_id << " " << check.reason.toStdString();
    EXPECT_EQ(check.checked, 2);
}

TEST(ArchiveWindow, TheWindowArchivesAndTheArchiveReportsShowTheTask)
{
    DbHome home;
    seed();
    ui::Capture capture;
    ArchiveWindow *w = archive_window();
    capture.script("TF_arxiv", [&](QDialog &d) {
        EXPECT_EQ(w->dayPicker->date(), QDate::currentDate().addDays(-5));
        EXPECT_EQ(w->warning->text(), "ВНИМАНИЕ! При архивации все полностью завершенные до указанной даты   "
                                      "задания  будут переписаны в архив !");
        w->dayPicker->setDate(day);
        w->runButton->click();
        EXPECT_TRUE(d.isVisible()); // the window stays open
        w->exitButton->click();
    });
    w->showModal();
    EXPECT_EQ(capture.messages, QStringList{"Архивация проведена!"});

    EXPECT_TRUE(completed_tasks(Source::Current, day, day).isEmpty());
    ASSERT_EQ(completed_tasks(Source::Archive, day, day).size(), 1);
    EXPECT_EQ(consignments(Source::Archive, 1, day, day).size(), 1);
    EXPECT_EQ(prepare_task_report(Source::Archive, day, day).rows.size(), 2);
    EXPECT_TRUE(prepare_task_report(Source::Current, day, day).rows.isEmpty());
}
