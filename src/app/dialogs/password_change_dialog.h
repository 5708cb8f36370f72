// Password change dialog: the new password goes into h2009.dat.
#pragma once
#include "zdialog.h"

class QLabel;
class QLineEdit;
class QPushButton;


namespace zire::dialogs {

class PasswordChangeDialog : public zire::ui::ZDialog {
    Q_OBJECT
public:
    explicit PasswordChangeDialog(QWidget *parent = nullptr);

    void prepareToShow() override;
    void savePassword(); // "Сохранить"
    bool passwordKey(int key);

    QLabel *promptLabel;
    QLabel *rulesLabel;
    QLineEdit *passwordEdit;
    QPushButton *saveButton;
};

PasswordChangeDialog *password_change_dialog();

} // namespace zire::dialogs
