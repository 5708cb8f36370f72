// Password dialog: checks the operator password, or opens the password
// change dialog after a correct one.
#pragma once
#include "zdialog.h"

class QLabel;
class QLineEdit;

namespace zire::dialogs {

enum class PasswordMode {
    Check,  // guards a menu item: `passed` tells whether the password was right
    Change, // "Установка пароля": a right password opens the change dialog
};

class PasswordDialog : public zire::ui::ZDialog {
    Q_OBJECT
public:
    explicit PasswordDialog(QWidget *parent = nullptr);

    void prepareToShow() override;
    bool passwordKey(int key);

    PasswordMode mode = PasswordMode::Check; // set by the caller
    bool passed = false;                     // a correct password in check mode

    QLabel *promptLabel;
    QLineEdit *passwordEdit;
};

PasswordDialog *password_dialog();

// For the menu items the password guards: shows the dialog in check mode and
// tells whether the operator passed it.
bool password_passed();
// The menu item "Установка пароля": the dialog in change mode.
void change_password();

} // namespace zire::dialogs
