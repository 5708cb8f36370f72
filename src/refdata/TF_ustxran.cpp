// Custodian organisation and bailor window.
#include "TF_ustxran.h"

#include "keys.h"
#include "messages.h"
#include "refdata_store.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace zire;
using namespace zire::ui;

TF_ustxran::TF_ustxran(QWidget *parent) : ZDialog(QStringLiteral("TF_ustxran"), parent)
{
    auto *grid = new QGridLayout(this);
    QLabel **labels[] = {&Label1, &Label2, &Label3, &Label4};
    QLineEdit **edits[] = {&Edit1, &Edit2, &Edit3, &Edit4};
    const QString captions[] = {QStringLiteral("Наименовние :"), QStringLiteral("Адрес :"),
                                QStringLiteral("Телефон :"), QStringLiteral("Факс :")};
    for (int i = 0; i < 4; ++i) {
        QLabel *label = new QLabel(captions[i], this);
        label->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        QLineEdit *edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("Edit%1").arg(i + 1));
        edit->setMaxLength(100);
        *labels[i] = label;
        *edits[i] = edit;
        grid->addWidget(label, i, 0);
        grid->addWidget(edit, i, 1, 1, 2);
        on_keys(edit, [this, edit](int key) { return EditKeyDown(edit, key); });
    }
    Button1 = new QPushButton(QStringLiteral("Сохранить"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setAutoDefault(false);
    Button2 = new QPushButton(QStringLiteral("Выход"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setAutoDefault(false);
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
    try {
        if (const auto fields = refdata::party(Kind))
            for (int i = 0; i < 4; ++i)
                edits[i]->setText(fields->value(i));
    } catch (const DbError &e) {
        show_message(db_problem_message(e.text()));
    }
}

void TF_ustxran::Button1Click()
{
    try {
        refdata::save_party(Kind, {Edit1->text(), Edit2->text(), Edit3->text(), Edit4->text()});
    } catch (const DbError &e) {
        show_message(db_problem_message(e.text()));
        return;
    }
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
