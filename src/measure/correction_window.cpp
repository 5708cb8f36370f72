// The correction of received data.
#include "correction_window.h"

#include "correction.h"
#include "correction_store.h"
#include "database.h"
#include "messages.h"
#include "widgets.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

using zire::ui::named;

namespace zire::measure {

namespace {

const QString open_failure = QStringLiteral("Ошибка работы с Zire.gdb");

// A varchar column as stored, trailing blanks a person typed included.
QString varchar_of(const QSqlRecord &row, const QString &column)
{
    return row.isNull(column) ? QString() : row.value(column).toString();
}

QString kind_text(const QSqlRecord &r)
{
    switch (ui::int_of(r, QStringLiteral("TIP_BD"), -1)) {
    case 1: return QStringLiteral("С.");
    case 2: return QStringLiteral("О.");
    default: return text_of(r, QStringLiteral("TIP_BD"));
    }
}

ui::RowList::Column column(const char *title, const char *name)
{
    const QString field = QLatin1String(name);
    return {QString::fromUtf8(title), [field](const QSqlRecord &r) { return text_of(r, field); }};
}

// A measured or computed figure as stored, not the driver's double:
// "-17.4", not "-17.400000000000002".
ui::RowList::Column figure_column(const char *title, const char *name)
{
    const QString field = QLatin1String(name);
    return {QString::fromUtf8(title),
            [field](const QSqlRecord &r) { return r.isNull(field) ? QString() : decimal_text(r.value(field).toDouble()); }};
}

// Runs database work of a handler; a failure is shown with the driver's text.
template <class Work> bool db_work(Work work)
{
    try {
        work();
        return true;
    } catch (const DbError &e) {
        ui::show_message(db_problem_message(e.text()));
        return false;
    }
}

} // namespace

CorrectionWindow::CorrectionWindow(QWidget *parent) : ZDialog(QStringLiteral("TF_vvplot"), parent)
{
    setWindowTitle(QStringLiteral("Коррекция полученных данных"));
    warningCaption = new QLabel(
        QStringLiteral("ВНИМАНИЕ! Скорректировать можно только плотность на измерениях, полученных на ПУ с версией без  "
                       "плотности!"),
        this);
    operatorTasksCaption =
        new QLabel(QStringLiteral("Для операторских накладных можно установить поставщиков и  номера накладных!"), this);
    for (QLabel *l : {warningCaption, operatorTasksCaption})
        l->setWordWrap(true);
    warningCaption->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));

    taskListCaption = new QLabel(QStringLiteral("Список заданий:"), this);
    taskList = new ui::RowList(QStringLiteral("DBGrid1"),
        {column("Номер задания", "NUMTTN"), column("Кол-во цистерн", "KOL_TC"), {QStringLiteral("Вид"), kind_text}},
        this);
    filterCaption = new QLabel(QStringLiteral("Поиск по № цистерны:"), this);
    filterEdit = named<QLineEdit>("Edit1", this);
    filterEdit->setMaxLength(9); // NUM_TC's width: a longer filter matches no car
    escapedFilterEdit = named<QLineEdit>("Edit4", this);
    escapedFilterEdit->setVisible(false);

    carList = new ui::RowList(QStringLiteral("DBGrid2"),
        {{QStringLiteral("№ цистерны"), [](const QSqlRecord &r) { return varchar_of(r, QStringLiteral("NUM_TC")); }},
         column("Тип топлива", "NAMENP"), column("Поставщик", "NAMESEND"), column("№ наклад.", "N_NAKLAD"),
         figure_column("Уровень(измер.)", "HF"), figure_column("Уровень ПВ(измер)", "HW"),
         figure_column("Темп.(измер.)", "T"), figure_column("Плотн.(измер.)", "P"),
         figure_column("Объем(расчит.)", "V1"), figure_column("Масса(расчит.)", "M1")},
        this);

    densityCaption = named<QLabel>("Label6", QStringLiteral("Плотность(кг./м3)"), this);
    densityEdit = named<QLineEdit>("Edit3", this);
    at15Button = named<QRadioButton>("RadioButton1", QStringLiteral("при 15 гр.С"), this);
    at20Button = named<QRadioButton>("RadioButton2", QStringLiteral("при 20 гр.С"), this);
    atMeasuredButton = named<QRadioButton>("RadioButton3", QStringLiteral("при тек.темп."), this);
    at15Button->setChecked(true);

    supplierCaption = named<QLabel>("Label8", QStringLiteral("Поставщик:"), this);
    supplierCombo = named<QComboBox>("ComboBox1", this);
    supplierCombo->setEditable(true);
    supplierCombo->setInsertPolicy(QComboBox::NoInsert);
    supplierCombo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    supplierKeys = named<QComboBox>("ComboBox2", this);
    supplierKeys->setVisible(false);
    waybillCaption = named<QLabel>("Label9", QStringLiteral("№ наклад.:"), this);
    waybillEdit = named<QLineEdit>("Edit5", this);
    waybillEdit->setMaxLength(20);
    saveButton = named<QPushButton>("Button1", QStringLiteral("Сохранить"), this);

    auto *tasksColumn = new QVBoxLayout;
    tasksColumn->addWidget(taskListCaption);
    tasksColumn->addWidget(taskList);
    auto *carsColumn = new QVBoxLayout;
    auto *filterRow = new QHBoxLayout;
    filterRow->addWidget(filterCaption);
    filterRow->addWidget(filterEdit);
    filterRow->addStretch();
    carsColumn->addLayout(filterRow);
    carsColumn->addWidget(carList);

    taskList->setMinimumWidth(300);
    filterEdit->setMaximumWidth(160);
    densityEdit->setMaximumWidth(120);
    supplierCombo->setMinimumWidth(260);
    waybillEdit->setMaximumWidth(200);
    auto *entry = new QGridLayout;
    entry->addWidget(densityCaption, 0, 0);
    entry->addWidget(densityEdit, 0, 1);
    auto *references = new QHBoxLayout;
    for (QRadioButton *b : {at15Button, at20Button, atMeasuredButton})
        references->addWidget(b);
    references->addStretch();
    entry->addLayout(references, 0, 2, 1, 3);
    entry->addWidget(supplierCaption, 1, 0);
    entry->addWidget(supplierCombo, 1, 1, 1, 2);
    entry->addWidget(waybillCaption, 1, 3);
    entry->addWidget(waybillEdit, 1, 4);
    entry->addWidget(saveButton, 1, 6);
    entry->setColumnStretch(5, 1);

    auto *lists = new QHBoxLayout;
    lists->addLayout(tasksColumn, 0);
    lists->addLayout(carsColumn, 1);
    auto *page = new QVBoxLayout(this);
    page->addWidget(warningCaption);
    page->addWidget(operatorTasksCaption);
    page->addLayout(lists, 1);
    page->addLayout(entry);
    resize(1280, 600);

    connect(taskList, &ui::RowList::cursorMoved, this, &CorrectionWindow::openCurrentTask);
    connect(carList, &ui::RowList::cursorMoved, this, &CorrectionWindow::showCurrentCar);
    connect(filterEdit, &QLineEdit::textChanged, this, &CorrectionWindow::openCurrentTask);
    connect(saveButton, &QPushButton::clicked, this, &CorrectionWindow::save);
}

