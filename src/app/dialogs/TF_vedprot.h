// Trace flag dialog, stored in VP.dat on every closing.
#pragma once
#include "zdialog.h"

class QCheckBox;
class QPushButton;

class TF_vedprot : public zire::ui::ZDialog {
    Q_OBJECT
public:
    explicit TF_vedprot(QWidget *parent = nullptr);

    void FormShow() override;
    void FormClose() override;
    void sButton1Click(); // "Сохранить"

    QCheckBox *sCheckBox1; // ticked = write the exchange trace
    QPushButton *sButton1;
};

TF_vedprot *F_vedprot();
