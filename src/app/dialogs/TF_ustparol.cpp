// Password change dialog.
#include "TF_ustparol.h"

#include "keys.h"
#include "messages.h"
#include "state.h"
#include "settings_files.h"
#include "widgets.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace zire;
using namespace zire::ui;

TF_ustparol::TF_ustparol(QWidget *parent) : ZDialog(QStringLiteral("TF_ustparol"), parent)
{
    setWindowTitle(QStringLiteral("Установка пароля"));
    escCloses_ = false; // closed by "Сохранить" or the frame only
    auto *box = new QVBoxLayout(this);
    Label1 = named<QLabel>("Label1", QStringLiteral("Введите  новый пароль:"), this);
    Label2 = named<QLabel>("Label2",
                           QStringLiteral("Внимание! Пароль может содержать русские и латинские буквы, цифры и "
                                          "состоять от 1 до 7 символов ! (Маленькие и большие буквы отличаются!)"),
                           this);
    Label2->setWordWrap(true);
    Edit1 = named<QLineEdit>("Edit1", this);
    Edit1->setEchoMode(QLineEdit::Password);
    Edit1->setMaxLength(6);
    Button1 = named<QPushButton>("Button1", QStringLiteral("Сохранить"), this);
    box->addWidget(Label1);
    box->addWidget(Edit1);
    box->addWidget(Label2);
    box->addWidget(Button1, 0, Qt::AlignHCenter);
    resize(360, 160);
    connect(Button1, &QPushButton::clicked, this, &TF_ustparol::Button1Click);
    on_keys(Edit1, [this](int key) { return Edit1KeyDown(key); });
}

void TF_ustparol::FormShow()
{
    Edit1->clear();
    Edit1->setFocus();
}

void TF_ustparol::Button1Click()
{
    const QString password = Edit1->text();
    if (password.isEmpty()) {
        show_message(QStringLiteral("Введите пароль!"));
        Edit1->setFocus();
        return;
    }
    settings.current_password = password;
    // Replaces the first 10 bytes in place; if the file cannot be written the
    // new password holds for this run only.
    write_settings_bytes(QStringLiteral("h2009.dat"), scramble_password(password));
    accept();
}

bool TF_ustparol::Edit1KeyDown(int key)
{
    if (key != Qt::Key_Return)
        return false;
    Button1Click();
    return true;
}

TF_ustparol *F_ustparol()
{
    static TF_ustparol *instance = new TF_ustparol;
    return instance;
}
