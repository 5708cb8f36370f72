// Products window.
#include "TF_ustNP.h"

#include "TF_editNP.h"
#include "keys.h"
#include "refdata_store.h"
#include "widgets.h"

#include <QLineEdit>
#include <QPushButton>

using namespace zire;
using namespace zire::refdata;
using zire::ui::named;

TF_ustNP::TF_ustNP(QWidget *parent)
    : ListWindow(QStringLiteral("TF_ustNP"), QStringLiteral("Установки по НП"), QStringLiteral("Список НП:"),
                 {QStringLiteral("KODNP"),
                  {{QStringLiteral("Наименование"), QStringLiteral("NAMENP")},
                   {QStringLiteral("Код"), QStringLiteral("CODENP")}},
                  live_products,
                  delete_product,
                  product_in_use,
                  QStringLiteral("Нефтепродукт используется в данных по цистернам. Удаление невозможно!")},
                 parent)
{
    Edit1 = named<QLineEdit>("Edit1", this);
    Edit1->setMaxLength(50);
    Edit2 = named<QLineEdit>("Edit2", this);
    Edit2->setMaxLength(4);
    ui::digits_only(Edit2);
    Button3 = named<QPushButton>("Button3", QStringLiteral("Редактировать"), this);
    fields_ = {Edit1, Edit2};
    cursor_on_last_ = true;
    layOut({{QStringLiteral("Наименование НП :"), Edit1}, {QStringLiteral("Код НП :"), Edit2}},
           {Button2, Button3, Button5, Button4});
    resize(520, 420);

    connect(Button2, &QPushButton::clicked, this, &TF_ustNP::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TF_ustNP::Button3Click);
    ui::on_keys(Edit1, [this](int key) { return Edit1KeyDown(key); });
    ui::on_keys(Edit2, [this](int key) { return Edit2KeyDown(key); });
}

void TF_ustNP::Button2Click()
{
    db_work([this] {
        // Only live rows count here: the hidden placeholder's name and code stay free.
        if (product_fields_pass(Edit1, Edit2, true))
            showAdded(add_product(Edit1->text(), Edit2->text()));
    });
}

void TF_ustNP::Button3Click()
{
    editSelected([this](int row, int key) {
        TF_editNP *edit = F_editNP();
        edit->Edit1->setText(DBGrid1->cell(row, 0));
        edit->Edit2->setText(DBGrid1->cell(row, 1));
        edit->ProductKey = key;
        edit->showModal();
        return edit->ProductKey;
    });
}

bool TF_ustNP::Edit1KeyDown(int) { Edit2->setFocus(); return true; }
bool TF_ustNP::Edit2KeyDown(int) { Edit1->setFocus(); return true; }

TF_ustNP *F_ustNP()
{
    static TF_ustNP *instance = new TF_ustNP;
    return instance;
}
