// Password change dialog: the new password goes into h2009.dat.
#pragma once
#include "zdialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

class TF_ustparol : public zire::ui::ZDialog {
    Q_OBJECT
public:
    explicit TF_ustparol(QWidget *parent = nullptr);

    void FormShow() override;
    void Button1Click(); // "Сохранить"
    bool Edit1KeyDown(int key);

    QLabel *Label1;
    QLabel *Label2;
    QLineEdit *Edit1;
    QPushButton *Button1;
};

TF_ustparol *F_ustparol();
