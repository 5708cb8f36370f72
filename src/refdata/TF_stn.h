// Shipping station window: the one STN row.
#pragma once
#include "zdialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

class TF_stn : public zire::ui::ZDialog {
    Q_OBJECT
public:
    explicit TF_stn(QWidget *parent = nullptr);

    void FormShow() override;
    void Button1Click(); // "Сохранить"
    void Button2Click(); // "Выход"
    bool Edit1KeyDown(int key);

    QLabel *Label1;
    QLineEdit *Edit1; // NAMESTN
    QPushButton *Button1;
    QPushButton *Button2;
};

TF_stn *F_stn();
