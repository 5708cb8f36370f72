// The window "Журнал изменений": its bounded reading by period, kind, tank car
// and task, the list, the printed pages and the PDF.
#include "journal.h"
#include "journal_layout.h"
#include "journal_store.h"
#include "journal_window.h"
#include "page_preview.h"
#include "reports_fixture.h"
#include "task_report_store.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

using namespace zire;
using namespace zire::reports;
using namespace zire::test;

namespace {

// A null QString becomes an invalid QVariant, which binds as SQL NULL. An empty but non-null
// string stays a value.
QVariant nullable(const QString &s) { return s.isNull() ? QVariant() : QVariant(s); }

// An event as the tests write it; what is left out is NULL.
struct Event {
    // Members left at {} are null strings or an invalid QVariant, so they reach the table as NULL.
    // Only pc and os_user have values by default.
    QDateTime event_time;
    QString pc = "yard-pc", os_user = "ivanov", operator_name = {}, kind = {}, object = {};
    QVariant numttn = {};
    QString num_tc = {}, object_key = {}, before_text = {}, after_text = {};
};

// Appends a row to the chain as the journal itself would, with a time of our choosing.
void add_event(const Event &e)
{
    JournalRow r;
    r.event_time = e.event_time;
    r.pc = e.pc;
    r.os_user = e.os_user;
    r.operator_name = e.operator_name;
    r.kind = e.kind;
    r.object = e.object;
    r.numttn = e.numttn;
    r.num_tc = e.num_tc;
    r.object_key = e.object_key;
    r.before_text = e.before_text;
    r.after_text = e.after_text;
    // The previous digest is read before the new row exists. Firebird pads CHAR values, hence
    // trimmed(). An empty table yields an invalid value, and the chain then starts from the
    // genesis digest.
    const QVariant last = Database::current().scalar("select DIGEST from JOURNAL order by ID desc rows 1");
    // Ids continue from the current maximum: an empty table gives 1, so the seeded events are 1 to
    // 5.
    r.id = Database::current().scalar("select coalesce(max(ID),0)+1 from JOURNAL").toLongLong();
    r.prev_digest = last.isValid() ? last.toByteArray().trimmed() : journal_genesis_digest();
    // The digest is computed only after id and prev_digest are set, because it is given the whole
    // row.
    r.digest = journal_digest(r);
    // Both digests are byte arrays and are stored as Latin-1 text.
    sql("insert into JOURNAL(ID,EVENT_TIME,PC,OS_USER,OPERATOR,KIND,OBJ,NUMTTN,NUM_TC,OBJ_KEY,BEFORE_TEXT,AFTER_TEXT,"
        "PREV_DIGEST,DIGEST) values(:ID,:T,:PC,:U,:OP,:K,:O,:N,:C,:KEY,:B,:A,:PD,:D)",
        {{"ID", r.id}, {"T", r.event_time}, {"PC", r.pc}, {"U", r.os_user}, {"OP", nullable(r.operator_name)},
         {"K", r.kind}, {"O", nullable(r.object)}, {"N", r.numttn}, {"C", nullable(r.num_tc)},
         {"KEY", nullable(r.object_key)}, {"B", nullable(r.before_text)}, {"A", nullable(r.after_text)},
         {"PD", QString::fromLatin1(r.prev_digest)}, {"D", QString::fromLatin1(r.digest)}});
}

// For example, at(2, "09:15:30") is two days before today at 09:15:30.
QDateTime at(int days_ago, const QString &time) { return QDateTime(today.addDays(-days_ago), QTime::fromString(time)); }

// 1: a correction of car 50123456 of task 7; 2: the console's clock; 3: car
// 50123457 of task 7 taken off; 4: task 8 deleted; 5: forty days ago, out of the default period.
void seed_events()
{
    add_event({.event_time = at(2, "09:15:30"), .operator_name = "Иванов И.И.", .kind = "CORRECTION",
               .object = "CAR", .numttn = 7, .num_tc = "50123456", .before_text = "P=830.4\nP_20=826.1",
               .after_text = "P=831.0\nP_20=826.7"});
    add_event({.event_time = at(1, "10:00:00"), .kind = "CONSOLE_CLOCK", .object = "CONSOLE", .object_key = "2",
               .after_text = "CLOCK=" + today.addDays(-1).toString("dd.MM.yyyy") + " 10:00"});
    add_event({.event_time = at(0, "08:05:00"), .pc = "office", .os_user = "petrov", .kind = "CAR_REMOVED",
               .object = "CAR", .numttn = 7, .num_tc = "50123457", .before_text = "PRIZN_TC=1",
               .after_text = "PRIZN_TC=3"});
    add_event({.event_time = at(0, "08:30:00"), .kind = "TASK_DELETED", .object = "TASK", .numttn = 8});
    // Forty days ago lies outside the default 30-day period but inside the 60-day periods the
    // tests use.
    add_event({.event_time = at(40, "12:00:00"), .kind = "CORRECTION", .object = "CAR", .numttn = 5,
               .num_tc = "50123456"});
}

QList<qint64> ids(const JournalExtract &e)
{
    QList<qint64> out;
    for (const QSqlRecord &r : e.rows)
        out << r.value("ID").toLongLong();
    return out;
}

} // namespace

