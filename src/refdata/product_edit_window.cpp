// Product edit window.
#include "product_edit_window.h"

#include "keys.h"
#include "refdata_store.h"
#include "widgets.h"
#include "list_window.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using zire::ui::named;

namespace zire::refdata {

ProductEditWindow::ProductEditWindow(QWidget *parent) : ZDialog(QStringLiteral("TF_editNP"), parent)
{
    setWindowTitle(QStringLiteral("Редактирование НП"));
    auto *grid = new QGridLayout(this);
    nameEdit = named<QLineEdit>("Edit1", this);
    nameEdit->setMaxLength(50);
    codeEdit = named<QLineEdit>("Edit2", this);
    codeEdit->setMaxLength(4);
    ui::digits_only(codeEdit);
    saveButton = named<QPushButton>("Button2", QStringLiteral("Сохранить"), this);
    exitButton = named<QPushButton>("Button3", QStringLiteral("Выход"), this);
    grid->addWidget(new QLabel(QStringLiteral("Наименование НП :"), this), 0, 0);
    grid->addWidget(nameEdit, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Код НП :"), this), 1, 0);
    grid->addWidget(codeEdit, 1, 1);
    grid->addWidget(saveButton, 2, 1);
    grid->addWidget(exitButton, 2, 2);
    resize(460, 130);

    connect(saveButton, &QPushButton::clicked, this, &ProductEditWindow::saveProduct);
    connect(exitButton, &QPushButton::clicked, this, &ProductEditWindow::closeWindow);
    ui::on_keys(nameEdit, [this](int key) { return nameEditKey(key); });
    ui::on_keys(codeEdit, [this](int key) { return codeEditKey(key); });
}

void ProductEditWindow::prepareToShow()
{
    nameEdit->setFocus();
    shownName = nameEdit->text();
    shownCode = codeEdit->text();
}

void ProductEditWindow::saveProduct()
{
    save_then_close(this, [this] {
        // Every row counts when editing, the hidden ones too.
        if (!product_fields_pass(nameEdit, codeEdit, false, shownName, shownCode))
            return false;
        update_product(productKey, nameEdit->text(), codeEdit->text());
        return true;
    });
}

void ProductEditWindow::closeWindow() { close(); }

bool ProductEditWindow::nameEditKey(int) { codeEdit->setFocus(); return true; }
bool ProductEditWindow::codeEditKey(int) { nameEdit->setFocus(); return true; }

ProductEditWindow *product_edit_window()
{
    static ProductEditWindow *instance = new ProductEditWindow;
    return instance;
}

} // namespace zire::refdata
