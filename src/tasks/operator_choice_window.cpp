// Operator window of a standard task.
#include "operator_choice_window.h"

#include "database.h"
#include "keys.h"
#include "messages.h"
#include "refdata_store.h"
#include "task_entry_window.h"
#include "widgets.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using zire::ui::named;

namespace zire::tasks {

OperatorChoiceWindow::OperatorChoiceWindow(QWidget *parent) : ZDialog(QStringLiteral("TF_koltc"), parent)
{
    setWindowTitle(QStringLiteral("Формирование  стандартного задания"));
    hintLabel = named<QLabel>("Label1", QStringLiteral("Введите данные и нажмите <Продолжить>"), this);
    auto *nameCaption = named<QLabel>("Label7", QStringLiteral("ФИО оператора :"), this);
    auto *nameHint = named<QLabel>("Label9", QStringLiteral("(введите или выберите из таблицы)"), this);
    nameEdit = named<QLineEdit>("Edit2", this);
    // The operator's name is limited to 49 characters.
    nameEdit->setMaxLength(49);
    // The list has one column, showing each operator row's FIO text.
    operatorList = new ui::RowList(QStringLiteral("DBGrid2"),
        {{QStringLiteral("ФИО операторов"), [](const QSqlRecord &r) { return refdata::varchar_text(r, "FIO"); }}},
        this);
    continueButton = named<QPushButton>("Button1", QStringLiteral("Продолжить"), this);
    exitButton = named<QPushButton>("Button2", QStringLiteral("Выход"), this);

    auto *grid = new QGridLayout(this);
    grid->addWidget(hintLabel, 0, 0, 1, 2);
    grid->addWidget(nameCaption, 1, 0);
    grid->addWidget(nameEdit, 1, 1);
    grid->addWidget(nameHint, 2, 1);
    grid->addWidget(operatorList, 3, 0, 1, 2);
    grid->addWidget(continueButton, 4, 0);
    grid->addWidget(exitButton, 4, 1);
    resize(460, 380);

    connect(continueButton, &QPushButton::clicked, this, &OperatorChoiceWindow::continueToEntry);
    connect(exitButton, &QPushButton::clicked, this, [this] { close(); });
    // Moving the cursor, releasing the mouse or pressing Enter in the list all copy the current
    // operator's name into the field. The field's text is what continueToEntry passes on, and it
    // can still be typed or edited by hand.
    connect(operatorList, &ui::RowList::cursorMoved, this, &OperatorChoiceWindow::copyOperatorName);
    connect(operatorList, &ui::RowList::mouseReleased, this, &OperatorChoiceWindow::copyOperatorName);
    // The handler returns true only for Return, taking that key; every other key goes on to the
    // list.
    ui::on_keys(operatorList, [this](int key) {
        if (key != Qt::Key_Return)
            return false;
        copyOperatorName();
        return true;
    });
}

void OperatorChoiceWindow::prepareToShow()
{
    // Both are emptied before loading, so a failed load leaves an empty list and an empty name
    // rather than the rows of the last opening.
    nameEdit->clear();
    operatorList->clear();
    try {
        operatorList->load(refdata::live_operators());
    } catch (const DbError &e) {
        ui::show_message(db_problem_message(e.text()));
    }
    // After a successful load this fills the field from the list's current row. With no current
    // row, the field stays empty.
    copyOperatorName();
    operatorList->setFocus();
}

// The list is emptied on close and refilled on the next opening.
void OperatorChoiceWindow::afterClose() { operatorList->clear(); }

void OperatorChoiceWindow::copyOperatorName()
{
    if (const QSqlRecord *row = operatorList->current())
        nameEdit->setText(refdata::varchar_text(*row, QStringLiteral("FIO")));
}

void OperatorChoiceWindow::continueToEntry()
{
    // Only emptiness is checked: a name typed by hand need not be one of the listed operators.
    if (nameEdit->text().isEmpty()) {
        ui::refuse(QStringLiteral("Выберите или введите ФИО оператора"), nameEdit);
        return;
    }
    TaskEntryWindow *entry = task_entry_window();
    // The entry window gets the mode and name before openModal, which may decline to show it. This
    // window closes after openModal returns either way.
    entry->prepareNewTask(nameEdit->text());
    entry->openModal();
    close();
}

OperatorChoiceWindow *operator_choice_window()
{
    // Created on first call without a parent and never deleted, so every caller gets the same
    // window.
    static OperatorChoiceWindow *instance = new OperatorChoiceWindow;
    return instance;
}

} // namespace zire::tasks