TEST(JournalStore, TheFiltersChooseTheEventsInChainOrder)
{
    DbHome home;
    seed_events();
    struct Case {
        JournalFilter filter;
        QList<qint64> expected;
    };
    // JournalFilter holds from, to, kind, tank car and task. For example, -60..-1 keeps 1, 2 and 5
    // because events 3 and 4 are today. The tank car is trimmed, so " 50123457 " finds event 3.
    const Case cases[] = {
        {{today.addDays(-30), today}, {1, 2, 3, 4}},
        {{today.addDays(-60), today.addDays(-1)}, {1, 2, 5}},
        {{today, today}, {3, 4}},                     // the whole last day, to its last second
        {{today, today.addDays(-1)}, {}},             // a period upside down holds nothing
        {{today.addDays(-60), today, "CORRECTION"}, {1, 5}},
        {{today.addDays(-60), today, "", "50123456"}, {1, 5}},
        {{today.addDays(-60), today, "", " 50123457 "}, {3}},
        {{today.addDays(-60), today, "", "", "7"}, {1, 3}},
        {{today.addDays(-60), today, "CORRECTION", "50123456", "5"}, {5}},
        {{today.addDays(-60), today, "", "", "7x"}, {}}, // no task carries such a number
        {{today.addDays(-60), today, "", "'; delete from JOURNAL; --"}, {}},
    };
    // SCOPED_TRACE labels any failure with the case's filter.
    for (const Case &c : cases) {
        SCOPED_TRACE(QString("%1..%2 %3 %4 %5").arg(c.filter.from.toString(), c.filter.to.toString(), c.filter.kind,
                                                      c.filter.num_tc, c.filter.numttn).toStdString());
        const JournalExtract e = read_journal_events(c.filter);
        EXPECT_EQ(ids(e), c.expected);
        // The default limit is above five events, so no case reports more.
        EXPECT_FALSE(e.more);
    }
    // The quoted text in the last case matched nothing and deleted nothing.
    EXPECT_EQ(Database::current().scalar("select count(*) from JOURNAL").toInt(), 5);
    // Past the limit: the first ones, and word that there is more.
    const JournalExtract first = read_journal_events({today.addDays(-60), today}, Database::current().connection(), 3);
    EXPECT_EQ(ids(first), (QList<qint64>{1, 2, 3}));
    EXPECT_TRUE(first.more);
    // With exactly five events and a limit of 5, more stays false. It means rows exist past the
    // limit, not that the limit was reached.
    const JournalExtract exact = read_journal_events({today.addDays(-60), today}, Database::current().connection(), 5);
    EXPECT_EQ(exact.rows.size(), 5);
    EXPECT_FALSE(exact.more);
}

