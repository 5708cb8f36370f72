// The acceptance act window, the product choice and the waybill's tank cars.
#include "act_windows.h"

#include "act_layout.h"
#include "act_store.h"
#include "list_window.h"
#include "messages.h"
#include "number_text.h"
#include "page_painter.h"
#include "page_preview.h"
#include "widgets.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using zire::refdata::db_work;
using zire::ui::named;

namespace zire::reports {

namespace {

// Wraps a column name as a QString. QLatin1String reads the bytes as Latin-1, so the column names
// passed here are meant to be plain ASCII.
QString field(const char *column)
{
    return QLatin1String(column);
}

// Builds a list column whose cell is the record's value at that column, turned to text by
// value_text. The name is converted once here and captured by value, so the lambda does not depend
// on the caller's string after it returns.
ui::RowList::Column plain(const QString &title, const char *column)
{
    const QString c = field(column);
    return {title, [c](const QSqlRecord &r) { return value_text(r, c); }};
}

// Every date field in this window is made here: it has a popup calendar and shows a two-digit day
// and month and a four-digit year, separated by dots.
QDateEdit *date_picker(const char *name, QWidget *parent)
{
    auto *d = named<QDateEdit>(name, parent);
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    return d;
}

// TIP_BD 1 shows as "Собст." and 2 as "Операт.". Any other value falls to the default case, which
// shows the column's raw text. The fallback given to int_of is neither 1 nor 2, so if it comes
// back it also lands in the default case.
QString kind_text(const QSqlRecord &r)
{
    switch (ui::int_of(r, QStringLiteral("TIP_BD"), -1000000)) {
    case 1: return QStringLiteral("Собст.");
    case 2: return QStringLiteral("Операт.");
    default: return text_of(r, QStringLiteral("TIP_BD"));
    }
}

} // namespace

// Widgets take their form names through named. Date and radio changes go to reopenTasks, and
// cursor moves in the task list go to reopenConsignments, so the consignment list always follows
// the current task.
ActWindow::ActWindow(QWidget *parent) : ZDialog(QStringLiteral("TF_repaktpriem"), parent)
{
    setWindowTitle(QStringLiteral("Акт приемки"));
    periodCaption = named<QLabel>("Label1", QStringLiteral("Период  выборки : c "), this);
    fromDate = date_picker("DateTimePicker1", this);
    toCaption = named<QLabel>("Label2", QStringLiteral("по"), this);
    toDate = date_picker("DateTimePicker2", this);
    currentData = named<QRadioButton>("RadioButton1", QStringLiteral("текущие данные"), this);
    archiveData = named<QRadioButton>("RadioButton2", QStringLiteral("архивные данные"), this);
    taskHeading = named<QLabel>("Label3", QStringLiteral("Список заданий :"), this);
    // The task list shows the task number and its kind; the consignment list shows supplier,
    // waybill number and car count per consignment.
    taskList = new ui::RowList(QStringLiteral("DBGrid1"),
                               {plain(QStringLiteral("№ задания"), "NUMTTN"), {QStringLiteral("Вид"), kind_text}},
                               this, ui::RowList::Stretch::Last);
    consignmentList = new ui::RowList(QStringLiteral("DBGrid2"),
                                      {plain(QStringLiteral("Поставщики"), "NAMESEND"),
                                       plain(QStringLiteral("№ накладной"), "N_NAKLAD"),
                                       plain(QStringLiteral("Кол-во цистерн(записей)"), "KOL_TC")},
                                      this, ui::RowList::Stretch::First);
    detailsButton = named<QPushButton>("Button2", QStringLiteral("Подробнее"), this);
    printButton = named<QPushButton>("Button1", QStringLiteral("Печать"), this);

    auto *grid = new QGridLayout(this);
    auto *period = new QHBoxLayout;
    period->addWidget(periodCaption);
    period->addWidget(fromDate);
    period->addWidget(toCaption);
    period->addWidget(toDate);
    period->addStretch();
    // The period row spans both grid columns, so the two lists below can size independently.
    grid->addLayout(period, 0, 0, 1, 2);
    grid->addWidget(currentData, 1, 0);
    grid->addWidget(archiveData, 1, 1);
    grid->addWidget(taskHeading, 2, 0);
    grid->addWidget(taskList, 3, 0);
    grid->addWidget(consignmentList, 3, 1);
    grid->addWidget(detailsButton, 4, 0);
    grid->addWidget(printButton, 4, 1);
    // Column 0 keeps its default stretch, so extra width goes to the consignment list and the
    // print button.
    grid->setColumnStretch(1, 3);
    resize(760, 440);

    // dateChanged fires on every change of either date, so each edit reloads both lists for the
    // new period.
    connect(fromDate, &QDateEdit::dateChanged, this, &ActWindow::reopenTasks);
    connect(toDate, &QDateEdit::dateChanged, this, &ActWindow::reopenTasks);
    // clicked fires only on user clicks, not on setChecked, which is why prepareToShow calls
    // reopenTasks itself.
    connect(currentData, &QRadioButton::clicked, this, &ActWindow::reopenTasks);
    connect(archiveData, &QRadioButton::clicked, this, &ActWindow::reopenTasks);
    connect(taskList, &ui::RowList::cursorMoved, this, &ActWindow::reopenConsignments);
    connect(detailsButton, &QPushButton::clicked, this, &ActWindow::showDetails);
    connect(printButton, &QPushButton::clicked, this, &ActWindow::printAct);
}

// Archive only when the archive radio is checked; otherwise, including when neither is checked,
// Current.
Source ActWindow::source() const { return archiveData->isChecked() ? Source::Archive : Source::Current; }

void ActWindow::prepareToShow()
{
    // The blockers stop the two setDate calls from each triggering reopenTasks; the lists are then
    // loaded once, with both dates already set.
    const QSignalBlocker a(fromDate), b(toDate);
    // The default period runs from yesterday to today.
    fromDate->setDate(QDate::currentDate().addDays(-1));
    toDate->setDate(QDate::currentDate());
    currentData->setChecked(true);
    reopenTasks();
}

void ActWindow::reopenTasks()
{
    // Both lists are emptied first, so if the load inside db_work does not complete they stay
    // empty instead of showing rows from the previous period or source.
    taskList->clear();
    consignmentList->clear();
    db_work([this] { taskList->load(completed_tasks(source(), fromDate->date(), toDate->date())); });
    // Consignments are reloaded for whichever task is current after the load; with no current task
    // that list stays empty.
    reopenConsignments();
}

void ActWindow::reopenConsignments()
{
    consignmentList->clear();
    // current() is null when the list has no current row, e.g. after an empty load.
    const QSqlRecord *task = taskList->current();
    if (!task)
        return;
    // The consignments query uses this task number together with the same source and period as the
    // task list.
    const int n = ui::int_of(*task, QStringLiteral("NUMTTN"));
    db_work([&] { consignmentList->load(consignments(source(), n, fromDate->date(), toDate->date())); });
}

void ActWindow::showDetails()
{
    // Without a consignment there is nothing to show.
    const QSqlRecord *c = consignmentList->current();
    // Both lists must have rows, since the details window is filled from the current consignment.
    if (taskList->isEmpty() || !c)
        return;
    // WaybillCarsWindow::prepareToShow reads the waybill from waybillLabel, plus supplierKey and
    // source, so all three are set before showModal.
    WaybillCarsWindow *w = waybill_cars_window();
    w->waybillLabel->setText(c->value(QStringLiteral("N_NAKLAD")).toString());
    w->supplierLabel->setText(text_of(*c, QStringLiteral("NAMESEND")));
    // The supplier key is kept as text; the details window turns it into a number when it loads
    // the cars.
    w->supplierKey = text_of(*c, QStringLiteral("KODSEND"));
    w->source = source();
    w->showModal();
}

void ActWindow::printAct()
{
    const QSqlRecord *task = taskList->current();
    const QSqlRecord *c = consignmentList->current();
    // Printing needs both a task and a consignment; otherwise nothing happens.
    if (!task || !c)
        return;
    ActConsignment consignment;
    consignment.source = source();
    consignment.task = ui::int_of(*task, QStringLiteral("NUMTTN"));
    consignment.waybill = c->value(QStringLiteral("N_NAKLAD")).toString();
    consignment.supplier = ui::int_of(*c, QStringLiteral("KODSEND"));
    consignment.supplier_name = text_of(*c, QStringLiteral("NAMESEND"));

    // The act is printed only if each db_work step succeeds; any failure returns without a
    // preview.
    int products = 0;
    if (!db_work([&] {
            products = consignment_product_count(consignment.source, consignment.task, consignment.waybill,
                                                 consignment.supplier);
        }))
        return;
    // With two or more products the user picks one. With zero or one, consignment.product keeps
    // the value ActConsignment starts with.
    if (products >= 2) {
        ProductChoiceWindow *choice = product_choice_window();
        Rows list;
        if (!db_work([&] {
                list = consignment_products(consignment.source, consignment.task, consignment.waybill,
                                            consignment.supplier);
            }))
            return;
        // fill resets both combos and selects the first product before the dialog is shown.
        choice->fill(list);
        choice->showModal();
        // The key is also kept in chosenProductKey. QString::toInt gives 0 for a key that is not a
        // number.
        chosenProductKey = choice->chosenKey();
        consignment.product = chosenProductKey.toInt();
    }
    Act act;
    if (!db_work([&] { act = prepare_act(consignment); }))
        return;
    // The act built from the database is turned into a page document and shown in the preview
    // under the TF_aktpriem form name.
    show_preview(act_document(act), QStringLiteral("TF_aktpriem"), {}, this);
}

ProductChoiceWindow::ProductChoiceWindow(QWidget *parent) : ZDialog(QStringLiteral("TF_topl"), parent)
{
    setWindowTitle(QStringLiteral("Тип топлива"));
    caption = named<QLabel>("Label1", QStringLiteral("Выберите тип топлива:"), this);
    productCombo = named<QComboBox>("ComboBox1", this);
    // The combo is editable but never inserts typed text as a new item, so chosenKey has to handle
    // text that matches no item.
    productCombo->setEditable(true);
    productCombo->setInsertPolicy(QComboBox::NoInsert);
    // The hidden combo holds each product's KODNP at the same index as its name in the visible
    // combo.
    keyCombo = named<QComboBox>("ComboBox2", this);
    keyCombo->hide();
    continueButton = named<QPushButton>("Button1", QStringLiteral("Продолжить"), this);
    auto *grid = new QGridLayout(this);
    grid->addWidget(caption, 0, 0);
    grid->addWidget(productCombo, 1, 0);
    grid->addWidget(continueButton, 2, 0);
    resize(320, 110);
    // Both the button and Return in the combo's line edit close the dialog as accepted.
    connect(continueButton, &QPushButton::clicked, this, [this] { accept(); });
    connect(productCombo->lineEdit(), &QLineEdit::returnPressed, this, [this] { accept(); });
}

void ProductChoiceWindow::fill(const Rows &products)
{
    productCombo->clear();
    keyCombo->clear();
    // Each row adds its name and its key in the same step, so index i in one combo always matches
    // index i in the other.
    for (const QSqlRecord &r : products) {
        productCombo->addItem(r.value(QStringLiteral("NAMENP")).toString());
        keyCombo->addItem(text_of(r, QStringLiteral("KODNP")));
    }
    // With an empty list, index 0 does not exist and the current index stays -1.
    productCombo->setCurrentIndex(0);
}

QString ProductChoiceWindow::chosenKey()
{
    // Empty text or no current index falls back to the first product.
    if (productCombo->currentText().isEmpty() || productCombo->currentIndex() < 0)
        productCombo->setCurrentIndex(0);
    // std::max turns an index of -1 (an empty list) into 0; itemText of a missing index returns an
    // empty string.
    return keyCombo->itemText(std::max(0, productCombo->currentIndex()));
}

void ProductChoiceWindow::keyPressEvent(QKeyEvent *e)
{
    // Return and Enter accept from anywhere in the dialog; all other keys get ZDialog's usual
    // handling.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    ZDialog::keyPressEvent(e);
}

WaybillCarsWindow::WaybillCarsWindow(QWidget *parent) : ZDialog(QStringLiteral("TF_viewakt"), parent)
{
    setWindowTitle(QStringLiteral("Подробный просмотр"));
    waybillCaption = named<QLabel>("Label1", QStringLiteral("Накладная № :"), this);
    waybillLabel = named<QLabel>("Label2", this);
    supplierCaption = named<QLabel>("Label3", QStringLiteral("Поставщик:"), this);
    supplierLabel = named<QLabel>("Label4", this);
    // PRIZ_P of -1 shows as a density error; any other value shows as its raw text.
    const auto density_note = [](const QSqlRecord &r) {
        return ui::int_of(r, QStringLiteral("PRIZ_P")) == -1 ? QStringLiteral("ошибка плотности")
                                                             : text_of(r, QStringLiteral("PRIZ_P"));
    };
    carList = new ui::RowList(QStringLiteral("DBGrid1"),
                              {plain(QStringLiteral("№ ж.д. цистерны"), "NUM_TC"),
                               plain(QStringLiteral("Тип ж.д.цистерны"), "TIP_TC"),
                               plain(QStringLiteral("Тип топлива"), "NAMENP"),
                               plain(QStringLiteral("Высота взлива(по накл.)"), "H_NAK"),
                               plain(QStringLiteral("Высота взлива(факт.)"), "HF"),
                               plain(QStringLiteral("Плотн.(по накл.)"), "P_NAK"),
                               plain(QStringLiteral("Плотн.(факт.)"), "P"),
                               {QStringLiteral("Темп.(по накл.)"),
                                [](const QSqlRecord &r) { return ui::degrees_from_tenths(r, field("T_NAK")); }},
                               plain(QStringLiteral("Темп(факт)"), "T"),
                               plain(QStringLiteral("Объем"), "V1"),
                               plain(QStringLiteral("Масса(по накл.)"), "M_NAK"),
                               plain(QStringLiteral("Масса(факт.)"), "M1"),
                               {QStringLiteral("Прим."), density_note}},
                              this);
    auto *grid = new QGridLayout(this);
    grid->addWidget(waybillCaption, 0, 0);
    grid->addWidget(waybillLabel, 0, 1);
    grid->addWidget(supplierCaption, 0, 2);
    grid->addWidget(supplierLabel, 0, 3);
    // The list spans five columns; the empty, stretching column 4 keeps the four labels packed to
    // the left.
    grid->addWidget(carList, 1, 0, 1, 5);
    grid->setColumnStretch(4, 1);
    resize(1000, 400);
}

void WaybillCarsWindow::prepareToShow()
{
    carList->clear();
    // Waybill, supplier and source are the values showDetails set just before showing this window.
    const QString waybill = waybillLabel->text();
    const int supplier = supplierKey.toInt();
    db_work([&] { carList->load(waybill_cars(source, waybill, supplier)); });
}

// Clearing on close means the next opening does not show the previous waybill's cars before the
// reload.
void WaybillCarsWindow::afterClose() { carList->clear(); }

ActWindow *act_window()
{
    // The window is created on first call, has no parent and is never deleted, so one instance is
    // reused for every opening; the same holds for the two functions below.
    static ActWindow *instance = new ActWindow;
    return instance;
}

ProductChoiceWindow *product_choice_window()
{
    static ProductChoiceWindow *instance = new ProductChoiceWindow;
    return instance;
}

WaybillCarsWindow *waybill_cars_window()
{
    static WaybillCarsWindow *instance = new WaybillCarsWindow;
    return instance;
}

} // namespace zire::reports
