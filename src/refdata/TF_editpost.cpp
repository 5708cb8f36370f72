// Supplier edit window.
#include "TF_editpost.h"

#include "keys.h"
#include "messages.h"
#include "refdata_store.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace zire;
using namespace zire::ui;

TF_editpost::TF_editpost(QWidget *parent) : ZDialog(QStringLiteral("TF_editpost"), parent)
{
    setWindowTitle(QStringLiteral("Редактирование поставщика"));
    escCloses_ = false; // like the suppliers window, no key closes it
    auto *grid = new QGridLayout(this);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMaxLength(29);
    Button2 = new QPushButton(QStringLiteral("Сохранить"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setAutoDefault(false);
    Button3 = new QPushButton(QStringLiteral("Выход"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button3->setAutoDefault(false);
    grid->addWidget(new QLabel(QStringLiteral("Наименование поставщика :"), this), 0, 0);
    grid->addWidget(Edit1, 0, 1, 1, 2);
    grid->addWidget(Button2, 1, 1);
    grid->addWidget(Button3, 1, 2);
    resize(460, 100);

    connect(Button2, &QPushButton::clicked, this, &TF_editpost::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TF_editpost::Button3Click);
    on_keys(Edit1, [this](int key) { return Edit1KeyDown(key); });
}

void TF_editpost::FormShow()
{
    Edit1->setFocus();
    ShownName = Edit1->text();
}

void TF_editpost::Button2Click()
{
    const QString name = Edit1->text();
    if (name.isEmpty()) {
        show_message(QStringLiteral("Введите наименование поставщика"));
        Edit1->setFocus();
        return;
    }
    try {
        if (name != ShownName && refdata::supplier_exists(name)) {
            show_message(QStringLiteral("Поставщик с таким наименованием уже есть в базе данных"));
            Edit1->setFocus();
            return;
        }
        refdata::update_supplier(SupplierKey, name);
    } catch (const DbError &e) {
        show_message(db_problem_message(e.text()));
    }
    close();
}

void TF_editpost::Button3Click() { close(); }

bool TF_editpost::Edit1KeyDown(int key)
{
    if (key != Qt::Key_Return)
        return false;
    if (!Edit1->text().isEmpty())
        Button2Click();
    return true;
}

TF_editpost *F_editpost()
{
    static TF_editpost *instance = new TF_editpost;
    return instance;
}
