// Timer dialog: main interval and poll delay, stored in TOUTN.dat.
#pragma once
#include "zdialog.h"

class QLineEdit;
class QPushButton;

class TF_tout : public zire::ui::ZDialog {
    Q_OBJECT
public:
    explicit TF_tout(QWidget *parent = nullptr);

    void FormShow() override;
    void sButton1Click(); // "Сохранить"
    bool sEdit1KeyDown(int key);
    bool sEdit2KeyDown(int key);

    QLineEdit *sEdit1; // main interval, ms
    QLineEdit *sEdit2; // poll delay, ms
    QPushButton *sButton1;
};

TF_tout *F_tout();
