// Supplier edit window.
#include "supplier_edit_window.h"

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

SupplierEditWindow::SupplierEditWindow(QWidget *parent) : ZDialog(QStringLiteral("TF_editpost"), parent)
{
    setWindowTitle(QStringLiteral("Редактирование поставщика"));
    escCloses_ = false; // like the suppliers window, no key closes it
    auto *grid = new QGridLayout(this);
    nameEdit = named<QLineEdit>("Edit1", this);
    nameEdit->setMaxLength(30); // as long as NAMESEND and the suppliers window's field
    saveButton = named<QPushButton>("Button2", QStringLiteral("Сохранить"), this);
    exitButton = named<QPushButton>("Button3", QStringLiteral("Выход"), this);
    grid->addWidget(new QLabel(QStringLiteral("Наименование поставщика :"), this), 0, 0);
    grid->addWidget(nameEdit, 0, 1, 1, 2);
    grid->addWidget(saveButton, 1, 1);
    grid->addWidget(exitButton, 1, 2);
    resize(460, 100);

    connect(saveButton, &QPushButton::clicked, this, &SupplierEditWindow::saveSupplier);
    connect(exitButton, &QPushButton::clicked, this, &SupplierEditWindow::closeWindow);
    ui::on_keys(nameEdit, [this](int key) { return nameEditKey(key); });
}

void SupplierEditWindow::prepareToShow()
{
    nameEdit->setFocus();
    shownName = nameEdit->text();
}

void SupplierEditWindow::saveSupplier()
{
    save_then_close(this, [this] {
        if (!supplier_name_passes(nameEdit, shownName))
            return false;
        update_supplier(supplierKey, nameEdit->text());
        return true;
    });
}

void SupplierEditWindow::closeWindow() { close(); }

bool SupplierEditWindow::nameEditKey(int key)
{
    return enter_runs(nameEdit, key, [this] { saveSupplier(); });
}

SupplierEditWindow *supplier_edit_window()
{
    static SupplierEditWindow *instance = new SupplierEditWindow;
    return instance;
}

} // namespace zire::refdata
