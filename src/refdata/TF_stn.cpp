// Shipping station window.
#include "TF_stn.h"

#include "keys.h"
#include "messages.h"
#include "refdata_store.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace zire;
using namespace zire::ui;

TF_stn::TF_stn(QWidget *parent) : ZDialog(QStringLiteral("TF_stn"), parent)
{
    setWindowTitle(QStringLiteral("Станция отгрузки"));
    auto *grid = new QGridLayout(this);
    Label1 = new QLabel(QStringLiteral("Наименование станции отгрузки :"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMaxLength(50);
    Button1 = new QPushButton(QStringLiteral("Сохранить"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setAutoDefault(false);
    Button2 = new QPushButton(QStringLiteral("Выход"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setAutoDefault(false);
    grid->addWidget(Label1, 0, 0, 1, 2);
    grid->addWidget(Edit1, 1, 0, 1, 2);
    grid->addWidget(Button1, 2, 0);
    grid->addWidget(Button2, 2, 1);
    resize(420, 110);

    connect(Button1, &QPushButton::clicked, this, &TF_stn::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TF_stn::Button2Click);
    on_keys(Edit1, [this](int key) { return Edit1KeyDown(key); });
}

void TF_stn::FormShow()
{
    // Centred on the window that opened it (the main window).
    if (QWidget *owner = QApplication::activeWindow(); owner && owner != this)
        move(owner->geometry().center() - rect().center());
    Edit1->clear();
    try {
        if (const auto name = refdata::station())
            Edit1->setText(*name);
    } catch (const DbError &e) {
        show_message(db_problem_message(e.text()));
    }
    Edit1->setFocus();
}

void TF_stn::Button1Click()
{
    const QString name = Edit1->text();
    if (name.isEmpty()) {
        show_message(QStringLiteral("Введите станцию назначения!"));
        return;
    }
    try {
        refdata::save_station(name);
    } catch (const DbError &e) {
        show_message(db_problem_message(e.text()));
        return;
    }
    close();
}

void TF_stn::Button2Click() { close(); }

bool TF_stn::Edit1KeyDown(int key)
{
    if (key != Qt::Key_Return)
        return false;
    if (!Edit1->text().isEmpty())
        Button1Click();
    return true;
}

TF_stn *F_stn()
{
    static TF_stn *instance = new TF_stn;
    return instance;
}