TEST(JournalWindow, ListsTheEventsOfThePeriodAndFiltersThem)
{
    DbHome home;
    seed_events();
    ui::Capture capture;
    JournalWindow *w = journal_window();
    capture.script("JournalWindow", [&](QDialog &d) {
        EXPECT_EQ(d.windowTitle(), "Журнал изменений");
        // The window opens on the last 30 days up to today, so event 5 is not listed.
        EXPECT_EQ(w->fromDate->date(), today.addDays(-30));
        EXPECT_EQ(w->toDate->date(), today);
        EXPECT_EQ(w->kindCombo->itemText(0), "все");
        // Each kind's item data is its code and its text is the caption, with index 0 meaning
        // every kind.
        for (const char *kind : {"PASSWORD", "EXPORT_SETTINGS", "CONSOLE_PARAMETERS", "CONSOLE_CLOCK", "CORRECTION"}) {
            const int at = w->kindCombo->findData(QString(kind));
            ASSERT_GE(at, 1) << kind;
            EXPECT_EQ(w->kindCombo->itemText(at), journal_kind_caption(kind));
        }
        EXPECT_EQ(journal_kind_caption("CONSOLE_CLOCK"), "Загрузка времени и даты в пульт");
        auto *list = d.findChild<ui::RowList *>("EventList");
        ASSERT_NE(list, nullptr);
        QStringList titles;
        for (int c = 0; c < list->model()->columnCount(); ++c)
            titles << list->model()->headerData(c, Qt::Horizontal).toString();
        EXPECT_EQ(titles, (QStringList{"Время", "Компьютер", "Пользователь", "Оператор", "Вид изменения", "Объект",
                                       "№ задания", "№ цистерны", "Было", "Стало"}));
        const QString d2 = today.addDays(-2).toString("dd.MM.yyyy"), d1 = today.addDays(-1).toString("dd.MM.yyyy"),
                      d0 = today.toString("dd.MM.yyyy");
        const QString correction = journal_kind_caption("CORRECTION");
        // Multi-line before and after texts are shown in the list joined by "; ". CAR shows as
        // "Цистерна", TASK as "Задание", and CONSOLE with key 2 as "Пульт 2".
        EXPECT_EQ(shown(list),
                  (QStringList{d2 + " 09:15:30|yard-pc|ivanov|Иванов И.И.|" + correction
                                   + "|Цистерна|7|50123456|P=830.4; P_20=826.1|P=831.0; P_20=826.7",
                               d1 + " 10:00:00|yard-pc|ivanov||Загрузка времени и даты в пульт|Пульт 2|||"
                                    "|CLOCK=" + d1 + " 10:00",
                               d0 + " 08:05:00|office|petrov||" + journal_kind_caption("CAR_REMOVED")
                                   + "|Цистерна|7|50123457|PRIZN_TC=1|PRIZN_TC=3",
                               d0 + " 08:30:00|yard-pc|ivanov||" + journal_kind_caption("TASK_DELETED")
                                   + "|Задание|8|||"}));
        EXPECT_EQ(d.findChild<QLabel *>("EventCount")->text(), "Событий: 4");

        // Changing the kind refilters at once: one correction within 30 days. Widening the period
        // to -60 adds event 5.
        w->kindCombo->setCurrentIndex(w->kindCombo->findData(QString("CORRECTION")));
        EXPECT_EQ(list->rowCount(), 1);
        w->fromDate->setDate(today.addDays(-60));
        EXPECT_EQ(list->rowCount(), 2);
        w->kindCombo->setCurrentIndex(0);
        w->taskEdit->setText("7");
        // setText does not emit editingFinished, so the test emits it to make the window reread.
        emit w->taskEdit->editingFinished();
        EXPECT_EQ(list->rowCount(), 2);
        w->tankCarEdit->setText("50123457");
        emit w->tankCarEdit->editingFinished();
        // Task 7 and tank car 50123457 together leave event 3. Column 7 is the tank-car column.
        ASSERT_EQ(list->rowCount(), 1);
        EXPECT_EQ(list->cell(0, 7), "50123457");
        EXPECT_EQ(d.findChild<QLabel *>("EventCount")->text(), "Событий: 1");
        // Letters cannot be typed into the task's number.
        w->taskEdit->clear();
        // type_text sends keystrokes, so the field's input check drops the letter.
        type_text(w->taskEdit, "8a");
        EXPECT_EQ(w->taskEdit->text(), "8");
        d.findChild<QPushButton *>("ExitButton")->click();
    });
    w->showModal();
    EXPECT_EQ(capture.shown, QStringList{"JournalWindow"});
    EXPECT_TRUE(capture.messages.isEmpty()) << capture.messages.join("|").toStdString();
    EXPECT_TRUE(capture.unexpected.isEmpty()) << capture.unexpected.join("|").toStdString();
}