void CorrectionWindow::prepareToShow()
{
    {
        const QSignalBlocker quiet(filterEdit);
        filterEdit->clear();
    }
    densityEdit->clear();
    waybillEdit->clear();
    supplierCombo->clear();
    supplierKeys->clear();
    taskList->clear();
    carList->clear();
    try {
        for (const QSqlRecord &r : correction_suppliers()) {
            supplierCombo->addItem(varchar_of(r, QStringLiteral("NAMESEND")));
            supplierKeys->addItem(text_of(r, QStringLiteral("KODSEND")));
        }
        supplierCombo->setCurrentIndex(-1);
        supplierCombo->setEditText(QString());
        taskList->load(completed_tasks());
        reopenCars();
    } catch (const DbError &) {
        ui::show_message(open_failure);
    }
    filterEdit->setFocus();
}

void CorrectionWindow::openCurrentTask()
{
    db_work([this] { reopenCars(); });
}

void CorrectionWindow::showCurrentCar()
{
    if (carList->isEmpty())
        return;
    db_work([this] { showCar(); });
}

void CorrectionWindow::reopenCars()
{
    escapedFilterEdit->setText(like_escape(filterEdit->text()));
    const QSqlRecord *task = taskList->current();
    if (!task)
        return;
    carList->load(task_cars(ui::int_of(*task, QStringLiteral("NUMTTN")), filterEdit->text()));
    showCar();
}

