// The task list: its lists, the two take-off buttons and the removal they may start.
#include "task_list_window.h"

#include "list_window.h"
#include "messages.h"
#include "oplog.h"
#include "startup_files.h"
#include "state.h"
#include "widgets.h"

#include <QCoreApplication>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

using zire::refdata::db_work;
using zire::ui::named;

namespace zire::tasks {

namespace {

// Drawn for a NULL state: no state code the lists draw.
constexpr int no_state = -1000000;

const QString removal_question = QStringLiteral("Все измерения по этому заданию завершены.Снимать задание с пульта?");

ui::RowList::Column plain(const char *title, const char *column)
{
    return {QString::fromUtf8(title), [c = QString::fromLatin1(column)](const QSqlRecord &r) { return text_of(r, c); }};
}

// A measured or computed figure as the table holds it (three decimals at
// most), without the binary tail a double brings.
ui::RowList::Column figure(const char *title, const char *column)
{
    return {QString::fromUtf8(title), [c = QString::fromLatin1(column)](const QSqlRecord &r) {
                if (r.isNull(c))
                    return QString();
                QString t = QString::number(r.value(c).toDouble(), 'f', 3);
                while (t.endsWith(QLatin1Char('0')))
                    t.chop(1);
                if (t.endsWith(QLatin1Char('.')))
                    t.chop(1);
                return t == QStringLiteral("-0") ? QStringLiteral("0") : t;
            }};
}

QString kind_text(const QSqlRecord &r)
{
    switch (ui::int_of(r, QStringLiteral("TIP_BD"), no_state)) {
    case 1: return QStringLiteral("С.");
    case 2: return QStringLiteral("О.");
    default: return text_of(r, QStringLiteral("TIP_BD"));
    }
}

QString task_state_text(const QSqlRecord &r)
{
    switch (ui::int_of(r, QStringLiteral("PRIZN"), no_state)) {
    case 0: return QStringLiteral(" ");
    case -1: return QStringLiteral("Част.запущено");
    case 1: return QStringLiteral("Запущено");
    case 2: return QStringLiteral("Част.завершено");
    case 3: return QStringLiteral("Завершено");
    default: return text_of(r, QStringLiteral("PRIZN"));
    }
}

QString tank_car_state_text(const QSqlRecord &r)
{
    switch (ui::int_of(r, QStringLiteral("PRIZN_TC"), no_state)) {
    case 0:
    case 1: return QStringLiteral("  ");
    case -1: return QStringLiteral("Запущено");
    case 2: return QStringLiteral("Завершено");
    case 3: return QStringLiteral("Снято оператором");
    default: return {};
    }
}

QString density_note(const QSqlRecord &r)
{
    return ui::int_of(r, QStringLiteral("PRIZ_P"), no_state) == -1 ? QStringLiteral("Ошибка плотности")
                                                                   : QStringLiteral("  ");
}

QDateEdit *date_picker(const char *name, QWidget *parent)
{
    auto *d = named<QDateEdit>(name, parent);
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    return d;
}

qint32 task_number(const QSqlRecord &task) { return ui::int_of(task, QStringLiteral("NUMTTN")); }

} // namespace

TaskListWindow::TaskListWindow(QWidget *parent) : ZDialog(QStringLiteral("TF_editTC"), parent)
{
    setWindowTitle(QStringLiteral("Просмотр заданий"));
    periodCaption = named<QLabel>("Label1", QStringLiteral("Период  выборки : c "), this);
    fromDate = date_picker("DateTimePicker1", this);
    toCaption = named<QLabel>("Label2", QStringLiteral("по"), this);
    toDate = date_picker("DateTimePicker2", this);
    filterCaption = named<QLabel>("Label4", QStringLiteral("Выбор заданий для просмотра : "), this);
    allTasks = named<QRadioButton>("RadioButton1", QStringLiteral("все задания"), this);
    measuringTasks = named<QRadioButton>("RadioButton4", QStringLiteral("заведенные и находящиеся на измерении"), this);
    partlyDoneTasks = named<QRadioButton>("RadioButton3", QStringLiteral("частично законченные"), this);
    doneTasks = named<QRadioButton>("RadioButton2", QStringLiteral("полностью законченные"), this);
    allTasks->setChecked(true);
    taskList = new ui::RowList(QStringLiteral("DBGrid1"),
        {plain("№ задания", "NUMTTN"), plain("Кол-во цистерн", "KOL_TC"), plain("ФИО оператора", "FIO"),
         {QStringLiteral("Вид"), kind_text}, {QStringLiteral("Сост."), task_state_text}, plain("Адр.ПУ", "ADDR"),
         plain("№ метршт.", "N_MS")},
        this);
    tankCarList = new ui::RowList(QStringLiteral("DBGrid2"),
        {plain("№ цистерны", "NUM_TC"), plain("Тип цистерны", "TIP_TC"), plain("Тип топлива", "NAMENP"),
         figure("Уровень(измер.)", "HF"), figure("Уровень ПВ(измер.)", "HW"), figure("Темп.(измер)", "T"),
         figure("Плотн.(измер)", "P"), figure("Объем(расчит.)", "V1"), figure("Масса(расчит.)", "M1"),
         {QStringLiteral("Сост."), tank_car_state_text}, {QStringLiteral("Прим."), density_note}},
        this);
    statusLabel = named<QLabel>("Label3", this);
    statusLabel->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    takeOffButton = named<QPushButton>("Button1", QStringLiteral("Снять цистерну"), this);
    takeAllOffButton = named<QPushButton>("Button2", QStringLiteral("Снять все цистерны"), this);
    exitButton = named<QPushButton>("Button3", QStringLiteral("Выход"), this);
    removalTimer = named<QTimer>("Timer1", this);

    auto *period = new QHBoxLayout;
    period->addWidget(periodCaption);
    period->addWidget(fromDate);
    period->addWidget(toCaption);
    period->addWidget(toDate);
    period->addStretch();
    auto *filters = new QHBoxLayout;
    filters->addWidget(filterCaption);
    for (QRadioButton *b : {allTasks, measuringTasks, partlyDoneTasks, doneTasks})
        filters->addWidget(b);
    filters->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(takeOffButton);
    buttons->addWidget(takeAllOffButton);
    buttons->addStretch();
    buttons->addWidget(exitButton);
    auto *page = new QVBoxLayout(this);
    page->addLayout(period);
    page->addLayout(filters);
    page->addWidget(taskList, 2);
    page->addWidget(tankCarList, 3);
    page->addWidget(statusLabel);
    page->addLayout(buttons);
    resize(1180, 600);

    removal_ = new TaskListRemoval(removalTimer, [this](const QString &text) { statusLabel->setText(text); }, this);
    exporter_ = [](qint32 task, measure::TdataForm form) { measure::export_to_tdata(task, form); };

    connect(fromDate, &QDateEdit::dateChanged, this, [this] { reopenTasks(); });
    connect(toDate, &QDateEdit::dateChanged, this, [this] { reopenTasks(); });
    for (QRadioButton *b : {allTasks, measuringTasks, partlyDoneTasks, doneTasks})
        connect(b, &QRadioButton::clicked, this, [this] { reopenTasks(); });
    connect(taskList, &ui::RowList::cursorMoved, this, &TaskListWindow::showTankCarsOfTaskRow);
    connect(takeOffButton, &QPushButton::clicked, this, &TaskListWindow::takeTankCarOff);
    connect(takeAllOffButton, &QPushButton::clicked, this, &TaskListWindow::takeAllTankCarsOff);
    connect(exitButton, &QPushButton::clicked, this, [this] { close(); });
    connect(removal_, &TaskListRemoval::ended, this, [this] { setTakeOffEnabled(true); });
    // Ending the application closes no window: the removal must stop all the same.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &TaskListWindow::stopRemoval);
}

// Opening and closing ------------------------------------------------------------

void TaskListWindow::prepareToShow()
{
    stopRemoval();
    removalTimer->setInterval(settings.main_interval);
    statusLabel->clear();
    setTakeOffEnabled(true);
    {
        const QSignalBlocker a(fromDate), b(toDate);
        fromDate->setDate(QDate::currentDate().addDays(-1));
        toDate->setDate(QDate::currentDate());
    }
    reopenTasks();
    taskList->setFocus();
}

void TaskListWindow::afterClose()
{
    // A removal under way is abandoned quietly; the console may or may not
    // have been cleared, and the task list can take the task off again.
    stopRemoval();
    taskList->clear();
    tankCarList->clear();
}

void TaskListWindow::stopRemoval() { removal_->stop(); }

void TaskListWindow::setTakeOffEnabled(bool on)
{
    takeOffButton->setEnabled(on);
    takeAllOffButton->setEnabled(on);
}

// The lists ------------------------------------------------------------------------

TaskFilter TaskListWindow::filter() const
{
    if (measuringTasks->isChecked())
        return TaskFilter::Measuring;
    if (partlyDoneTasks->isChecked())
        return TaskFilter::PartlyDone;
    if (doneTasks->isChecked())
        return TaskFilter::Done;
    return TaskFilter::All;
}

void TaskListWindow::reopenTasks(std::optional<qint32> stand_on)
{
    taskList->clear();
    tankCarList->clear();
    db_work([&] {
        const Rows rows = listed_tasks(filter(), fromDate->date(), toDate->date());
        if (stand_on)
            taskList->load(rows, QStringLiteral("NUMTTN"), *stand_on);
        else
            taskList->load(rows);
    });
    showTankCarsOfTaskRow();
}

void TaskListWindow::showTankCarsOfTaskRow()
{
    const QSqlRecord *task = taskList->current();
    if (!task) {
        tankCarList->clear();
        return;
    }
    showTankCars(task_number(*task));
}

void TaskListWindow::showTankCars(qint32 task)
{
    tankCarList->clear();
    db_work([&] { tankCarList->load(listed_tank_cars(task)); });
}

// Taking tank cars off -------------------------------------------------------------

void TaskListWindow::takeTankCarOff()
{
    // A take-off would queue its removal over the one under way.
    if (removal_->running())
        return;
    const QSqlRecord *task = taskList->current();
    const QSqlRecord *car = tankCarList->current();
    if (!task || !car || ui::int_of(*task, QStringLiteral("PRIZN")) == 0)
        return;
    const qint32 n = task_number(*task);
    const QSqlRecord chosen = *car; // the lists are reloaded below
    switch (ui::int_of(chosen, QStringLiteral("PRIZN_TC"), no_state)) {
    case -1: takeOffPartlyWritten(n, chosen); break;
    case 1: takeOffWaiting(n, chosen); break;
    default: break;
    }
}

void TaskListWindow::takeOffPartlyWritten(qint32 n, const QSqlRecord &car)
{
    bool others_left = true;
    if (!db_work([&] {
            others_left = !take_tank_car_off(n, car.value(QStringLiteral("NUM_TC")).toString(),
                                             car.value(QStringLiteral("TIP_TC")).toString(), -1);
            write_log(QStringLiteral("По частично переданному заданию № ") + QString::number(n)
                      + QStringLiteral(" сняли с измерения цистерну ") + text_of(car, QStringLiteral("NUM_TC"))
                      + QStringLiteral(".\n"));
        }))
        return;
    if (others_left) {
        showTankCars(n);
        return;
    }
    clearWriteResume(n);
    reopenTasks(n);
}

void TaskListWindow::takeOffWaiting(qint32 n, const QSqlRecord &car)
{
    bool completed = false;
    if (!db_work([&] {
            completed = take_tank_car_off(n, car.value(QStringLiteral("NUM_TC")).toString(),
                                          car.value(QStringLiteral("TIP_TC")).toString(), 1);
            write_log(QStringLiteral("По заданию № ") + QString::number(n)
                      + QStringLiteral(" сняли с измерения цистерну ") + text_of(car, QStringLiteral("NUM_TC"))
                      + QStringLiteral(".\n"));
        }))
        return;
    if (!completed) {
        showTankCars(n);
        return;
    }
    copyToTdata(n, measure::TdataForm::Full);
    reopenTasks(n);
    clearReadResume(n);
    const bool remove = ui::ask_yes_no(removal_question);
    write_log(QStringLiteral("Все измерения по этому заданию завершены.Снимать задание с пульта?(EditTC).\n"));
    if (remove) {
        startRemoval(n);
        write_log(QStringLiteral("recive_comm43().\n(EditTC)"));
    } else {
        write_log(QStringLiteral("Отказ от снятия задания с пульта.\n(EditTC)"));
    }
}

void TaskListWindow::takeAllTankCarsOff()
{
    if (removal_->running())
        return;
    const QSqlRecord *task = taskList->current();
    if (!task)
        return;
    const qint32 n = task_number(*task);
    const int prizn = ui::int_of(*task, QStringLiteral("PRIZN"), no_state);
    if (prizn == -1) {
        // The task itself stays partly written.
        if (!db_work([&] { take_every_tank_car_off(n, true); }))
            return;
        clearWriteResume(n);
        reopenTasks(n);
        return;
    }
    if (prizn < 1 || prizn > 3)
        return;
    if (!db_work([&] { take_every_tank_car_off(n, false); }))
        return;
    copyToTdata(n, measure::TdataForm::Short);
    reopenTasks(n);
    clearReadResume(n);
    if (ui::ask_yes_no(removal_question))
        startRemoval(n);
}

void TaskListWindow::copyToTdata(qint32 task, measure::TdataForm form)
{
    if (settings.export_switch == 0)
        return;
    try {
        exporter_(task, form);
    } catch (const std::exception &) {
        // The take-off goes on without the copy.
        write_log(QStringLiteral("Ошибка добавления в TDATA.\n"));
    }
}

// A record of another task is left alone: its write or reading can still be continued.
void TaskListWindow::clearWriteResume(qint32 task)
{
    if (settings.write_resume[1] != task)
        return;
    settings.write_resume[0] = settings.write_resume[1] = 0;
    save_write_resume();
}

void TaskListWindow::clearReadResume(qint32 task)
{
    if (settings.read_resume[3] != task)
        return;
    std::fill(std::begin(settings.read_resume), std::end(settings.read_resume), 0);
    save_read_resume();
}

void TaskListWindow::startRemoval(qint32 task)
{
    setTakeOffEnabled(false);
    removal_->start(task);
}

TaskListWindow *task_list_window()
{
    static TaskListWindow *instance = new TaskListWindow;
    return instance;
}

} // namespace zire::tasks
