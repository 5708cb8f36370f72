// Checksum flag dialog, stored in KS.dat.
#pragma once
#include "zdialog.h"

class QCheckBox;
class QPushButton;

class TF_ks : public zire::ui::ZDialog {
    Q_OBJECT
public:
    explicit TF_ks(QWidget *parent = nullptr);

    void FormShow() override;
    void sButton1Click(); // "Сохранить"

    QCheckBox *sCheckBox1; // ticked = frames carry a checksum (flag 0)
    QPushButton *sButton1;
};

TF_ks *F_ks();
