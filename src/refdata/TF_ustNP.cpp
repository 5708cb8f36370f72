// Products window.
#include "TF_ustNP.h"

#include "TF_editNP.h"
#include "keys.h"
#include "messages.h"
#include "refdata_store.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace zire;
using namespace zire::ui;

TF_ustNP::TF_ustNP(QWidget *parent) : ZDialog(QStringLiteral("TF_ustNP"), parent)
{
    setWindowTitle(QStringLiteral("Установки по НП"));
    auto *grid = new QGridLayout(this);
    Label3 = new QLabel(QStringLiteral("Введите данные и нажмите <Добавить> или <Enter>"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMaxLength(50);
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setMaxLength(4);
    digits_only(Edit2);
    Label4 = new QLabel(QStringLiteral("Список НП:"), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    DBGrid1 = new refdata::RefList(QStringLiteral("DBGrid1"), QStringLiteral("KODNP"),
                                   {{QStringLiteral("Наименование"), QStringLiteral("NAMENP")},
                                    {QStringLiteral("Код"), QStringLiteral("CODENP")}},
                                   this);
    auto button = [this](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        return b;
    };
    Button2 = button("Button2", QStringLiteral("Добавить"));
    Button3 = button("Button3", QStringLiteral("Редактировать"));
    Button5 = button("Button5", QStringLiteral("Удалить"));
    Button4 = button("Button4", QStringLiteral("Выход"));

    grid->addWidget(Label3, 0, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("Наименование НП :"), this), 1, 0);
    grid->addWidget(Edit1, 1, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Код НП :"), this), 2, 0);
    grid->addWidget(Edit2, 2, 1);
    grid->addWidget(Label4, 3, 0, 1, 4);
    grid->addWidget(DBGrid1, 4, 0, 1, 4);
    grid->addWidget(Button2, 5, 0);
    grid->addWidget(Button3, 5, 1);
    grid->addWidget(Button5, 5, 2);
    grid->addWidget(Button4, 5, 3);
    resize(520, 420);

    connect(Button2, &QPushButton::clicked, this, &TF_ustNP::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TF_ustNP::Button3Click);
    connect(Button5, &QPushButton::clicked, this, &TF_ustNP::Button5Click);
    connect(Button4, &QPushButton::clicked, this, &TF_ustNP::Button4Click);
    on_keys(Edit1, [this](int key) { return Edit1KeyDown(key); });
    on_keys(Edit2, [this](int key) { return Edit2KeyDown(key); });
}

void TF_ustNP::reopen()
{
    DBGrid1->load(refdata::live_products());
}

void TF_ustNP::FormShow()
{
    Edit1->clear();
    Edit2->clear();
    Edit1->setFocus();
    try {
        reopen();
        DBGrid1->goLast();
    } catch (const DbError &e) {
        show_message(db_problem_message(e.text()));
    }
}

void TF_ustNP::Button2Click()
{
    if (Edit1->text().isEmpty()) {
        show_message(QStringLiteral("Введите наименование НП"));
        Edit1->setFocus();
        return;
    }
    if (Edit2->text().isEmpty()) {
        show_message(QStringLiteral("Введите код НП"));
        Edit2->setFocus();
        return;
    }
    Edit2->setText(refdata::pad_product_code(Edit2->text()));
    const QString name = Edit1->text();
    const QString code = Edit2->text();
    try {
        // Only live rows count here: the hidden placeholder's name and code stay free.
        if (refdata::product_name_exists(name, true)) {
            show_message(QStringLiteral("НП с таким наименованием уже есть в базе данных"));
            Edit1->setFocus();
            return;
        }
        if (refdata::product_code_exists(code, true)) {
            show_message(QStringLiteral("НП с таким кодом уже есть в базе данных"));
            Edit2->setFocus();
            return;
        }
        const int k = refdata::add_product(name, code);
        reopen();
        DBGrid1->locate(k);
        Edit1->clear();
        Edit2->clear();
        Edit1->setFocus();
    } catch (const DbError &e) {
        show_message(db_problem_message(e.text()));
    }
}

void TF_ustNP::Button3Click()
{
    const auto key = DBGrid1->currentKey();
    if (!key)
        return;
    const int row = DBGrid1->currentRow();
    TF_editNP *edit = F_editNP();
    edit->Edit1->setText(DBGrid1->cell(row, 0));
    edit->Edit2->setText(DBGrid1->cell(row, 1));
    edit->ProductKey = *key;
    edit->showModal();
    try {
        reopen();
        DBGrid1->locate(edit->ProductKey);
    } catch (const DbError &e) {
        show_message(db_problem_message(e.text()));
    }
}

void TF_ustNP::Button5Click()
{
    const auto key = DBGrid1->currentKey();
    if (!key)
        return;
    try {
        // Tank cars join their product by key; removing it would drop them from
        // every list, act and report.
        if (refdata::product_in_use(*key)) {
            show_message(QStringLiteral("Нефтепродукт используется в данных по цистернам. Удаление невозможно!"));
            return;
        }
        refdata::delete_product(*key);
        reopen();
    } catch (const DbError &e) {
        show_message(db_problem_message(e.text()));
    }
}

void TF_ustNP::Button4Click() { close(); }

bool TF_ustNP::Edit1KeyDown(int) { Edit2->setFocus(); return true; }
bool TF_ustNP::Edit2KeyDown(int) { Edit1->setFocus(); return true; }

TF_ustNP *F_ustNP()
{
    static TF_ustNP *instance = new TF_ustNP;
    return instance;
}