TEST(JournalWindow, PrintsTheListedEventsAndSavesThemAsPdf)
{
    DbHome home;
    seed_events();
    ui::Capture capture;
    JournalWindow *w = journal_window();
    QTemporaryDir dir;
    capture.script("JournalWindow", [&](QDialog &) {
        w->tankCarEdit->setText("50123456");
        emit w->tankCarEdit->editingFinished();
        // The print covers only this listed event.
        ASSERT_EQ(w->eventList->rowCount(), 1);
        capture.script("JournalPreview", [&](QDialog &preview) {
            const Document &doc = static_cast<PreviewWindow &>(preview).document();
            ASSERT_EQ(doc.pages.size(), 1);
            const Page &p = doc.pages[0];
            EXPECT_EQ(p.find("title")->text(), "Журнал изменений");
            EXPECT_EQ(p.find("period")->text(), period_line(today.addDays(-30), today));
            // The filter line names the kind ("все") and the tank car. The empty task filter is
            // left out.
            EXPECT_EQ(p.find("filter")->text(), "Вид изменения: все;  № цистерны: 50123456");
            // Printed, each value of the before text takes its own line, not the "; " join used in
            // the list.
            EXPECT_EQ(p.find("Было")->lines, (QStringList{"P=830.4", "P_20=826.1"})); // a line per value
            EXPECT_EQ(p.find("Оператор")->text(), "Иванов И.И.");
            // The save dialog is scripted with a path without extension, and the file that is read
            // back is journal.pdf.
            save_as(capture, dir.filePath("journal"));
            preview.findChild<QAction *>("SavePdf")->trigger();
        });
        w->printButton->click();
        // The journal window is closed after the preview returns.
        w->reject();
    });
    w->showModal();
    EXPECT_EQ(capture.shown, (QStringList{"JournalWindow", "JournalPreview", "SaveFileDialog"}));
    const QString text = pdf_text(dir.filePath("journal.pdf"));
    for (const char *s : {"Журнал изменений", "50123456", "P_20=826.7", "Иванов И.И.", "Страница № 1"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s << "\n" << text.toStdString();
    // The other car's number does not appear, so the PDF holds only the listed events.
    EXPECT_FALSE(text.contains("50123457"));
    EXPECT_TRUE(capture.messages.isEmpty()) << capture.messages.join("|").toStdString();
}

TEST(JournalLayout, ALongJournalRunsOverPagesWithTheColumnHeaderOnEach)
{
    DbHome home;
    // There are 120 events of three-line before and after texts, all today, too many for one page.
    for (int n = 0; n < 120; ++n)
        add_event({.event_time = at(0, "09:00:00"), .kind = "CORRECTION", .object = "CAR", .numttn = n,
                   .num_tc = QString::number(50000000 + n), .before_text = "M=1\nP=2\nV1=3",
                   .after_text = "M=4\nP=5\nV1=6"});
    const JournalExtract e = read_journal_events({today, today});
    ASSERT_EQ(e.rows.size(), 120);
    const Document doc = journal_document({today, today}, e.rows);
    ASSERT_GE(doc.pages.size(), 2);
    int events = 0;
    for (int n = 0; n < doc.pages.size(); ++n) {
        const Page &p = doc.pages[n];
        SCOPED_TRACE(n);
        // Every page carries its number, the ten column headers and nothing below
        // printable_height. Only the first page has the title.
        EXPECT_EQ(p.find("page")->text(), QString("Страница № %1").arg(n + 1));
        EXPECT_EQ(p.find("title").has_value(), n == 0);
        EXPECT_EQ(p.all("header").size(), 10);
        events += p.all("№ цистерны").size();
        for (const Item &i : p.items())
            EXPECT_LE(i.rect.bottom(), printable_height + 0.01) << i.name.toStdString();
    }
    // Each event's tank-car cell is printed once across all the pages, and the last is 50000000 +
    // 119.
    EXPECT_EQ(events, 120);
    EXPECT_EQ(doc.pages.last().all("№ цистерны").last().text(), "50000119");
}

TEST(JournalLayout, AnEventTallerThanAPageGoesOnOverPagesWithNothingLost)
{
    DbHome home;
    QStringList statements;
    // For example, n = 7 gives "S007=alter table T007 add C int". The three-digit padding keeps
    // the statements distinct and ordered.
    for (int n = 1; n <= 150; ++n)
        statements << QString("S%1=alter table T%1 add C int").arg(n, 3, 10, QChar('0'));
    add_event({.event_time = at(0, "09:00:00"), .kind = "SCHEMA_UPGRADE", .object = "DATABASE",
               .after_text = statements.join('\n')});
    add_event({.event_time = at(0, "09:01:00"), .kind = "PASSWORD", .object = "SETTINGS", .object_key = "h2009.dat"});
    const Document doc = journal_document({today, today}, read_journal_events({today, today}).rows);
    // The one event's 150 lines cannot fit on a single page.
    ASSERT_GE(doc.pages.size(), 3);
    QStringList printed, kinds;
    for (const Page &p : doc.pages) {
        for (const Item &i : p.items())
            EXPECT_LE(i.rect.bottom(), printable_height + 0.01) << i.name.toStdString();
        // The non-empty after cells, read page by page, must give back every statement once and in
        // order.
        for (const Item &i : p.all("Стало"))
            if (!i.text().isEmpty())
                printed << i.lines;
        for (const Item &i : p.all("Вид изменения"))
            kinds << i.lines.join(QChar(' '));
    }
    EXPECT_EQ(printed, statements);
    // The event's own cells print once, its continuations carry only before and after.
    kinds.removeAll(QString());
    EXPECT_EQ(kinds, (QStringList{"Обновление структуры базы данных", "Смена пароля"}));
}

TEST(JournalWindow, ListsWhatTheJournalsOwnWriterStored)
{
    DbHome home;
    JournalEvent e;
    e.kind = "CORRECTION";
    e.object = "CAR";
    e.numttn = 12;
    e.num_tc = "50123456";
    e.operator_name = "Петров П.П.";
    e.before = {{"P", "830.4"}, {"M", "52000"}};
    e.after = {{"P", "831.0"}, {"M", "52040"}};
    // record_event is the journal's own writer, so the test reads back what it stored rather than
    // rows added by add_event.
    record_event(Database::current().connection(), e);
    const JournalExtract x = read_journal_events({today, today, "CORRECTION", "50123456", "12"});
    ASSERT_EQ(x.rows.size(), 1);
    QStringList cells;
    for (const JournalColumn &c : journal_columns())
        cells << c.text(x.rows[0]);
    // The first three cells depend on the machine and are checked loosely below. The stored texts
    // list M before P, although the values were given P first.
    EXPECT_EQ(cells.mid(3), (QStringList{"Петров П.П.", "Корректировка результатов", "Цистерна", "12", "50123456",
                                         "M=52000\nP=830.4", "M=52040\nP=831.0"}));
    EXPECT_TRUE(cells[0].startsWith(today.toString("dd.MM.yyyy "))) << cells[0].toStdString();
    EXPECT_FALSE(cells[1].isEmpty());
    EXPECT_FALSE(cells[2].isEmpty());
}