void CorrectionWindow::showCar()
{
    const QSqlRecord *task = taskList->current();
    const QSqlRecord *car = carList->current();
    densityEdit->setText(car ? text_of(*car, QStringLiteral("P_20")) : QString());
    // A save corrects the density only when it is typed or its reference
    // changed from here on, never the shown P_20 at another reference.
    densityEdit->setModified(false);
    shownReference = densityReference();
    waybillEdit->setText(car ? varchar_of(*car, QStringLiteral("N_NAKLAD")) : QString());
    bool density = false;
    if (car && task) {
        // No supplier, or one no longer listed: an empty choice, so that a
        // save cannot give this car the supplier of the car shown before.
        const int at = supplierKeys->findText(text_of(*car, QStringLiteral("KODSEND")), Qt::MatchExactly);
        supplierCombo->setCurrentIndex(at);
        if (at < 0)
            supplierCombo->setEditText(QString());
        const std::optional<QSqlRecord> flags = car_flags(
            {ui::int_of(*task, QStringLiteral("NUMTTN")), varchar_of(*car, QStringLiteral("NUM_TC"))});
        density = flags && ui::int_of(*flags, QStringLiteral("PRIZ_P")) == 1;
    }
    enableDensity(density);
    if (task) {
        const int kind = ui::int_of(*task, QStringLiteral("TIP_BD"));
        if (kind == 2)
            enableSupplier(true);
        else if (kind == 1)
            enableSupplier(false);
    }
}

void CorrectionWindow::enableDensity(bool on)
{
    densityCaption->setEnabled(on);
    densityEdit->setEnabled(on);
}

void CorrectionWindow::enableSupplier(bool on)
{
    for (QWidget *w : std::initializer_list<QWidget *>{supplierCombo, supplierCaption, waybillCaption, waybillEdit})
        w->setEnabled(on);
}

DensityReference CorrectionWindow::densityReference() const
{
    if (at20Button->isChecked())
        return DensityReference::At20;
    if (atMeasuredButton->isChecked())
        return DensityReference::AtMeasuredTemperature;
    return DensityReference::At15;
}

void CorrectionWindow::save()
{
    const QSqlRecord *task = taskList->current();
    const QSqlRecord *car = carList->current();
    if (!task || !car)
        return;
    if (!densityEdit->isEnabled() && !supplierCombo->isEnabled())
        return;
    // Exactly -1, the reading's mark of a height beyond the table.
    if (!car->isNull(QStringLiteral("V")) && car->value(QStringLiteral("V")).toDouble() == -1.0) {
        ui::show_message(QStringLiteral("В данной записи уровень выходит за пределы. Невозможно рассчитать объем по "
                                        "град.таблицам!"));
        return;
    }
    // A name typed into the list has no supplier code behind it.
    const bool supplierGiven = supplierCombo->isEnabled() && !supplierCombo->currentText().isEmpty();
    const int supplierAt = supplierCombo->findText(supplierCombo->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (supplierGiven && supplierAt < 0) {
        ui::refuse(QStringLiteral("Выберите поставщика из списка!"), supplierCombo);
        return;
    }
    const CarRow row{ui::int_of(*task, QStringLiteral("NUMTTN")), varchar_of(*car, QStringLiteral("NUM_TC"))};
    db_work([&] {
        if (supplierGiven)
            set_car_supplier(row, supplierKeys->itemText(supplierAt).toLongLong());
        if (waybillEdit->isEnabled())
            set_car_waybill(row, waybillEdit->text());
        const bool densityGiven = densityEdit->isModified() || densityReference() != shownReference;
        if (densityEdit->isEnabled() && densityGiven && !saveDensity(row))
            return;
        // The corrected car stays selected and in view, with the columns the
        // operator looked at, so the new density and mass are seen at once.
        const int across = carList->horizontalScrollBar()->value();
        reopenCars();
        for (int i = 0; i < carList->rowCount(); ++i)
            if (carList->cell(i, 0) == row.number) {
                carList->setCurrentRow(i);
                break;
            }
        carList->horizontalScrollBar()->setValue(across);
        showCar();
    });
}

bool CorrectionWindow::saveDensity(const CarRow &car)
{
    QString typed = densityEdit->text();
    if (typed.isEmpty()) {
        ui::refuse(QStringLiteral("Введите значение плотности!"), densityEdit);
        return false;
    }
    // Edit3 keeps its claim to be saved until the car is shown again.
    const auto refuse_density = [this](const QString &message) {
        densityEdit->clear();
        densityEdit->setModified(true);
        ui::refuse(message, densityEdit);
        return false;
    };
    if (!normalize_density_text(typed))
        return refuse_density(QStringLiteral("Значение плотности введено неверно!"));
    densityEdit->setText(typed);
    densityEdit->setModified(true);
    const std::optional<qint64> tenths = scaled_integer(typed, 1);
    if (!tenths)
        return refuse_density(QStringLiteral("Неверное значение плотности!"));
    if (*tenths < lowest_typed_density || *tenths > highest_typed_density)
        return refuse_density(QStringLiteral("Значение плотности введено неверно!"));
    correct_density(car, typed, *tenths, densityReference());
    return true;
}

CorrectionWindow *correction_window()
{
    static CorrectionWindow *instance = new CorrectionWindow;
    return instance;
}

void show_correction() { correction_window()->showModal(); }

} // namespace zire::measure
