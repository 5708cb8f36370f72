// Suppliers window: the list of suppliers (POSTAV) with adding, editing and deleting.
#pragma once
#include "list_window.h"


namespace zire::refdata {

class SuppliersWindow : public zire::refdata::ListWindow {
    Q_OBJECT
public:
    explicit SuppliersWindow(QWidget *parent = nullptr);

    void addSupplier(); // "Добавить"
    void editSupplier(); // "Редактировать"
    bool nameEditKey(int key);

    QLineEdit *nameEdit;
    QPushButton *editButton;
};

SuppliersWindow *suppliers_window();

} // namespace zire::refdata
