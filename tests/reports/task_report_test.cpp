// The report on completed tasks: REPTTN, the layout with groups and totals,
// its PDF and workbook, database errors, two PCs at once.
#include "page_painter.h"
#include "page_preview.h"
#include "reports_fixture.h"
#include "task_report_layout.h"
#include "task_report_store.h"
#include "task_report_window.h"
#include "task_report_workbook.h"

#include <QAction>
#include <QDateEdit>
#include <QFileInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QApplication>
#include <QProgressDialog>

using namespace zire;
using namespace zire::reports;
using namespace zire::test;

namespace {

// Task 7 (standard, a car taken off), 8 (operator), 9 (kind 5); 10 not
// completed and 11 dated before the period are left out.
void seed_tasks(const QString &tasks = "TTN", const QString &cars = "TTN_TC")
{
    // Task 7 gets two cars, and only the first is given its own read date and time; the second
    // takes the helper's defaults, which expected_rows shows as today at 11:30.
    add_task({.number = 7, .cars = 2}, tasks);
    add_car({.task = 7, .number = "00000012", .read = today.addDays(-30), .time = "09:15"}, cars);
    // The second car of task 7 has state 3 and zero for every figure; the report still lists it,
    // with each figure as "0", and it comes ahead of 00000012.
    add_car({.task = 7, .number = "00000011", .state = 3, .hf = 0, .t = 0, .p = 0, .v = 0, .m = 0, .pog_proc = 0,
             .pog_m = 0, .position = 2},
            cars);
    add_task({.number = 8, .kind = 2, .fio = "Петров П.П.", .cars = 1}, tasks);
    // The figures carry extra digits so that the expected rows show rounding: 1000.04 becomes
    // "1000", 830.06 "830.1" and 0.157 "0.16".
    add_car({.task = 8, .number = "51234567", .product = 3, .v = 1000.04, .m = 830.06, .pog_proc = 0.157}, cars);
    // With kind 5 and an empty FIO, both the kind word and the name come out empty for this task.
    add_task({.number = 9, .kind = 5, .fio = "", .cars = 1}, tasks);
    add_car({.task = 9, .number = "1", .v = 10, .m = 8}, cars);
    // Task 10 has state 2, and task 11 is dated two days back, before a period that starts
    // yesterday; neither appears in any expected row.
    add_task({.number = 10, .state = 2, .cars = 1}, tasks);
    add_car({.task = 10, .number = "2"}, cars);
    add_task({.number = 11, .date = today.addDays(-2), .cars = 1}, tasks);
    add_car({.task = 11, .number = "3"}, cars);
}

// The reference data with a product name longer than REPTTN's 30 characters, and the tasks.
void seed_report_data()
{
    seed_reference_data();
    // Product code 3 is the one that task 8's car points to. Its 45-character name is the case for
    // the cut to 30 characters.
    sql("insert into NP(KODNP,NAMENP,CODENP,DEL) values(3,'Топливо дизельное летнее ЕВРО класс К5 сорт C','0051',0)");
    seed_tasks();
}

// Flattens each row into its fifteen texts, joined by '|' and with the date as dd.MM.yyyy, so
// whole rows compare as strings and a mismatch prints readably.
QStringList row_texts(const TaskReport &r)
{
    QStringList out;
    for (const ReportRow &row : r.rows)
        out << QStringList{row.date.toString("dd.MM.yyyy"), row.time, row.task, row.kind, row.fio, row.product,
                           row.car, row.car_type, row.hf, row.t, row.p, row.v, row.m, row.pog_proc, row.pog_m}
                   .join('|');
    return out;
}

QStringList expected_rows()
{
    // Every row carries today's date except the first car of task 7. That car was read 30 days
    // ago, yet it stays in because its task falls in the period.
    const QString d = today.toString("dd.MM.yyyy"), early = today.addDays(-30).toString("dd.MM.yyyy");
    // Expected order: task 7's two cars, then task 8, then task 9. The product of task 8 is its
    // first 30 characters, ending in a space, and the mass 52000 prints without decimals.
    return {d + "|11:30|7|Стандартная|Иванов И.И.|Бензин АИ-92|00000011|66|0|0|0|0|0|0|0",
            early + "|09:15|7|Стандартная|Иванов И.И.|Бензин АИ-92|00000012|66|2800.5|12.3|830.4|62620.1|52000|"
                    "0.21|109.2",
            d + "|11:30|8|Операторская|Петров П.П.|Топливо дизельное летнее ЕВРО |51234567|66|2800.5|12.3|830.4|"
                "1000|830.1|0.16|109.2",
            d + "|11:30|9|||Бензин АИ-92|1|66|2800.5|12.3|830.4|10|8|0.21|109.2"};
}

} // namespace

