// Checksum flag dialog, stored in KS.dat.
#pragma once
#include "flag_dialog.h"

class TF_ks : public FlagDialog {
    Q_OBJECT
public:
    explicit TF_ks(QWidget *parent = nullptr);

    void FormShow() override;
    void sButton1Click() override; // "Сохранить"
    // sCheckBox1 ticked = frames carry a checksum (flag 0)
};

TF_ks *F_ks();
