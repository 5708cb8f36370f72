// Editing window of formed tasks.
#include "task_edit_window.h"

#include "list_window.h"
#include "database.h"
#include "messages.h"
#include "refdata_store.h"
#include "task_entry_window.h"
#include "tasks_store.h"
#include "widgets.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

using zire::refdata::db_work;
using zire::ui::named;

namespace zire::tasks {

namespace {

QString kind_mark(const QSqlRecord &r)
{
    // TIP_BD 1 shows "С.", 2 shows "О.", and any other value shows an empty cell.
    switch (ui::int_of(r, QStringLiteral("TIP_BD"))) {
    case 1: return QStringLiteral("С.");
    case 2: return QStringLiteral("О.");
    default: return {};
    }
}

} // namespace

TaskEditWindow::TaskEditWindow(QWidget *parent) : ZDialog(QStringLiteral("TF_ttnedit"), parent)
{
    setWindowTitle(QStringLiteral("Редактирование заданий"));
    listHeading = named<QLabel>("Label1", QStringLiteral("Список заданий:"), this);
    // The first column, the task number, takes the spare width.
    taskList = new ui::RowList(QStringLiteral("DBGrid1"),
        {{QStringLiteral("№ задания"), [](const QSqlRecord &r) { return text_of(r, "NUMTTN"); }},
         {QStringLiteral("Вид"), kind_mark}},
        this, ui::RowList::Stretch::First);
    continueButton = named<QPushButton>("Button1", QStringLiteral("Продолжить"), this);
    deleteButton = named<QPushButton>("Button3", QStringLiteral("Удалить"), this);
    exitButton = named<QPushButton>("Button2", QStringLiteral("Выход"), this);

    auto *grid = new QGridLayout(this);
    grid->addWidget(listHeading, 0, 0, 1, 3);
    grid->addWidget(taskList, 1, 0, 1, 3);
    grid->addWidget(continueButton, 2, 0);
    grid->addWidget(deleteButton, 2, 1);
    grid->addWidget(exitButton, 2, 2);
    resize(380, 420);

    connect(continueButton, &QPushButton::clicked, this, &TaskEditWindow::continueTask);
    connect(deleteButton, &QPushButton::clicked, this, &TaskEditWindow::deleteTask);
    connect(exitButton, &QPushButton::clicked, this, [this] { close(); });
}

void TaskEditWindow::prepareToShow()
{
    taskList->clear();
    // A failed load leaves the list empty; focus goes to the list either way.
    db_work([this] { taskList->load(tasks_to_edit()); });
    taskList->setFocus();
}

void TaskEditWindow::afterClose() { taskList->clear(); }

void TaskEditWindow::continueTask()
{
    const QSqlRecord *row = taskList->current();
    // With no current row, for example in an empty list, nothing happens.
    if (!row)
        return;
    // Rows with TIP_BD 2 are refused; every other kind goes on to the entry window.
    if (ui::int_of(*row, QStringLiteral("TIP_BD")) == 2) {
        ui::show_message(QStringLiteral("Редактирование только для стандартных заданий"));
        return;
    }
    const int number = ui::int_of(*row, QStringLiteral("NUMTTN"));
    const QString fio = refdata::varchar_text(*row, QStringLiteral("FIO"));
    // The task's records go into the working table first, and the entry window's prepareToShow
    // reads them from there. If that load fails, nothing opens.
    if (!db_work([number] { load_task_for_editing(number); }))
        return;
    TaskEntryWindow *entry = task_entry_window();
    entry->prepareEditing(number, fio);
    // openModal returns false when the product or supplier list is empty or cannot be read; in
    // that case the entry window never shows.
    if (!entry->openModal())
        db_work([] { clear_working_table(); }); // the window that empties it never opened
}

void TaskEditWindow::deleteTask()
{
    const QSqlRecord *row = taskList->current();
    if (!row)
        return;
    const int number = ui::int_of(*row, QStringLiteral("NUMTTN"));
    bool taken = false;
    db_work([this, number, &taken] {
        // mark_task_deleted returning false means the task was taken. The list is reloaded in the
        // same database work either way, so it shows what is stored now.
        taken = !mark_task_deleted(number);
        taskList->load(tasks_to_edit());
    });
    if (taken)
        ui::show_message(task_taken_message(number));
}

TaskEditWindow *task_edit_window()
{
    // Created on first call and reused.
    static TaskEditWindow *instance = new TaskEditWindow;
    return instance;
}

} // namespace zire::tasks
