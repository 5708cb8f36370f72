// Products window: the list of products (NP) with adding, editing and deleting.
#pragma once
#include "list_window.h"


namespace zire::refdata {

class ProductsWindow : public zire::refdata::ListWindow {
    Q_OBJECT
public:
    explicit ProductsWindow(QWidget *parent = nullptr);

    void addProduct(); // "Добавить"
    void editProduct(); // "Редактировать"
    bool nameEditKey(int key);
    bool codeEditKey(int key);

    QLineEdit *nameEdit;
    QLineEdit *codeEdit;
    QPushButton *editButton;
};

ProductsWindow *products_window();

} // namespace zire::refdata
