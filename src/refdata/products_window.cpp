// Products window.
#include "products_window.h"

#include "product_edit_window.h"
#include "keys.h"
#include "refdata_store.h"
#include "widgets.h"

#include <QLineEdit>
#include <QPushButton>

using zire::ui::named;

namespace zire::refdata {

ProductsWindow::ProductsWindow(QWidget *parent)
    : ListWindow(QStringLiteral("TF_ustNP"), QStringLiteral("Установки по НП"), QStringLiteral("Список НП:"),
                 {QStringLiteral("KODNP"),
                  {{QStringLiteral("Наименование"), QStringLiteral("NAMENP")},
                   {QStringLiteral("Код"), QStringLiteral("CODENP"), true}},
                  live_products,
                  delete_product,
                  product_in_use,
                  QStringLiteral("Нефтепродукт используется в данных по цистернам. Удаление невозможно!")},
                 parent)
{
    nameEdit = named<QLineEdit>("Edit1", this);
    nameEdit->setMaxLength(50);
    codeEdit = named<QLineEdit>("Edit2", this);
    codeEdit->setMaxLength(4);
    ui::digits_only(codeEdit);
    editButton = named<QPushButton>("Button3", QStringLiteral("Редактировать"), this);
    fields_ = {nameEdit, codeEdit};
    cursor_on_last_ = true;
    layOut({{QStringLiteral("Наименование НП :"), nameEdit}, {QStringLiteral("Код НП :"), codeEdit}},
           {addButton, editButton, deleteButton, exitButton});
    resize(520, 420);

    connect(addButton, &QPushButton::clicked, this, &ProductsWindow::addProduct);
    connect(editButton, &QPushButton::clicked, this, &ProductsWindow::editProduct);
    ui::on_keys(nameEdit, [this](int key) { return nameEditKey(key); });
    ui::on_keys(codeEdit, [this](int key) { return codeEditKey(key); });
}

void ProductsWindow::addProduct()
{
    db_work([this] {
        // Only live rows count here: the hidden placeholder's name and code stay free.
        if (product_fields_pass(nameEdit, codeEdit, true))
            showAdded(add_product(nameEdit->text(), codeEdit->text()));
    });
}

void ProductsWindow::editProduct()
{
    editSelected([this](int row, int key) {
        ProductEditWindow *edit = product_edit_window();
        edit->nameEdit->setText(list->cell(row, 0));
        edit->codeEdit->setText(list->cell(row, 1));
        edit->productKey = key;
        edit->showModal();
        return edit->productKey;
    });
}

bool ProductsWindow::nameEditKey(int) { codeEdit->setFocus(); return true; }
bool ProductsWindow::codeEditKey(int) { nameEdit->setFocus(); return true; }

ProductsWindow *products_window()
{
    static ProductsWindow *instance = new ProductsWindow;
    return instance;
}

} // namespace zire::refdata
