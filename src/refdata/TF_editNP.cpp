// Product edit window.
#include "TF_editNP.h"

#include "keys.h"
#include "messages.h"
#include "refdata_store.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace zire;
using namespace zire::ui;

TF_editNP::TF_editNP(QWidget *parent) : ZDialog(QStringLiteral("TF_editNP"), parent)
{
    setWindowTitle(QStringLiteral("Редактирование НП"));
    auto *grid = new QGridLayout(this);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMaxLength(50);
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setMaxLength(4);
    digits_only(Edit2);
    Button2 = new QPushButton(QStringLiteral("Сохранить"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setAutoDefault(false);
    Button3 = new QPushButton(QStringLiteral("Выход"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button3->setAutoDefault(false);
    grid->addWidget(new QLabel(QStringLiteral("Наименование НП :"), this), 0, 0);
    grid->addWidget(Edit1, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Код НП :"), this), 1, 0);
    grid->addWidget(Edit2, 1, 1);
    grid->addWidget(Button2, 2, 1);
    grid->addWidget(Button3, 2, 2);
    resize(460, 130);

    connect(Button2, &QPushButton::clicked, this, &TF_editNP::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TF_editNP::Button3Click);
    on_keys(Edit1, [this](int key) { return Edit1KeyDown(key); });
    on_keys(Edit2, [this](int key) { return Edit2KeyDown(key); });
}

void TF_editNP::FormShow()
{
    Edit1->setFocus();
    ShownName = Edit1->text();
    ShownCode = Edit2->text();
}

void TF_editNP::Button2Click()
{
    if (Edit1->text().isEmpty()) {
        show_message(QStringLiteral("Введите наименование НП"));
        Edit1->setFocus();
        return;
    }
    if (Edit2->text().isEmpty()) {
        show_message(QStringLiteral("Введите код НП"));
        Edit2->setFocus();
        return;
    }
    Edit2->setText(refdata::pad_product_code(Edit2->text()));
    const QString name = Edit1->text();
    const QString code = Edit2->text();
    try {
        // Every row counts when editing, the hidden ones too.
        if (name != ShownName && refdata::product_name_exists(name, false)) {
            show_message(QStringLiteral("НП с таким наименованием уже есть в базе данных"));
            Edit1->setFocus();
            return;
        }
        if (code != ShownCode && refdata::product_code_exists(code, false)) {
            show_message(QStringLiteral("НП с таким кодом уже есть в базе данных"));
            Edit2->setFocus();
            return;
        }
        refdata::update_product(ProductKey, name, code);
    } catch (const DbError &e) {
        show_message(db_problem_message(e.text()));
    }
    close();
}

void TF_editNP::Button3Click() { close(); }

bool TF_editNP::Edit1KeyDown(int) { Edit2->setFocus(); return true; }
bool TF_editNP::Edit2KeyDown(int) { Edit1->setFocus(); return true; }

TF_editNP *F_editNP()
{
    static TF_editNP *instance = new TF_editNP;
    return instance;
}