TEST(TaskReportStore, RepttnHoldsEveryCarOfTheCompletedTasksOfThePeriod)
{
    DbHome home;
    seed_report_data();
    // Yesterday to today: tasks 7, 8 and 9 qualify, while 11, dated two days back, and the
    // uncompleted 10 do not.
    const TaskReport report = prepare_task_report(Source::Current, today.addDays(-1), today);
    // The measurement's date and time, the kind as a word (empty for 5), the
    // product cut to 30 characters, numbers rounded to REPTTN's decimals.
    EXPECT_EQ(row_texts(report), expected_rows());
    // A year of rows holds a task's repeated texts once: the second car of
    // task 7 shares them with the first.
    ASSERT_GE(report.rows.size(), 2);
    // Equal constData pointers mean the two QStrings share one buffer through Qt's implicit
    // sharing, not merely that their texts are equal.
    EXPECT_EQ(report.rows[1].task.constData(), report.rows[0].task.constData());
    EXPECT_EQ(report.rows[1].product.constData(), report.rows[0].product.constData());
    EXPECT_NE(report.rows[1].hf.constData(), report.rows[0].hf.constData()) << "texts that differ stay their own";
    // KOL_TC holds the task's car count and TIP_BD the kind word. NAMENP holds 30 characters. V
    // and POG_PROC keep one and two decimals, as "0.0" and "0.00" show for the car with zero
    // figures.
    EXPECT_EQ(dump("select NUMTTN,KOL_TC,TIP_BD,NAMENP,char_length(NAMENP),NUM_TC,cast(V as varchar(20)),"
                   "cast(POG_PROC as varchar(20)) from REPTTN order by NUMTTN,NUM_TC"),
              (QStringList{"7|2|Стандартная|Бензин АИ-92|12|00000011|0.0|0.00",
                           "7|2|Стандартная|Бензин АИ-92|12|00000012|62620.1|0.21",
                           "8|1|Операторская|Топливо дизельное летнее ЕВРО|30|51234567|1000.0|0.16",
                           "9|1||Бензин АИ-92|12|1|10.0|0.21"}));
    // The next report starts from an empty table; the archive is read the same way.
    seed_tasks("TTN_Y", "TTN_TCY");
    // The archive tables TTN_Y and TTN_TCY get the same seed, and the Archive source reads the
    // same rows from them.
    EXPECT_EQ(row_texts(prepare_task_report(Source::Archive, today.addDays(-1), today)), expected_rows());
    // Four rows, not eight, after two runs.
    EXPECT_EQ(Database::current().scalar("select count(*) from REPTTN").toInt(), 4);
    // Handed over in batches instead, the same rows, none kept in the report.
    TaskReport batched;
    int calls = 0;
    // Given a connection and a callback, the rows go to the callback and the returned report keeps
    // none. The four rows here arrive in a single call, with the flag false.
    const TaskReport kept = prepare_task_report(Source::Current, today.addDays(-1), today,
                                                Database::current().connection(),
                                                [&](QVector<ReportRow> &&rows, bool again) {
                                                    EXPECT_FALSE(again);
                                                    ++calls;
                                                    batched.rows += rows;
                                                });
    EXPECT_TRUE(kept.rows.isEmpty());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(row_texts(batched), expected_rows());
}

