// Suppliers window.
#include "suppliers_window.h"

#include "supplier_edit_window.h"
#include "keys.h"
#include "refdata_store.h"
#include "widgets.h"

#include <QLineEdit>
#include <QPushButton>

using zire::ui::named;

namespace zire::refdata {

SuppliersWindow::SuppliersWindow(QWidget *parent)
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
    nameEdit = named<QLineEdit>("Edit1", this);
    nameEdit->setMaxLength(30);
    editButton = named<QPushButton>("Button3", QStringLiteral("Редактировать"), this);
    fields_ = {nameEdit};
    layOut({{QStringLiteral("Наименование поставщика :"), nameEdit}}, {addButton, editButton, deleteButton, exitButton});
    resize(500, 420);

    connect(addButton, &QPushButton::clicked, this, &SuppliersWindow::addSupplier);
    connect(editButton, &QPushButton::clicked, this, &SuppliersWindow::editSupplier);
    ui::on_keys(nameEdit, [this](int key) { return nameEditKey(key); });
}

void SuppliersWindow::addSupplier()
{
    db_work([this] {
        // Every row counts, the hidden ones too.
        if (supplier_name_passes(nameEdit))
            showAdded(add_supplier(nameEdit->text()));
    });
}

void SuppliersWindow::editSupplier()
{
    editSelected([this](int row, int key) {
        SupplierEditWindow *edit = supplier_edit_window();
        edit->nameEdit->setText(list->cell(row, 0));
        edit->supplierKey = key;
        edit->showModal();
        return edit->supplierKey;
    });
}

bool SuppliersWindow::nameEditKey(int key)
{
    return enter_runs(nameEdit, key, [this] { addSupplier(); });
}

SuppliersWindow *suppliers_window()
{
    static SuppliersWindow *instance = new SuppliersWindow;
    return instance;
}

} // namespace zire::refdata
