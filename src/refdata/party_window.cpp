// Custodian organisation and bailor window.
#include "party_window.h"

#include "keys.h"
#include "refdata_store.h"
#include "widgets.h"
#include "list_window.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using zire::ui::named;

namespace zire::refdata {

PartyWindow::PartyWindow(QWidget *parent) : ZDialog(QStringLiteral("TF_ustxran"), parent)
{
    auto *grid = new QGridLayout(this);
    QLabel **labels[] = {&nameLabel, &addressLabel, &phoneLabel, &faxLabel};
    QLineEdit **edits[] = {&nameEdit, &addressEdit, &phoneEdit, &faxEdit};
    const QString captions[] = {QStringLiteral("Наименовние :"), QStringLiteral("Адрес :"),
                                QStringLiteral("Телефон :"), QStringLiteral("Факс :")};
    for (int i = 0; i < 4; ++i) {
        const QByteArray n = QByteArray::number(i + 1);
        QLabel *label = named<QLabel>(("Label" + n).constData(), captions[i], this);
        QLineEdit *edit = named<QLineEdit>(("Edit" + n).constData(), this);
        edit->setMaxLength(100);
        *labels[i] = label;
        *edits[i] = edit;
        grid->addWidget(label, i, 0);
        grid->addWidget(edit, i, 1, 1, 2);
        ui::on_keys(edit, [this, edit](int key) { return fieldKey(edit, key); });
    }
    saveButton = named<QPushButton>("Button1", QStringLiteral("Сохранить"), this);
    exitButton = named<QPushButton>("Button2", QStringLiteral("Выход"), this);
    grid->addWidget(saveButton, 4, 1);
    grid->addWidget(exitButton, 4, 2);
    resize(520, 180);

    connect(saveButton, &QPushButton::clicked, this, &PartyWindow::saveParty);
    connect(exitButton, &QPushButton::clicked, this, &PartyWindow::closeWindow);
}

void PartyWindow::prepareToShow()
{
    setWindowTitle(kind == PartyKind::Bailor ? QStringLiteral("Поклажедатель") : QStringLiteral("Организация-хранитель"));
    nameEdit->setFocus();
    QLineEdit *edits[] = {nameEdit, addressEdit, phoneEdit, faxEdit};
    for (QLineEdit *e : edits)
        e->clear();
    db_work([&] {
        if (const auto fields = party(int(kind)))
            for (int i = 0; i < 4; ++i)
                edits[i]->setText(fields->value(i));
    });
}

void PartyWindow::saveParty()
{
    if (db_work([this] { save_party(int(kind), {nameEdit->text(), addressEdit->text(), phoneEdit->text(), faxEdit->text()}); }))
        close();
}

void PartyWindow::closeWindow() { close(); }

bool PartyWindow::fieldKey(QLineEdit *edit, int key)
{
    // Enter and Down go round nameEdit -> faxEdit -> nameEdit, Up goes back.
    QLineEdit *ring[] = {nameEdit, addressEdit, phoneEdit, faxEdit};
    int i = 0;
    while (ring[i] != edit)
        ++i;
    ring[(key == Qt::Key_Up ? i + 3 : i + 1) % 4]->setFocus();
    return true;
}

PartyWindow *party_window()
{
    static PartyWindow *instance = new PartyWindow;
    return instance;
}

} // namespace zire::refdata