TEST(TaskReportLayout, AnEmptyPeriodGivesTitleHeadersAndZeroTotals)
{
    DbHome home;
    // A March 2026 period with no tasks must still lay out one page.
    const TaskReport report = prepare_task_report(Source::Current, QDate(2026, 3, 1), QDate(2026, 3, 31));
    const Document doc = task_report_document(report);
    ASSERT_EQ(doc.pages.size(), 1);
    const Page &p = doc.pages[0];
    // find looks items up by name; QRLabel4 holds the page number and QRLabel47 the period, whose
    // dates print as dd.MM.yy.
    EXPECT_EQ(p.find("QRLabel4")->text(), "Страница № 1");
    EXPECT_EQ(p.find("QRLabel47")->text(), "Период выборки с 01.03.26 по 31.03.26");
    EXPECT_EQ(p.all("header").size(), 12);
    // There are no rows, so there is no task header.
    EXPECT_FALSE(p.find("Задание №"));
    // The total sits right under the headers: 5.0 + 21.2 + 12.7 = 38.9 mm of headers, plus 1.6.
    EXPECT_EQ(p.find("Итого:")->rect.top(), 5.0 + 21.2 + 12.7 + 1.6);
    EXPECT_EQ(p.find("sum(V)")->text(), "0");
    EXPECT_EQ(p.find("sum(M)")->text(), "0");
}

TEST(TaskReportLayout, ATwoPageReportItemByItem)
{
    // Two tasks of 20 cars each. Every car has volume 100.5 and mass 80.25, set both as texts (v,
    // m) and as numbers (volume, mass).
    TaskReport report{QDate(2026, 2, 1), QDate(2026, 2, 28), {}};
    for (int task : {7, 8})
        for (int car = 1; car <= 20; ++car) {
            ReportRow r;
            r.date = QDate(2026, 2, 3);
            r.time = "10:15";
            r.task = QString::number(task);
            r.kind = "Стандартная";
            r.fio = "Иванов И.И.";
            r.product = "Бензин АИ-92";
            r.car = QString::number(task * 100 + car);
            r.v = "100.5";
            r.volume = 100.5;
            r.m = "80.25";
            r.mass = 80.25;
            report.rows << r;
        }
    const Document doc = task_report_document(report);
    ASSERT_EQ(doc.pages.size(), 2);
    const Page &one = doc.pages[0], &two = doc.pages[1];
    // Page 1: 38.9 mm of headers, task 7 (5.8 + 20 * 4.2 + 6.6 = 96.4 mm), task 8's header and 11 cars.
    EXPECT_EQ(one.find("QRLabel4")->text(), "Страница № 1");
    EXPECT_EQ(two.find("QRLabel4")->text(), "Страница № 2");
    EXPECT_NEAR(one.find("QRLabel4")->rect.left(), 251.9, 1e-9);
    EXPECT_TRUE(one.find("QRLabel47"));
    EXPECT_FALSE(two.find("QRLabel47")); // the title only once
    EXPECT_EQ(one.all("header").size(), 12);
    EXPECT_EQ(two.all("header").size(), 12);
    // Page one holds both task headers: task 7's at the top and task 8's after task 7's total.
    EXPECT_EQ(one.all("NUMTTN").size(), 2);
    EXPECT_EQ(one.all("NUMTTN")[1].text(), "8");
    // The first task header starts 0.6 mm below the 38.9 mm of headers.
    EXPECT_NEAR(one.all("NUMTTN")[0].rect.top(), 38.9 + 0.6, 1e-9);
    // Task 7's 20 cars and 11 of task 8's make the 31 cars on page one. The other 9 of task 8,
    // starting at car 812, go to page two.
    EXPECT_EQ(one.all("NUM_TC").size(), 31);
    EXPECT_EQ(two.all("NUM_TC").size(), 9);
    EXPECT_EQ(two.all("NUM_TC")[0].text(), "812");
    // On page two, which has no title, the first car row sits at 17.7 mm.
    EXPECT_NEAR(two.all("NUM_TC")[0].rect.top(), 17.7, 1e-9);
    EXPECT_EQ(one.all("group sum(V)").size(), 1);
    // Task 7's group total is 20 × 100.5 = 2010 and 20 × 80.25 = 1605. Task 8's total on page two
    // is again 1605, counted over task 8 alone.
    EXPECT_EQ(one.find("group sum(V)")->text(), "2010");
    EXPECT_EQ(one.find("group sum(M)")->text(), "1605");
    EXPECT_EQ(two.find("group sum(M)")->text(), "1605"); // restarted for task 8
    // The report totals on the last page cover all 40 cars: 40 × 100.5 = 4020 and 40 × 80.25 =
    // 3210.
    EXPECT_EQ(two.find("sum(V)")->text(), "4020");
    EXPECT_EQ(two.find("sum(M)")->text(), "3210");
    EXPECT_NEAR(two.find("sum(M)")->rect.left(), 226.0, 1e-9);
    EXPECT_EQ(one.find("DATE1")->text(), "03.02.2026");
    EXPECT_EQ(one.find("TIP_BD")->text(), "Стандартная");
    EXPECT_TRUE(one.find("FIO")->bold);
}

