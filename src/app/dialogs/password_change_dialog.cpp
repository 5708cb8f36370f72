// Password change dialog.
#include "password_change_dialog.h"

#include "keys.h"
#include "messages.h"
#include "outside_change.h"
#include "state.h"
#include "settings_files.h"
#include "widgets.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace zire::ui;

namespace zire::dialogs {

PasswordChangeDialog::PasswordChangeDialog(QWidget *parent) : ZDialog(QStringLiteral("TF_ustparol"), parent)
{
    setWindowTitle(QStringLiteral("Установка пароля"));
    escCloses_ = false; // closed by "Сохранить" or the frame only
    auto *box = new QVBoxLayout(this);
    promptLabel = named<QLabel>("Label1", QStringLiteral("Введите  новый пароль:"), this);
    rulesLabel = named<QLabel>("Label2",
                           QStringLiteral("Внимание! Пароль может содержать русские и латинские буквы, цифры и "
                                          "состоять от 1 до 7 символов ! (Маленькие и большие буквы отличаются!)"),
                           this);
    rulesLabel->setWordWrap(true);
    passwordEdit = named<QLineEdit>("Edit1", this);
    passwordEdit->setEchoMode(QLineEdit::Password);
    ui::mask_with_stars(passwordEdit);
    passwordEdit->setMaxLength(6);
    saveButton = named<QPushButton>("Button1", QStringLiteral("Сохранить"), this);
    box->addWidget(promptLabel);
    box->addWidget(passwordEdit);
    box->addWidget(rulesLabel);
    box->addWidget(saveButton, 0, Qt::AlignHCenter);
    resize(360, 160);
    connect(saveButton, &QPushButton::clicked, this, &PasswordChangeDialog::savePassword);
    on_keys(passwordEdit, [this](int key) { return passwordKey(key); });
}

void PasswordChangeDialog::prepareToShow()
{
    passwordEdit->clear();
    passwordEdit->setFocus();
}

void PasswordChangeDialog::savePassword()
{
    const QString password = passwordEdit->text();
    if (password.isEmpty()) {
        show_message(QStringLiteral("Введите пароль!"));
        passwordEdit->setFocus();
        return;
    }
    settings.current_password = password;
    // Replaces the first 10 bytes in place; if the file cannot be written the
    // new password holds for this run only, and it is no lasting change to record.
    if (write_settings_bytes(QStringLiteral("h2009.dat"), scramble_password(password))) {
        // The fact alone: neither the password nor anything computed from it.
        JournalEvent e;
        e.kind = QStringLiteral("PASSWORD");
        e.object = QStringLiteral("SETTINGS");
        e.object_key = QStringLiteral("h2009.dat");
        record_outside_change(e);
    }
    accept();
}

bool PasswordChangeDialog::passwordKey(int key)
{
    if (key != Qt::Key_Return)
        return false;
    savePassword();
    return true;
}

PasswordChangeDialog *password_change_dialog()
{
    static PasswordChangeDialog *instance = new PasswordChangeDialog;
    return instance;
}

} // namespace zire::dialogs
