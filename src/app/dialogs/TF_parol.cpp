// Password dialog.
#include "TF_parol.h"

#include "keys.h"
#include "messages.h"
#include "password_rules.h"
#include "state.h"
#include "TF_ustparol.h"
#include "widgets.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace zire;
using namespace zire::ui;

TF_parol::TF_parol(QWidget *parent) : ZDialog(QStringLiteral("TF_parol"), parent)
{
    setWindowTitle(QStringLiteral("Пароль"));
    escCloses_ = false; // keys other than Enter only edit the field
    auto *box = new QVBoxLayout(this);
    Label1 = named<QLabel>("Label1", QStringLiteral("            Введите пароль:"), this);
    Edit1 = named<QLineEdit>("Edit1", this);
    Edit1->setEchoMode(QLineEdit::Password);
    box->addWidget(Label1);
    box->addWidget(Edit1);
    resize(260, 80);
    on_keys(Edit1, [this](int key) { return Edit1KeyDown(key); });
}

void TF_parol::FormShow()
{
    Passed = 0;
    Edit1->clear();
    Edit1->setFocus();
}

bool TF_parol::Edit1KeyDown(int key)
{
    if (key != Qt::Key_Return)
        return false;
    const QString typed = Edit1->text();
    if (typed.isEmpty())
        return true;
    if (!password_accepted(typed, settings.current_password, settings.builtin_password)) {
        show_message(QStringLiteral("Пароль неверный!"));
        Edit1->clear();
        Edit1->setFocus();
        return true;
    }
    if (Mode == QLatin1String("1")) {
        F_ustparol()->showModal();
    } else {
        Passed = 1;
    }
    accept();
    return true;
}

TF_parol *F_parol()
{
    static TF_parol *instance = new TF_parol;
    return instance;
}

bool password_passed()
{
    TF_parol *p = F_parol();
    p->Mode = QStringLiteral("0");
    p->showModal();
    return p->Passed == 1;
}

void change_password()
{
    TF_parol *p = F_parol();
    p->Mode = QStringLiteral("1");
    p->showModal();
}