TEST(TaskReportLayout, ThePdfAndTheWorkbookCarryTheRowsGroupsAndTotals)
{
    DbHome home;
    seed_report_data();
    const TaskReport report = prepare_task_report(Source::Current, today.addDays(-1), today);
    QTemporaryDir dir;
    // pdf_text reads the saved file's text back. Blank lines are dropped and runs of spaces
    // collapsed, so each line compares as plain words.
    ASSERT_TRUE(save_pdf(task_report_document(report), dir.filePath("r.pdf")));
    const QString text = pdf_text(dir.filePath("r.pdf"));
    QStringList lines;
    for (const QString &l : text.split('\n'))
        if (!l.trimmed().isEmpty())
            lines << l.simplified();
    ASSERT_GE(lines.size(), 12) << text.toStdString();
    EXPECT_EQ(lines[0], "Страница № 1");
    EXPECT_EQ(lines[1], "Период выборки с " + today.addDays(-1).toString("dd.MM.yy") + " по " + today.toString("dd.MM.yy"));
    EXPECT_EQ(lines[2], "Отчет по завершенным заданиям.");
    EXPECT_TRUE(lines.contains("Задание № 7 Стандартная Иванов И.И.")) << text.toStdString();
    EXPECT_TRUE(lines.contains("Задание № 8 Операторская Петров П.П.")) << text.toStdString();
    // Task 7's own total equals its one measured car, because the other car's figures are zero.
    EXPECT_TRUE(lines.contains("Итого: 62620.1 52000")) << text.toStdString();
    // 62620.1 + 1000 + 10 = 63630.1 and 52000 + 830.1 + 8 = 52838.1, the sums over all four cars.
    EXPECT_TRUE(lines.contains("Итого: 63630.1 52838.1")) << text.toStdString(); // the whole report
    // This is a substring search, because the cut name may share a line with other cells.
    EXPECT_TRUE(text.contains("Топливо дизельное летнее ЕВРО")) << text.toStdString();

    const QString book = dir.filePath("r.xlsx");
    ASSERT_TRUE(save_task_report_workbook(report, book));
    QProcess unzip;
    // An .xlsx file is a zip archive. unzip -p prints the shared-string table and the first sheet
    // to standard output, so both are searched as one text.
    unzip.start("unzip", {"-p", book, "xl/sharedStrings.xml", "xl/worksheets/sheet1.xml"});
    ASSERT_TRUE(unzip.waitForFinished(30000));
    const QString xml = QString::fromUtf8(unzip.readAllStandardOutput());
    for (const char *s : {"Отчет по завершенным заданиям.", "Задание №", "Стандартная", "Итого:", "00000012",
                          "<v>62620.1</v>", "<v>63630.1</v>", "<v>52838.1</v>"})
        EXPECT_TRUE(xml.contains(QString::fromUtf8(s))) << s;
}

