// The report's rows come to the window in batches while the worker still
// reads: every row once and in order, a failure midway shows no report, and
// an update conflict after some batches starts the rows over exactly once.
#include "number_text.h"
#include "page_preview.h"
#include "reports_fixture.h"
#include "task_report_store.h"
#include "task_report_window.h"

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <optional>

using namespace zire;
using namespace zire::reports;
using namespace zire::test;

namespace {

// Task 7 with 450 cars, then task 8 with one car, whose row in REPTTN meets
// `trigger_or_check` (a statement run on the prepared REPTTN).
void seed_450_and_one(const QString &trigger_or_check)
{
    seed_reference_data();
    prepare_task_report(Source::Current, today, today); // REPTTN made
    sql(trigger_or_check);
    add_task({.number = 7, .cars = 450});
    for (int n = 1; n <= 450; ++n)
        add_car({.task = 7, .number = QString::number(n).rightJustified(8, '0')});
    add_task({.number = 8, .cars = 1});
    add_car({.task = 8, .number = "1"});
}

// Task 8's row updates LOCKED, which another PC holds for 1.5 s: the fill
// meets an update conflict after two batches were handed over.
class ConflictAfterTwoBatches {
public:
    explicit ConflictAfterTwoBatches(const DbHome &home)
    {
        sql("create table LOCKED (N integer)");
        sql("insert into LOCKED values (1)");
        seed_450_and_one("create trigger REPTTN_LOCKED for REPTTN before insert as begin if (new.NUMTTN = 8) then "
                         "update LOCKED set N = N + 1; end");
        other_.emplace(home.gdb, QStringList{"update LOCKED set N = 100"}, 1500);
    }

private:
    std::optional<OtherPc> other_;
};

} // namespace

TEST(TaskReportBatches, CarryEveryRowOnceAndInOrder)
{
    DbHome home;
    seed_reference_data();
    add_task({.number = 7, .cars = 401});
    for (int n = 401; n >= 1; --n)
        add_car({.task = 7, .number = QString::number(n).rightJustified(8, '0')});
    const TaskReport whole = prepare_task_report(Source::Current, yesterday, today);
    QVector<int> sizes;
    QStringList cars, expected;
    prepare_task_report(Source::Current, yesterday, today, Database::current().connection(),
                        [&](QVector<ReportRow> &&batch, bool) {
                            sizes << int(batch.size());
                            for (const ReportRow &r : batch)
                                cars << r.car;
                        });
    for (const ReportRow &r : whole.rows)
        expected << r.car;
    EXPECT_EQ(sizes, (QVector<int>{200, 200, 1}));
    EXPECT_EQ(cars, expected);
    EXPECT_EQ(cars.first(), "00000001");
    EXPECT_EQ(cars.last(), "00000401");
}

// A row REPTTN refuses, met after two batches: the fill fails whole, REPTTN
// keeps nothing of it, and the window shows the database message, no report.
TEST(TaskReportBatches, AFillFailingMidwayShowsTheDatabaseMessageAndNoReport)
{
    DbHome home;
    seed_450_and_one("alter table REPTTN add constraint REPTTN_NO_8 check (NUMTTN <> 8)");
    int rows = 0;
    EXPECT_THROW(prepare_task_report(Source::Current, yesterday, today, Database::current().connection(),
                                     [&](QVector<ReportRow> &&batch, bool) { rows += int(batch.size()); }),
                 DbError);
    EXPECT_EQ(rows, 400);
    EXPECT_EQ(Database::current().scalar("select count(*) from REPTTN").toInt(), 0);

    ui::Capture capture;
    TaskReportWindow *w = task_report_window();
    capture.script("TF_repTTN", [&](QDialog &) {
        capture.script("TF_prrepTTN", [&](QDialog &) {});
        w->printButton->click();
    });
    w->showModal();
    EXPECT_EQ(capture.shown, QStringList{"TF_repTTN"});
    ASSERT_EQ(capture.messages.size(), 1);
    EXPECT_TRUE(capture.messages[0].startsWith(db_problem_message(""))) << capture.messages[0].toStdString();
    for (QWidget *left : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<QProgressDialog *>(left) && left->isVisible());
}

TEST(TaskReportBatches, AConflictAfterTwoBatchesStartsTheRowsOverOnce)
{
    DbHome home;
    ConflictAfterTwoBatches conflict(home);
    int before = 0, agains = 0, after = 0;
    prepare_task_report(Source::Current, yesterday, today, Database::current().connection(),
                        [&](QVector<ReportRow> &&rows, bool again) {
                            agains += again ? 1 : 0;
                            (agains ? after : before) += int(rows.size());
                        });
    EXPECT_EQ(agains, 1);
    EXPECT_EQ(before, 400);
    EXPECT_EQ(after, 451);
    EXPECT_EQ(Database::current().scalar("select N from LOCKED").toInt(), 101); // the retry's update won
}

TEST(TaskReportBatches, AConflictAfterTwoBatchesStillPrintsEveryCarOnce)
{
    DbHome home;
    ConflictAfterTwoBatches conflict(home);
    ui::Capture capture;
    TaskReportWindow *w = task_report_window();
    QStringList cars;
    int groups = 0;
    QString summary;
    capture.script("TF_repTTN", [&](QDialog &) {
        capture.script("TF_prrepTTN", [&](QDialog &preview) {
            for (const Page &page : static_cast<PreviewWindow &>(preview).document().pages) {
                for (const Item &car : page.all("NUM_TC"))
                    cars << car.text();
                groups += int(page.all("Задание №").size());
                if (const std::optional<Item> s = page.find("sum(V)"))
                    summary = s->text();
            }
        });
        w->printButton->click();
    });
    w->showModal();
    EXPECT_TRUE(capture.messages.isEmpty()) << capture.messages.join("|").toStdString();
    EXPECT_EQ(capture.shown, (QStringList{"TF_repTTN", "TF_prrepTTN"}));
    EXPECT_EQ(cars.size(), 451);
    EXPECT_EQ(cars.mid(0, 2), (QStringList{"00000001", "00000002"}));
    EXPECT_EQ(cars.last(), "1");
    EXPECT_EQ(groups, 2);
    EXPECT_EQ(summary, general_number(451 * 62620.1, 6));
}
