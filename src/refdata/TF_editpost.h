// Supplier edit window: the name of one supplier.
#pragma once
#include "zdialog.h"

class QLineEdit;
class QPushButton;

class TF_editpost : public zire::ui::ZDialog {
    Q_OBJECT
public:
    explicit TF_editpost(QWidget *parent = nullptr);

    void FormShow() override;
    void Button2Click(); // "Сохранить"
    void Button3Click(); // "Выход"
    bool Edit1KeyDown(int key);

    int SupplierKey = 0; // KODSEND of the supplier being edited, set by the opener
    QString ShownName;   // name as shown on opening

    QLineEdit *Edit1;
    QPushButton *Button2;
    QPushButton *Button3;
};

TF_editpost *F_editpost();
