// Operators window.
#include "TF_ustOp.h"

#include "keys.h"
#include "messages.h"
#include "refdata_store.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace zire;
using namespace zire::ui;

TF_ustOp::TF_ustOp(QWidget *parent) : ZDialog(QStringLiteral("TF_ustOp"), parent)
{
    setWindowTitle(QStringLiteral("Установка ФИО операторв"));
    auto *grid = new QGridLayout(this);
    Label3 = new QLabel(QStringLiteral("Введите данные и нажмите <Добавить> или <Enter>"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMaxLength(49);
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setMaxLength(6);
    digits_only(Edit2);
    Label5 = new QLabel(QStringLiteral("(необязательно)"), this);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label4 = new QLabel(QStringLiteral("Список операторов:"), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    DBGrid1 = new refdata::RefList(QStringLiteral("DBGrid1"), QStringLiteral("KODOP"),
                                   {{QStringLiteral("ФИО"), QStringLiteral("FIO")},
                                    {QStringLiteral("Код"), QStringLiteral("CODEOP")}},
                                   this);
    auto button = [this](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        return b;
    };
    Button2 = button("Button2", QStringLiteral("Добавить"));
    Button5 = button("Button5", QStringLiteral("Удалить"));
    Button4 = button("Button4", QStringLiteral("Выход"));

    grid->addWidget(Label3, 0, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("ФИО оператора :"), this), 1, 0);
    grid->addWidget(Edit1, 1, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Код оператора :"), this), 2, 0);
    grid->addWidget(Edit2, 2, 1);
    grid->addWidget(Label5, 2, 2);
    grid->addWidget(Label4, 3, 0, 1, 3);
    grid->addWidget(DBGrid1, 4, 0, 1, 3);
    grid->addWidget(Button2, 5, 0);
    grid->addWidget(Button5, 5, 1);
    grid->addWidget(Button4, 5, 2);
    resize(500, 420);

    connect(Button2, &QPushButton::clicked, this, &TF_ustOp::Button2Click);
    connect(Button5, &QPushButton::clicked, this, &TF_ustOp::Button5Click);
    connect(Button4, &QPushButton::clicked, this, &TF_ustOp::Button4Click);
    on_keys(Edit1, [this](int key) { return Edit1KeyDown(key); });
    on_keys(Edit2, [this](int key) { return Edit2KeyDown(key); });
}

void TF_ustOp::reopen()
{
    DBGrid1->load(refdata::live_operators());
}

void TF_ustOp::FormShow()
{
    Edit1->clear();
    Edit2->clear();
    Edit1->setFocus();
    try {
        reopen();
    } catch (const DbError &e) {
        show_message(db_problem_message(e.text()));
    }
}

void TF_ustOp::Button2Click()
{
    const QString fio = Edit1->text();
    if (fio.isEmpty()) {
        show_message(QStringLiteral("Введите ФИО"));
        Edit1->setFocus();
        return;
    }
    try {
        if (refdata::operator_exists(fio)) {
            show_message(QStringLiteral("Оператор с такими данными уже есть в базе данных"));
            Edit1->setFocus();
            return;
        }
        const int k = refdata::add_operator(fio, Edit2->text());
        reopen();
        DBGrid1->locate(k);
        Edit1->clear();
        Edit2->clear();
        Edit1->setFocus();
    } catch (const DbError &e) {
        show_message(db_problem_message(e.text()));
    }
}

void TF_ustOp::Button5Click()
{
    const auto key = DBGrid1->currentKey();
    if (!key)
        return;
    try {
        refdata::delete_operator(*key);
        reopen();
    } catch (const DbError &e) {
        show_message(db_problem_message(e.text()));
    }
}

void TF_ustOp::Button4Click() { close(); }

bool TF_ustOp::Edit1KeyDown(int) { Edit2->setFocus(); return true; }
bool TF_ustOp::Edit2KeyDown(int) { Edit1->setFocus(); return true; }

TF_ustOp *F_ustOp()
{
    static TF_ustOp *instance = new TF_ustOp;
    return instance;
}
