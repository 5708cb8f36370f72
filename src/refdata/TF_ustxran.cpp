// Custodian organisation and bailor window.
#include "TF_ustxran.h"

#include "keys.h"
#include "refdata_store.h"
#include "widgets.h"
#include "refwindow.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace zire;
using namespace zire::refdata;
using zire::ui::named;

TF_ustxran::TF_ustxran(QWidget *parent) : ZDialog(QStringLiteral("TF_ustxran"), parent)
{
    auto *grid = new QGridLayout(this);
    QLabel **labels[] = {&Label1, &Label2, &Label3, &Label4};
    QLineEdit **edits[] = {&Edit1, &Edit2, &Edit3, &Edit4};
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
        ui::on_keys(edit, [this, edit](int key) { return EditKeyDown(edit, key); });
    }
    Button1 = named<QPushButton>("Button1", QStringLiteral("Сохранить"), this);
    Button2 = named<QPushButton>("Button2", QStringLiteral("Выход"), this);
    grid->addWidget(Button1, 4, 1);
    grid->addWidget(Button2, 4, 2);
    resize(520, 180);

    connect(Button1, &QPushButton::clicked, this, &TF_ustxran::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TF_ustxran::Button2Click);
}

void TF_ustxran::FormShow()
{
    setWindowTitle(Kind == 2 ? QStringLiteral("Поклажедатель") : QStringLiteral("Организация-хранитель"));
    Edit1->setFocus();
    QLineEdit *edits[] = {Edit1, Edit2, Edit3, Edit4};
    for (QLineEdit *e : edits)
        e->clear();
    db_work([&] {
        if (const auto fields = party(Kind))
            for (int i = 0; i < 4; ++i)
                edits[i]->setText(fields->value(i));
    });
}

void TF_ustxran::Button1Click()
{
    if (db_work([this] { save_party(Kind, {Edit1->text(), Edit2->text(), Edit3->text(), Edit4->text()}); }))
        close();
}

void TF_ustxran::Button2Click() { close(); }

bool TF_ustxran::EditKeyDown(QLineEdit *edit, int key)
{
    // Enter and Down go round Edit1 -> Edit4 -> Edit1, Up goes back.
    QLineEdit *ring[] = {Edit1, Edit2, Edit3, Edit4};
    int i = 0;
    while (ring[i] != edit)
        ++i;
    ring[(key == Qt::Key_Up ? i + 3 : i + 1) % 4]->setFocus();
    return true;
}

TF_ustxran *F_ustxran()
{
    static TF_ustxran *instance = new TF_ustxran;
    return instance;
}