TEST(TaskReportWindow, PrintShowsThePreviewAndDatabaseErrorsTheStandardMessage)
{
    DbHome home;
    seed_report_data();
    ui::Capture capture;
    TaskReportWindow *w = task_report_window();
    // capture.script runs the lambda when the dialog of that name is shown. The report dialog
    // opens on yesterday to today, with current data chosen.
    capture.script("TF_repTTN", [&](QDialog &) {
        EXPECT_EQ(w->fromDate->date(), today.addDays(-1));
        EXPECT_EQ(w->toDate->date(), today);
        EXPECT_TRUE(w->currentData->isChecked());
        // The preview's own buttons save what it shows.
        QTemporaryDir dir;
        QStringList asked;
        // A nested script: when printing opens the preview, both of its save actions are triggered
        // from inside it.
        capture.script("TF_prrepTTN", [&](QDialog &preview) {
            EXPECT_EQ(preview.parentWidget(), w); // over the report window, whatever is active
            // save_as answers the next save-file dialog with this path, given without an
            // extension.
            save_as(capture, dir.filePath("day"));
            preview.findChild<QAction *>("SavePdf")->trigger();
            asked << capture.shown.last();
            save_as(capture, dir.filePath("day"));
            preview.findChild<QAction *>("SaveXlsx")->trigger();
            asked << capture.shown.last();
        });
        w->printButton->click();
        // Each save asked for its file through a save-file dialog, which capture.shown records.
        EXPECT_EQ(asked, (QStringList{"SaveFileDialog", "SaveFileDialog"}));
        EXPECT_TRUE(pdf_text(dir.filePath("day.pdf")).contains("Операторская")); // ".pdf" added
        EXPECT_GT(QFileInfo(dir.filePath("day.xlsx")).size(), 0); // ".xlsx" added
        // The print filled REPTTN with the four rows.
        EXPECT_EQ(Database::current().scalar("select count(*) from REPTTN").toInt(), 4);
        // A REPTTN of another shape refuses the copy.
        sql("drop table REPTTN");
        // A one-column REPTTN makes the next print fail in the database. The failure shows as a
        // message and no second preview opens, as the list checked after showModal confirms.
        sql("create table REPTTN (NUMTTN numeric(9))");
        w->printButton->click();
    });
    w->showModal();
    EXPECT_EQ(capture.shown, (QStringList{"TF_repTTN", "TF_prrepTTN", "SaveFileDialog", "SaveFileDialog"}));
    ASSERT_EQ(capture.messages.size(), 1);
    // The single message starts with the standard database-problem text and carries more after it.
    EXPECT_TRUE(capture.messages[0].startsWith(db_problem_message(""))) << capture.messages[0].toStdString();
    EXPECT_GT(capture.messages[0].size(), db_problem_message("").size());
}

// Another PC printing its own report: it empties REPTTN and writes its own row.
const QStringList other_pc_printing{"delete from REPTTN", "insert into REPTTN(NUMTTN,NUM_TC) values(999,'X')"};

TEST(TaskReportStore, ASecondPcPrintingAtTheSameMomentCannotChangeWhatThisOnePrints)
{
    DbHome home;
    seed_report_data();
    // A first run makes sure REPTTN exists and holds rows before the other PC starts.
    prepare_task_report(Source::Current, today.addDays(-1), today); // REPTTN exists, with rows

    // OtherPc runs the two statements against the same database file alongside this preparation.
    // join waits for it to finish, and ok tells whether its statements went through.
    OtherPc other(home.gdb, other_pc_printing, 600);
    const TaskReport report = prepare_task_report(Source::Current, today.addDays(-1), today);
    other.join();
    ASSERT_TRUE(other.ok);
    EXPECT_EQ(row_texts(report), expected_rows());
    // REPTTN ends with this PC's four rows and not the other's 999, and the report built from them
    // matches the expected rows.
    EXPECT_EQ(dump("select NUMTTN from REPTTN order by NUMTTN"), (QStringList{"7", "7", "8", "9"}));
}

