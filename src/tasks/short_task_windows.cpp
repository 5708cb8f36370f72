// Operator task window and simplified task window.
#include "short_task_windows.h"

#include "list_window.h"
#include "database.h"
#include "keys.h"
#include "messages.h"
#include "refdata_store.h"
#include "state.h"
#include "tasks_store.h"
#include "widgets.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using zire::refdata::db_work;
using zire::ui::named;

namespace zire::tasks {

namespace {

// The number the next task would get, as the window opens; the number is
// taken for good only when the task is saved.
void show_next_number(QLabel *label)
{
    // The peeked number is stored in settings.next_task_number and then shown. If the read fails,
    // the label shows whatever that setting already held.
    db_work([] { settings.next_task_number = peek_task_number(); });
    label->setText(QString::number(settings.next_task_number));
}

void saved_as(QLabel *label, int number)
{
    // settings.next_task_number moves past the number the task actually got, which may differ from
    // the peeked one shown when the window opened. The label is set to that saved number.
    settings.next_task_number = following_task_number(number);
    label->setText(QString::number(number));
}

} // namespace

// Operator task ---------------------------------------------------------------

OperatorTaskWindow::OperatorTaskWindow(QWidget *parent) : ZDialog(QStringLiteral("TF_ttnO"), parent)
{
    setWindowTitle(QStringLiteral("Формирование операторского задания"));
    auto *numberCaption = named<QLabel>("Label1", QStringLiteral("Задание № "), this);
    taskNumberLabel = named<QLabel>("Label2", this);
    // Supplier and waybill are not entered in this window; the notice points to the correction
    // menu for them.
    noticeLabel = named<QLabel>("Label3",
        QStringLiteral("ВНИМАНИЕ ! Для операторского  задания   поставщика и номер накладной можно будет ввести  "
                       "после    завершения измерений и чтения данных из ПУ в пункте меню <Коррекция полученных  "
                       "данных>"),
        this);
    noticeLabel->setWordWrap(true);
    auto *nameCaption = named<QLabel>("Label7", QStringLiteral("ФИО оператора :"), this);
    auto *nameHint = named<QLabel>("Label9", QStringLiteral("(введите или выберите из таблицы)"), this);
    nameEdit = named<QLineEdit>("Edit2", this);
    // Same 49-character limit as the standard task's operator field.
    nameEdit->setMaxLength(49);
    operatorList = new ui::RowList(QStringLiteral("DBGrid2"),
        {{QStringLiteral("ФИО операторов"), [](const QSqlRecord &r) { return refdata::varchar_text(r, "FIO"); }}},
        this);
    saveButton = named<QPushButton>("Button1", QStringLiteral("Сохранить"), this);
    exitButton = named<QPushButton>("Button2", QStringLiteral("Выход"), this);

    auto *grid = new QGridLayout(this);
    grid->addWidget(numberCaption, 0, 0);
    grid->addWidget(taskNumberLabel, 0, 1);
    grid->addWidget(noticeLabel, 1, 0, 1, 2);
    grid->addWidget(nameCaption, 2, 0);
    grid->addWidget(nameEdit, 2, 1);
    grid->addWidget(nameHint, 3, 1);
    grid->addWidget(operatorList, 4, 0, 1, 2);
    grid->addWidget(saveButton, 5, 0);
    grid->addWidget(exitButton, 5, 1);
    resize(480, 460);

    connect(saveButton, &QPushButton::clicked, this, &OperatorTaskWindow::saveTask);
    connect(exitButton, &QPushButton::clicked, this, [this] { close(); });
    // Here only cursor moves copy the list's name into the field. Unlike the standard task's
    // operator window, neither mouse release nor Enter is connected.
    connect(operatorList, &ui::RowList::cursorMoved, this, &OperatorTaskWindow::copyOperatorName);
}

void OperatorTaskWindow::prepareToShow()
{
    // The number is shown first, then the name and list are reset and the list is filled. If that
    // load fails, the list and the name stay empty.
    show_next_number(taskNumberLabel);
    nameEdit->clear();
    operatorList->clear();
    operatorList->setFocus();
    db_work([this] { operatorList->load(refdata::live_operators()); });
    // Fills the name from the current row when the list has one.
    copyOperatorName();
}

void OperatorTaskWindow::afterClose() { operatorList->clear(); }

void OperatorTaskWindow::copyOperatorName()
{
    if (const QSqlRecord *row = operatorList->current())
        nameEdit->setText(refdata::varchar_text(*row, QStringLiteral("FIO")));
}

void OperatorTaskWindow::saveTask()
{
    // Only an empty name is refused; a typed name need not be in the list.
    if (nameEdit->text().isEmpty()) {
        ui::refuse(QStringLiteral("Введите ФИО оператора"), nameEdit);
        return;
    }
    int number = 0;
    // number is set inside the lambda and is read only when db_work reports success.
    if (!db_work([&] { number = save_operator_task(nameEdit->text(), QDateTime::currentDateTime()); }))
        return; // the window stays open
    // The label shows the saved number before the window closes.
    saved_as(taskNumberLabel, number);
    close();
}

// Simplified task -------------------------------------------------------------

SimplifiedTaskWindow::SimplifiedTaskWindow(QWidget *parent) : ZDialog(QStringLiteral("TF_ttnshort"), parent)
{
    setWindowTitle(QStringLiteral("Упрощенная форма ТТН"));
    taskNumberLabel = named<QLabel>("Label2", this);
    countEdit = named<QLineEdit>("Edit1", this);
    // At most three characters, so the text can reach 999; the upper limit is checked at save
    // time.
    countEdit->setMaxLength(3);
    ui::digits_only(countEdit);
    saveButton = named<QPushButton>("Button4", QStringLiteral("Сохранить"), this);

    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Задание № "), this), 0, 0);
    grid->addWidget(taskNumberLabel, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Количество  цистерн :"), this), 1, 0);
    grid->addWidget(countEdit, 1, 1);
    grid->addWidget(saveButton, 2, 0, 1, 2);
    resize(300, 140);

    connect(saveButton, &QPushButton::clicked, this, &SimplifiedTaskWindow::saveTask);
}

void SimplifiedTaskWindow::prepareToShow()
{
    show_next_number(taskNumberLabel);
    countEdit->clear();
    countEdit->setFocus();
}

void SimplifiedTaskWindow::saveTask()
{
    // An empty count is refused before conversion, so toInt never sees an empty field.
    if (countEdit->text().isEmpty()) {
        ui::refuse(QStringLiteral("Введите количество цистерн"), countEdit);
        return;
    }
    const int count = countEdit->text().toInt();
    // The console carries the count and the record numbers in one byte each.
    if (count > max_tank_cars) {
        ui::refuse(QStringLiteral("Количество цистерн не может быть больше 99!"), countEdit);
        return;
    }
    int number = 0;
    // As in the operator task window, a failed save keeps the window open with the count as typed.
    if (!db_work([&] { number = save_simplified_task(count, QDateTime::currentDateTime()); }))
        return;
    saved_as(taskNumberLabel, number);
    // Unlike the operator task window, this one confirms the save with a message before closing.
    ui::show_message(QStringLiteral("Задание сохранено"));
    close();
}

OperatorTaskWindow *operator_task_window()
{
    // Each window is created on first call, without a parent, and then reused for every later
    // opening.
    static OperatorTaskWindow *instance = new OperatorTaskWindow;
    return instance;
}

SimplifiedTaskWindow *simplified_task_window()
{
    static SimplifiedTaskWindow *instance = new SimplifiedTaskWindow;
    return instance;
}

} // namespace zire::tasks
