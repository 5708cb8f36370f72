// Operators window.
#include "operators_window.h"

#include "keys.h"
#include "refdata_store.h"
#include "widgets.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using zire::ui::named;
using zire::ui::refuse;

namespace zire::refdata {

// The table keys rows by KODOP and shows FIO and CODEOP as variable-width text. It has no in_use
// check or message, so any operator may be deleted.
OperatorsWindow::OperatorsWindow(QWidget *parent)
    : ListWindow(QStringLiteral("TF_ustOp"), QStringLiteral("Установка ФИО операторв"),
                 QStringLiteral("Список операторов:"),
                 {QStringLiteral("KODOP"),
                  {{QStringLiteral("ФИО"), QStringLiteral("FIO")}, {QStringLiteral("Код"), QStringLiteral("CODEOP")}},
                  live_operators,
                  delete_operator,
                  {},
                  {}},
                 parent)
{
    nameEdit = named<QLineEdit>("Edit1", this);
    nameEdit->setMaxLength(49);
    codeEdit = named<QLineEdit>("Edit2", this);
    codeEdit->setMaxLength(6);
    ui::digits_only(codeEdit);
    // The code may stay empty: addOperator checks only the name.
    optionalHint = named<QLabel>("Label5", QStringLiteral("(необязательно)"), this);
    fields_ = {nameEdit, codeEdit};
    layOut({{QStringLiteral("ФИО оператора :"), nameEdit}, {QStringLiteral("Код оператора :"), codeEdit, optionalHint}},
           {addButton, deleteButton, exitButton});
    resize(500, 420);

    connect(addButton, &QPushButton::clicked, this, &OperatorsWindow::addOperator);
    ui::on_keys(nameEdit, [this](int key) { return nameEditKey(key); });
    ui::on_keys(codeEdit, [this](int key) { return codeEditKey(key); });
}

void OperatorsWindow::addOperator()
{
    const QString fio = nameEdit->text();
    if (fio.isEmpty()) {
        refuse(QStringLiteral("Введите ФИО"), nameEdit);
        return;
    }
    // A refusal inside the work leaves the fields as typed. On success showAdded reloads the list,
    // puts the cursor on the key add_operator returns and clears both fields. A DbError from
    // either step is shown by db_work.
    db_work([&] {
        // Every row counts, the deleted ones too.
        if (operator_exists(fio))
            refuse(QStringLiteral("Оператор с такими данными уже есть в базе данных"), nameEdit);
        else
            showAdded(add_operator(fio, codeEdit->text()));
    });
}

// Each returns true after moving focus, so whatever key on_keys hands over sends the cursor to the
// other field.
bool OperatorsWindow::nameEditKey(int) { codeEdit->setFocus(); return true; }
bool OperatorsWindow::codeEditKey(int) { nameEdit->setFocus(); return true; }

OperatorsWindow *operators_window()
{
    // Created on the first call and kept for the program's life.
    static OperatorsWindow *instance = new OperatorsWindow;
    return instance;
}

} // namespace zire::refdata