TEST(TaskReportWindow, StaysDrawnWithItsProgressWhileAnotherPcHoldsRepttnAndPrintsItsOwnRows)
{
    DbHome home;
    seed_report_data();
    prepare_task_report(Source::Current, today.addDays(-1), today);

    // While "Печать" waits for the other PC, this thread keeps handling events.
    int ticks = 0;
    bool progress_shown = false;
    QTimer clock;
    clock.setInterval(20);
    // Each tick also looks among the top-level widgets for a visible progress dialog carrying the
    // preparation label.
    QObject::connect(&clock, &QTimer::timeout, [&] {
        ++ticks;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *bar = qobject_cast<QProgressDialog *>(w); bar && bar->isVisible())
                progress_shown = progress_shown || bar->labelText() == "Подготовка отчета...";
    });
    ui::Capture capture;
    TaskReportWindow *w = task_report_window();
    QStringList cars;
    capture.script("TF_repTTN", [&](QDialog &) {
        capture.script("TF_prrepTTN", [&](QDialog &preview) {
            for (const Page &page : static_cast<PreviewWindow &>(preview).document().pages)
                for (const Item &car : page.all("NUM_TC"))
                    cars << car.text();
        });
        // The other PC starts while this dialog is open, so the click on Печать finds REPTTN in
        // use.
        OtherPc other(home.gdb, other_pc_printing, 1000);
        clock.start();
        w->printButton->click();
        clock.stop();
        EXPECT_TRUE(other.ok);
    });
    w->showModal();
    // At 20 ms per tick, 15 ticks mean the event loop ran for about 300 ms or more while the print
    // waited.
    EXPECT_GE(ticks, 15);
    EXPECT_TRUE(progress_shown);
    // The preview shows this PC's four cars and not the other PC's 'X'.
    EXPECT_EQ(cars, (QStringList{"00000011", "00000012", "51234567", "1"}));
    EXPECT_EQ(capture.shown, (QStringList{"TF_repTTN", "TF_prrepTTN"}));
    EXPECT_TRUE(capture.messages.isEmpty()) << capture.messages.join("|").toStdString();
    // Once printing is over, no progress dialog stays visible.
    for (QWidget *left : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<QProgressDialog *>(left) && left->isVisible());
}

