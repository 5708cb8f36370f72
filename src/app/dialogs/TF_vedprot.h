// Trace flag dialog, stored in VP.dat on every closing.
#pragma once
#include "flag_dialog.h"

class TF_vedprot : public FlagDialog {
    Q_OBJECT
public:
    explicit TF_vedprot(QWidget *parent = nullptr);

    void FormShow() override;
    void FormClose() override;
    void sButton1Click() override; // "Сохранить"
    // sCheckBox1 ticked = write the exchange trace
};

TF_vedprot *F_vedprot();
