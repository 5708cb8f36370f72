// Supplier edit window: the name of one supplier.
#pragma once
#include "zdialog.h"

class QLineEdit;
class QPushButton;


namespace zire::refdata {

class SupplierEditWindow : public zire::ui::ZDialog {
    Q_OBJECT
public:
    explicit SupplierEditWindow(QWidget *parent = nullptr);

    void prepareToShow() override;
    void saveSupplier(); // "Сохранить"
    void closeWindow(); // "Выход"
    bool nameEditKey(int key);

    int supplierKey = 0; // KODSEND of the supplier being edited, set by the opener
    QString shownName;   // name as shown on opening

    QLineEdit *nameEdit;
    QPushButton *saveButton;
    QPushButton *exitButton;
};

SupplierEditWindow *supplier_edit_window();

} // namespace zire::refdata
