// "Возврат параметров": the dipstick parameters the console reported.
#pragma once
#include "zdialog.h"

#include <QLabel>
#include <QPushButton>

namespace zire {

class TF_retpar : public ui::ZDialog {
    Q_OBJECT
public:
    explicit TF_retpar(QWidget *parent = nullptr);
    void fill(int n_ms, int n_kanal, int power, int verspo);
    void FormShow() override;
    void Button1Click();

    QLabel *Label2, *Label3, *Label5, *Label7;
    QPushButton *Button1;
};

TF_retpar *F_retpar();

} // namespace zire