// A long report with product names that wrap: on every page nothing runs
// below the printable area, each page is filled until the next row would not
// fit, the grey backgrounds reach the bottom of their rows, each task's rows
// sit between its header and its total, and each row keeps its own date.
TEST(TaskReportLayout, EveryPageIsFilledToItsBottomAndNothingRunsOffIt)
{
    TaskReport report{QDate(2026, 2, 1), QDate(2026, 2, 28), {}};
    const QString long_name = "МАЗУТ ТОПОЧНЫЙ М-100 ВЫСОКОЗОЛЬНЫЙ ФЛОТСКИЙ"; // two lines in its box
    // The name is wider than 61.6 at size 8, so it takes two lines.
    ASSERT_GT(text_width(long_name, 8), 61.6);
    // 75 cars per task, and every seventh car gets the long name: cars 7, 14, …, 70, which is 10
    // per task.
    for (int task : {7, 8})
        for (int car = 1; car <= 75; ++car) {
            ReportRow r;
            // Task 7's rows are dated the 3rd and task 8's the 4th, so a row drawn with the other
            // task's date shows up.
            r.date = QDate(2026, 2, task == 7 ? 3 : 4);
            r.time = "10:15";
            r.task = QString::number(task);
            r.kind = "Стандартная";
            r.fio = "Иванов И.И.";
            r.product = car % 7 == 0 ? long_name : "Бензин АИ-92";
            r.car = QString::number(task * 100 + car);
            report.rows << r;
        }
    const Document doc = task_report_document(report);
    ASSERT_GE(doc.pages.size(), 3);
    // The lowest edge of any item on the page, checked against printable_height.
    const auto bottom_of = [](const Page &p) {
        double bottom = 0;
        for (const Item &i : p.items())
            bottom = std::max(bottom, i.rect.bottom());
        return bottom;
    };
    // The grey background behind a row's product name, one run down the
    // column from the rows before: it reaches the row's full height.
    const auto product_fill = [](const QVector<Item> &items, const Item &name) -> std::optional<Item> {
        for (const Item &i : items)
            if (i.kind == Item::Kind::Fill && i.rect.left() <= name.rect.left() + 1e-6
                && i.rect.right() >= name.rect.right() - 1e-6 && i.rect.top() < name.rect.top() + 0.5
                && i.rect.bottom() > name.rect.top() + 0.5)
                return i;
        return std::nullopt;
    };
    int wrapped = 0, task = 0;
    QString after_total;
    for (int n = 0; n < doc.pages.size(); ++n) {
        const Page &page = doc.pages[n];
        const QVector<Item> items = page.items();
        // No item on any page may reach below printable_height.
        EXPECT_LE(bottom_of(page), printable_height + 1e-6) << "page " << n + 1;
        for (const Item &name : page.all("NAMENP")) {
            const std::optional<Item> fill = product_fill(items, name);
            ASSERT_TRUE(fill) << "page " << n + 1;
            EXPECT_GE(fill->rect.bottom(), name.rect.bottom() - 1e-6) << "page " << n + 1;
            // Counts product names laid out on more than one line; at least 10 of the 20 long
            // names must wrap.
            wrapped += name.lines.size() > 1 ? 1 : 0;
        }
        if (n + 1 < doc.pages.size()) {
            // The next page's first row would not have fitted here.
            const Page &next = doc.pages[n + 1];
            const QVector<Item> cars = next.all("NUM_TC"), names = next.all("NAMENP");
            // This applies only when the next page starts with a car row at 17.7 mm. This page's
            // bottom plus that row's fill height must then pass printable_height, or the row would
            // have fitted here.
            if (!cars.isEmpty() && std::abs(cars[0].rect.top() - 17.7) < 1e-6) {
                const std::optional<Item> fill = product_fill(next.items(), names[0]);
                ASSERT_TRUE(fill);
                EXPECT_GT(bottom_of(page) + fill->rect.height(), printable_height - 1e-6) << "page " << n + 1;
            }
        }
        // In reading order: a task's header, its rows (its own date), its total.
        QVector<const Item *> order;
        for (const Item &i : items)
            if (i.name == "NUMTTN" || i.name == "NUM_TC" || i.name == "group sum(V)")
                order << &i;
        // Items are put in reading order by their top; stable_sort keeps items with equal tops in
        // the order items() gives.
        std::stable_sort(order.begin(), order.end(),
                         [](const Item *a, const Item *b) { return a->rect.top() < b->rect.top(); });
        // DATE1 items are taken in page.all order and matched one to one with the car rows in
        // reading order.
        const QVector<Item> dates = page.all("DATE1");
        int row = 0;
        for (const Item *i : order) {
            if (i->name == "NUMTTN") {
                // task carries across page breaks, so a continuation page's first cars are checked
                // against the previous page's task.
                task = i->text().toInt();
                after_total.clear();
            } else if (i->name == "NUM_TC") {
                EXPECT_TRUE(after_total.isEmpty()) << "car " << i->text().toStdString() << " after its task's total";
                EXPECT_EQ(i->text().toInt() / 100, task) << "page " << n + 1;
                ASSERT_LT(row, dates.size());
                EXPECT_EQ(dates[row++].text(), task == 7 ? "03.02.2026" : "04.02.2026");
            } else {
                // A group total closes its task; any car after it and before the next header
                // fails.
                after_total = i->text();
            }
        }
    }
    EXPECT_GE(wrapped, 10);
    // The last header seen was task 8's, and a total followed it.
    EXPECT_EQ(task, 8);
    EXPECT_FALSE(after_total.isEmpty()); // the last task's total
}
