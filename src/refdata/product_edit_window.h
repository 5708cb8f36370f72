// Product edit window: name and code of one product.
#pragma once
#include "zdialog.h"

class QLineEdit;
class QPushButton;


namespace zire::refdata {

class ProductEditWindow : public zire::ui::ZDialog {
    Q_OBJECT
public:
    explicit ProductEditWindow(QWidget *parent = nullptr);

    void prepareToShow() override;
    void saveProduct(); // "Сохранить"
    void closeWindow(); // "Выход"
    bool nameEditKey(int key);
    bool codeEditKey(int key);

    int productKey = 0;   // KODNP of the product being edited, set by the opener
    QString shownName;    // name and code as shown on opening
    QString shownCode;

    QLineEdit *nameEdit;
    QLineEdit *codeEdit;
    QPushButton *saveButton;
    QPushButton *exitButton;
};

ProductEditWindow *product_edit_window();

} // namespace zire::refdata
