// Product edit window: name and code of one product.
#pragma once
#include "zdialog.h"

class QLineEdit;
class QPushButton;

class TF_editNP : public zire::ui::ZDialog {
    Q_OBJECT
public:
    explicit TF_editNP(QWidget *parent = nullptr);

    void FormShow() override;
    void Button2Click(); // "Сохранить"
    void Button3Click(); // "Выход"
    bool Edit1KeyDown(int key);
    bool Edit2KeyDown(int key);

    int ProductKey = 0;   // KODNP of the product being edited, set by the opener
    QString ShownName;    // name and code as shown on opening
    QString ShownCode;

    QLineEdit *Edit1;
    QLineEdit *Edit2;
    QPushButton *Button2;
    QPushButton *Button3;
};

TF_editNP *F_editNP();
