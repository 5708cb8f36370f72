// Shipping station window.
#include "station_window.h"

#include "keys.h"
#include "messages.h"
#include "refdata_store.h"
#include "widgets.h"
#include "list_window.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using zire::ui::named;

namespace zire::refdata {

StationWindow::StationWindow(QWidget *parent) : ZDialog(QStringLiteral("TF_stn"), parent)
{
    setWindowTitle(QStringLiteral("Станция отгрузки"));
    auto *grid = new QGridLayout(this);
    nameLabel = named<QLabel>("Label1", QStringLiteral("Наименование станции отгрузки :"), this);
    nameEdit = named<QLineEdit>("Edit1", this);
    nameEdit->setMaxLength(50);
    saveButton = named<QPushButton>("Button1", QStringLiteral("Сохранить"), this);
    exitButton = named<QPushButton>("Button2", QStringLiteral("Выход"), this);
    grid->addWidget(nameLabel, 0, 0, 1, 2);
    grid->addWidget(nameEdit, 1, 0, 1, 2);
    grid->addWidget(saveButton, 2, 0);
    grid->addWidget(exitButton, 2, 1);
    resize(420, 110);

    connect(saveButton, &QPushButton::clicked, this, &StationWindow::saveStation);
    connect(exitButton, &QPushButton::clicked, this, &StationWindow::closeWindow);
    ui::on_keys(nameEdit, [this](int key) { return nameEditKey(key); });
}

void StationWindow::prepareToShow()
{
    // Centred on the window that opened it (the main window).
    if (QWidget *owner = QApplication::activeWindow(); owner && owner != this)
        move(owner->geometry().center() - rect().center());
    nameEdit->clear();
    db_work([this] {
        if (const auto name = station())
            nameEdit->setText(*name);
    });
    nameEdit->setFocus();
}

void StationWindow::saveStation()
{
    const QString name = nameEdit->text();
    if (name.isEmpty()) {
        ui::show_message(QStringLiteral("Введите станцию назначения!"));
        return;
    }
    if (db_work([&] { save_station(name); }))
        close();
}

void StationWindow::closeWindow() { close(); }

bool StationWindow::nameEditKey(int key)
{
    return enter_runs(nameEdit, key, [this] { saveStation(); });
}

StationWindow *station_window()
{
    static StationWindow *instance = new StationWindow;
    return instance;
}

} // namespace zire::refdata
