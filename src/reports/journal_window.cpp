// The window of the journal of changes.
#include "journal_window.h"

#include "journal.h"
#include "journal_layout.h"
#include "list_window.h"
#include "messages.h"
#include "page_preview.h"
#include "row_list.h"
#include "widgets.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

using zire::refdata::db_work;
using zire::ui::named;

namespace zire::reports {

namespace {

// The list keeps one line per event: before and after show their values side by side.
QList<ui::RowList::Column> list_columns()
{
    QList<ui::RowList::Column> out;
    for (const JournalColumn &c : journal_columns()) {
        // The lambda captures the plain function pointer by value, so it does not depend on the
        // loop's reference to the column.
        const auto text = c.text;
        out.append({c.title, [text](const QSqlRecord &r) {
                        // The list shows each event on one line: a before text "A=1\nB=2" appears
                        // as "A=1; B=2". The printed journal keeps the line feeds.
                        return text(r).replace(QLatin1Char('\n'), QStringLiteral("; "));
                    }});
    }
    return out;
}

} // namespace

// Builds the controls, puts them in two filter rows above the list and a button row below, then
// connects every filter to reopenEvents. Nothing is read here; prepareToShow runs the first
// reading.
JournalWindow::JournalWindow(QWidget *parent) : ZDialog(QStringLiteral("JournalWindow"), parent)
{
    setWindowTitle(QStringLiteral("Журнал изменений"));
    periodCaption = named<QLabel>("PeriodCaption", QStringLiteral("Период  выборки : c "), this);
    fromDate = named<QDateEdit>("DateFrom", this);
    toCaption = named<QLabel>("ToCaption", QStringLiteral("по"), this);
    toDate = named<QDateEdit>("DateTo", this);
    for (QDateEdit *d : {fromDate, toDate}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    }
    kindCaption = named<QLabel>("KindCaption", QStringLiteral("Вид изменения:"), this);
    kindCombo = named<QComboBox>("KindFilter", this);
    // The "все" item carries an empty QString as its data. filter() passes that on as a kind,
    // which means every kind.
    kindCombo->addItem(QStringLiteral("все"), QString());
    for (const QString &code : journal_kind_codes())
        kindCombo->addItem(journal_kind_caption(code), code);
    tankCarCaption = named<QLabel>("TankCarCaption", QStringLiteral("№ цистерны:"), this);
    tankCarEdit = named<QLineEdit>("TankCarFilter", this);
    // Typing stops at the width of JOURNAL.NUM_TC, num_tc_width characters.
    tankCarEdit->setMaxLength(num_tc_width);
    taskCaption = named<QLabel>("TaskCaption", QStringLiteral("№ задания:"), this);
    taskEdit = named<QLineEdit>("TaskFilter", this);
    // NUMTTN is numeric(9,0): digits only, so the filter always reads as a number.
    taskEdit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), taskEdit));
    eventList = new ui::RowList(QStringLiteral("EventList"), list_columns(), this);
    eventList->setTypingSearches(false);
    countLabel = named<QLabel>("EventCount", this);
    printButton = named<QPushButton>("PrintButton", QStringLiteral("Печать"), this);
    exitButton = named<QPushButton>("ExitButton", QStringLiteral("Выход"), this);

    auto *filters = new QGridLayout;
    filters->addWidget(periodCaption, 0, 0);
    filters->addWidget(fromDate, 0, 1);
    filters->addWidget(toCaption, 0, 2);
    filters->addWidget(toDate, 0, 3);
    filters->addWidget(kindCaption, 0, 4);
    filters->addWidget(kindCombo, 0, 5);
    filters->addWidget(tankCarCaption, 1, 0);
    filters->addWidget(tankCarEdit, 1, 1);
    filters->addWidget(taskCaption, 1, 2);
    filters->addWidget(taskEdit, 1, 3);
    // Column 6 holds no widget and takes all the spare width, so the filter columns keep their own
    // sizes at the left.
    filters->setColumnStretch(6, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(countLabel, 1);
    buttons->addWidget(printButton);
    buttons->addWidget(exitButton);
    auto *box = new QVBoxLayout(this);
    box->addLayout(filters);
    box->addWidget(eventList, 1);
    box->addLayout(buttons);
    resize(1000, 560);

    connect(fromDate, &QDateEdit::dateChanged, this, &JournalWindow::reopenEvents);
    connect(toDate, &QDateEdit::dateChanged, this, &JournalWindow::reopenEvents);
    connect(kindCombo, &QComboBox::currentIndexChanged, this, &JournalWindow::reopenEvents);
    // The number fields reread only on editingFinished (Enter or loss of focus), not on each key
    // pressed.
    connect(tankCarEdit, &QLineEdit::editingFinished, this, &JournalWindow::reopenEvents);
    connect(taskEdit, &QLineEdit::editingFinished, this, &JournalWindow::reopenEvents);
    connect(printButton, &QPushButton::clicked, this, &JournalWindow::printJournal);
    connect(exitButton, &QPushButton::clicked, this, &JournalWindow::reject);
}

JournalFilter JournalWindow::filter() const
{
    // The number fields are trimmed, so a field holding only blanks counts as empty and means any
    // car or task.
    return {fromDate->date(), toDate->date(), kindCombo->currentData().toString(), tankCarEdit->text().trimmed(),
            taskEdit->text().trimmed()};
}

void JournalWindow::prepareToShow()
{
    // Each reset below may emit a signal connected to reopenEvents. With filling_ set,
    // reopenEvents returns at once, so only the call at the end reads the database, once.
    filling_ = true;
    // The last thirty days, every kind, any car or task.
    toDate->setDate(QDate::currentDate());
    // Both ends are included: on 31.03 the period runs from 01.03 to 31.03, which is 31 days.
    fromDate->setDate(QDate::currentDate().addDays(-30));
    kindCombo->setCurrentIndex(0);
    tankCarEdit->clear();
    taskEdit->clear();
    filling_ = false;
    reopenEvents();
}

void JournalWindow::reopenEvents()
{
    if (filling_)
        return;
    const JournalFilter wanted = filter();
    JournalExtract extract;
    // When db_work returns false, the list, the count, the kept filter and the kept rows are all
    // emptied. "Печать" then prints an empty journal instead of events from an earlier filter.
    if (!db_work([&] { extract = read_journal_events(wanted); })) {
        eventList->clear();
        countLabel->clear();
        listed_ = {};
        listedRows_.clear();
        return;
    }
    // The filter and rows are kept only after a reading that succeeded, so the printout matches
    // what the list shows.
    listed_ = wanted;
    listedRows_ = extract.rows;
    eventList->load(QList<QSqlRecord>(extract.rows.begin(), extract.rows.end()));
    // more means the period held events past the limit. The message names journal_window_limit
    // (2000) and asks the operator to shorten the period.
    if (extract.more)
        countLabel->setText(QStringLiteral("Показаны первые %1 событий. Сократите период выборки.")
                                .arg(journal_window_limit));
    else
        countLabel->setText(QStringLiteral("Событий: %1").arg(extract.rows.size()));
}

void JournalWindow::printJournal()
{
    // Prints from the kept filter and rows without reading the database again, so a filter that
    // was changed but not yet reread does not affect the printout.
    const Document doc = journal_document(listed_, listedRows_);
    show_preview(doc, QStringLiteral("JournalPreview"), {}, this);
}

JournalWindow *journal_window()
{
    // The function-local static is initialised once, on the first call, and the same parentless
    // window is returned after that.
    static JournalWindow *instance = new JournalWindow;
    return instance;
}

} // namespace zire::reports
