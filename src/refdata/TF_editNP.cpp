// Product edit window.
#include "TF_editNP.h"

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

TF_editNP::TF_editNP(QWidget *parent) : ZDialog(QStringLiteral("TF_editNP"), parent)
{
    setWindowTitle(QStringLiteral("Редактирование НП"));
    auto *grid = new QGridLayout(this);
    Edit1 = named<QLineEdit>("Edit1", this);
    Edit1->setMaxLength(50);
    Edit2 = named<QLineEdit>("Edit2", this);
    Edit2->setMaxLength(4);
    ui::digits_only(Edit2);
    Button2 = named<QPushButton>("Button2", QStringLiteral("Сохранить"), this);
    Button3 = named<QPushButton>("Button3", QStringLiteral("Выход"), this);
    grid->addWidget(new QLabel(QStringLiteral("Наименование НП :"), this), 0, 0);
    grid->addWidget(Edit1, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Код НП :"), this), 1, 0);
    grid->addWidget(Edit2, 1, 1);
    grid->addWidget(Button2, 2, 1);
    grid->addWidget(Button3, 2, 2);
    resize(460, 130);

    connect(Button2, &QPushButton::clicked, this, &TF_editNP::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TF_editNP::Button3Click);
    ui::on_keys(Edit1, [this](int key) { return Edit1KeyDown(key); });
    ui::on_keys(Edit2, [this](int key) { return Edit2KeyDown(key); });
}

void TF_editNP::FormShow()
{
    Edit1->setFocus();
    ShownName = Edit1->text();
    ShownCode = Edit2->text();
}

void TF_editNP::Button2Click()
{
    save_then_close(this, [this] {
        // Every row counts when editing, the hidden ones too.
        if (!product_fields_pass(Edit1, Edit2, false, ShownName, ShownCode))
            return false;
        update_product(ProductKey, Edit1->text(), Edit2->text());
        return true;
    });
}

void TF_editNP::Button3Click() { close(); }

bool TF_editNP::Edit1KeyDown(int) { Edit2->setFocus(); return true; }
bool TF_editNP::Edit2KeyDown(int) { Edit1->setFocus(); return true; }

TF_editNP *F_editNP()
{
    static TF_editNP *instance = new TF_editNP;
    return instance;
}
