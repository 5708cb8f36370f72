// Suppliers window.
#include "TF_ustpost.h"

#include "TF_editpost.h"
#include "keys.h"
#include "refdata_store.h"
#include "widgets.h"

#include <QLineEdit>
#include <QPushButton>

using namespace zire;
using namespace zire::refdata;
using zire::ui::named;

TF_ustpost::TF_ustpost(QWidget *parent)
    : ListWindow(QStringLiteral("TF_ustpost"), QStringLiteral("Поставщики"), QStringLiteral("Список поставщиков:"),
                 {QStringLiteral("KODSEND"),
                  {{QStringLiteral("Наименование"), QStringLiteral("NAMESEND")}},
                  live_suppliers,
                  delete_supplier,
                  supplier_in_use,
                  QStringLiteral("Поставщик используется в данных по цистернам. Удаление невозможно!")},
                 parent)
{
    escCloses_ = false; // this window has no key for closing
    Edit1 = named<QLineEdit>("Edit1", this);
    Edit1->setMaxLength(30);
    Button3 = named<QPushButton>("Button3", QStringLiteral("Редактировать"), this);
    fields_ = {Edit1};
    layOut({{QStringLiteral("Наименование поставщика :"), Edit1}}, {Button2, Button3, Button5, Button4});
    resize(500, 420);

    connect(Button2, &QPushButton::clicked, this, &TF_ustpost::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TF_ustpost::Button3Click);
    ui::on_keys(Edit1, [this](int key) { return Edit1KeyDown(key); });
}

void TF_ustpost::Button2Click()
{
    db_work([this] {
        // Every row counts, the hidden ones too.
        if (supplier_name_passes(Edit1))
            showAdded(add_supplier(Edit1->text()));
    });
}

void TF_ustpost::Button3Click()
{
    editSelected([this](int row, int key) {
        TF_editpost *edit = F_editpost();
        edit->Edit1->setText(DBGrid1->cell(row, 0));
        edit->SupplierKey = key;
        edit->showModal();
        return edit->SupplierKey;
    });
}

bool TF_ustpost::Edit1KeyDown(int key)
{
    return enter_runs(Edit1, key, [this] { Button2Click(); });
}

TF_ustpost *F_ustpost()
{
    static TF_ustpost *instance = new TF_ustpost;
    return instance;
}
