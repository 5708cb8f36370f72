// Shipping station window.
#include "TF_stn.h"

#include "keys.h"
#include "messages.h"
#include "refdata_store.h"
#include "widgets.h"
#include "refwindow.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace zire;
using namespace zire::refdata;
using zire::ui::named;

TF_stn::TF_stn(QWidget *parent) : ZDialog(QStringLiteral("TF_stn"), parent)
{
    setWindowTitle(QStringLiteral("Станция отгрузки"));
    auto *grid = new QGridLayout(this);
    Label1 = named<QLabel>("Label1", QStringLiteral("Наименование станции отгрузки :"), this);
    Edit1 = named<QLineEdit>("Edit1", this);
    Edit1->setMaxLength(50);
    Button1 = named<QPushButton>("Button1", QStringLiteral("Сохранить"), this);
    Button2 = named<QPushButton>("Button2", QStringLiteral("Выход"), this);
    grid->addWidget(Label1, 0, 0, 1, 2);
    grid->addWidget(Edit1, 1, 0, 1, 2);
    grid->addWidget(Button1, 2, 0);
    grid->addWidget(Button2, 2, 1);
    resize(420, 110);

    connect(Button1, &QPushButton::clicked, this, &TF_stn::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TF_stn::Button2Click);
    ui::on_keys(Edit1, [this](int key) { return Edit1KeyDown(key); });
}

void TF_stn::FormShow()
{
    // Centred on the window that opened it (the main window).
    if (QWidget *owner = QApplication::activeWindow(); owner && owner != this)
        move(owner->geometry().center() - rect().center());
    Edit1->clear();
    db_work([this] {
        if (const auto name = station())
            Edit1->setText(*name);
    });
    Edit1->setFocus();
}

void TF_stn::Button1Click()
{
    const QString name = Edit1->text();
    if (name.isEmpty()) {
        ui::show_message(QStringLiteral("Введите станцию назначения!"));
        return;
    }
    if (db_work([&] { save_station(name); }))
        close();
}

void TF_stn::Button2Click() { close(); }

bool TF_stn::Edit1KeyDown(int key)
{
    return enter_runs(Edit1, key, [this] { Button1Click(); });
}

TF_stn *F_stn()
{
    static TF_stn *instance = new TF_stn;
    return instance;
}
