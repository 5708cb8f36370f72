// Supplier edit window.
#include "TF_editpost.h"

#include "keys.h"
#include "refdata_store.h"
#include "widgets.h"
#include "refwindow.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace zire;
using namespace zire::refdata;
using zire::ui::named;

TF_editpost::TF_editpost(QWidget *parent) : ZDialog(QStringLiteral("TF_editpost"), parent)
{
    setWindowTitle(QStringLiteral("Редактирование поставщика"));
    escCloses_ = false; // like the suppliers window, no key closes it
    auto *grid = new QGridLayout(this);
    Edit1 = named<QLineEdit>("Edit1", this);
    Edit1->setMaxLength(29);
    Button2 = named<QPushButton>("Button2", QStringLiteral("Сохранить"), this);
    Button3 = named<QPushButton>("Button3", QStringLiteral("Выход"), this);
    grid->addWidget(new QLabel(QStringLiteral("Наименование поставщика :"), this), 0, 0);
    grid->addWidget(Edit1, 0, 1, 1, 2);
    grid->addWidget(Button2, 1, 1);
    grid->addWidget(Button3, 1, 2);
    resize(460, 100);

    connect(Button2, &QPushButton::clicked, this, &TF_editpost::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TF_editpost::Button3Click);
    ui::on_keys(Edit1, [this](int key) { return Edit1KeyDown(key); });
}

void TF_editpost::FormShow()
{
    Edit1->setFocus();
    ShownName = Edit1->text();
}

void TF_editpost::Button2Click()
{
    save_then_close(this, [this] {
        if (!supplier_name_passes(Edit1, ShownName))
            return false;
        update_supplier(SupplierKey, Edit1->text());
        return true;
    });
}

void TF_editpost::Button3Click() { close(); }

bool TF_editpost::Edit1KeyDown(int key)
{
    return enter_runs(Edit1, key, [this] { Button2Click(); });
}

TF_editpost *F_editpost()
{
    static TF_editpost *instance = new TF_editpost;
    return instance;
}
