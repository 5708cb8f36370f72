// Password dialog: checks the operator password (mode "0") or opens the
// password change dialog after a correct one (mode "1").
#pragma once
#include "zdialog.h"

class QLabel;
class QLineEdit;

class TF_parol : public zire::ui::ZDialog {
    Q_OBJECT
public:
    explicit TF_parol(QWidget *parent = nullptr);

    void FormShow() override;
    bool Edit1KeyDown(int key);

    QString Mode = QStringLiteral("0"); // "0" check, "1" change; set by the caller
    int Passed = 0;                     // 1 after a correct password in check mode

    QLabel *Label1;
    QLineEdit *Edit1;
};

TF_parol *F_parol();

// For the menu items the password guards: shows the dialog in check mode and
// tells whether the operator passed it.
bool password_passed();
// The menu item "Установка пароля": the dialog in change mode.
void change_password();
