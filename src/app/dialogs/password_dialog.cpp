// Password dialog.
#include "password_dialog.h"

#include "keys.h"
#include "messages.h"
#include "password_rules.h"
#include "state.h"
#include "password_change_dialog.h"
#include "widgets.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace zire::ui;

namespace zire::dialogs {

PasswordDialog::PasswordDialog(QWidget *parent) : ZDialog(QStringLiteral("TF_parol"), parent)
{
    setWindowTitle(QStringLiteral("Пароль"));
    escCloses_ = false; // keys other than Enter only edit the field
    auto *box = new QVBoxLayout(this);
    promptLabel = named<QLabel>("Label1", QStringLiteral("            Введите пароль:"), this);
    passwordEdit = named<QLineEdit>("Edit1", this);
    passwordEdit->setEchoMode(QLineEdit::Password);
    ui::mask_with_stars(passwordEdit);
    box->addWidget(promptLabel);
    box->addWidget(passwordEdit);
    resize(260, 80);
    on_keys(passwordEdit, [this](int key) { return passwordKey(key); });
}

void PasswordDialog::prepareToShow()
{
    // The dialog is one instance for the whole run. Clearing passed on every showing keeps an
    // earlier success from being reported again when this showing ends without a right password,
    // for example when it is closed from the frame.
    passed = false;
    passwordEdit->clear();
    passwordEdit->setFocus();
}

bool PasswordDialog::passwordKey(int key)
{
    if (key != Qt::Key_Return)
        return false;
    const QString typed = passwordEdit->text();
    // Enter on an empty field is taken as handled and does nothing: no message, and the dialog
    // stays open.
    if (typed.isEmpty())
        return true;
    if (!password_accepted(typed, settings.current_password, settings.builtin_password)) {
        show_message(QStringLiteral("Пароль неверный!"));
        passwordEdit->clear();
        passwordEdit->setFocus();
        return true;
    }
    // A right password in change mode opens the change dialog on top of this one, and this one
    // closes only after it. passed stays false in change mode.
    if (mode == PasswordMode::Change) {
        password_change_dialog()->showModal();
    } else {
        passed = true;
    }
    accept();
    return true;
}

PasswordDialog *password_dialog()
{
    // The instance is made on the first call and kept for the run, so mode and passed carry over
    // between showings. That is why both callers below set mode before showing it.
    static PasswordDialog *instance = new PasswordDialog;
    return instance;
}

bool password_passed()
{
    PasswordDialog *p = password_dialog();
    p->mode = PasswordMode::Check;
    p->showModal();
    // showModal has returned by now, so passed holds the result of this showing.
    return p->passed;
}

void change_password()
{
    PasswordDialog *p = password_dialog();
    p->mode = PasswordMode::Change;
    p->showModal();
}

} // namespace zire::dialogs
