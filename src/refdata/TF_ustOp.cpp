// Operators window.
#include "TF_ustOp.h"

#include "keys.h"
#include "refdata_store.h"
#include "widgets.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace zire;
using namespace zire::refdata;
using zire::ui::named;
using zire::ui::refuse;

TF_ustOp::TF_ustOp(QWidget *parent)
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
    Edit1 = named<QLineEdit>("Edit1", this);
    Edit1->setMaxLength(49);
    Edit2 = named<QLineEdit>("Edit2", this);
    Edit2->setMaxLength(6);
    ui::digits_only(Edit2);
    Label5 = named<QLabel>("Label5", QStringLiteral("(необязательно)"), this);
    fields_ = {Edit1, Edit2};
    layOut({{QStringLiteral("ФИО оператора :"), Edit1}, {QStringLiteral("Код оператора :"), Edit2, Label5}},
           {Button2, Button5, Button4});
    resize(500, 420);

    connect(Button2, &QPushButton::clicked, this, &TF_ustOp::Button2Click);
    ui::on_keys(Edit1, [this](int key) { return Edit1KeyDown(key); });
    ui::on_keys(Edit2, [this](int key) { return Edit2KeyDown(key); });
}

void TF_ustOp::Button2Click()
{
    const QString fio = Edit1->text();
    if (fio.isEmpty()) {
        refuse(QStringLiteral("Введите ФИО"), Edit1);
        return;
    }
    db_work([&] {
        // Every row counts, the deleted ones too.
        if (operator_exists(fio))
            refuse(QStringLiteral("Оператор с такими данными уже есть в базе данных"), Edit1);
        else
            showAdded(add_operator(fio, Edit2->text()));
    });
}

bool TF_ustOp::Edit1KeyDown(int) { Edit2->setFocus(); return true; }
bool TF_ustOp::Edit2KeyDown(int) { Edit1->setFocus(); return true; }

TF_ustOp *F_ustOp()
{
    static TF_ustOp *instance = new TF_ustOp;
    return instance;
}
