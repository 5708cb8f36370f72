// Suppliers window.
#include "TF_ustpost.h"

#include "TF_editpost.h"
#include "keys.h"
#include "messages.h"
#include "refdata_store.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace zire;
using namespace zire::ui;

TF_ustpost::TF_ustpost(QWidget *parent) : ZDialog(QStringLiteral("TF_ustpost"), parent)
{
    setWindowTitle(QStringLiteral("Поставщики"));
    escCloses_ = false; // this window has no key for closing
    auto *grid = new QGridLayout(this);
    Label3 = new QLabel(QStringLiteral("Введите данные и нажмите <Добавить> или <Enter>"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMaxLength(30);
    Label4 = new QLabel(QStringLiteral("Список поставщиков:"), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    DBGrid1 = new refdata::RefList(QStringLiteral("DBGrid1"), QStringLiteral("KODSEND"),
                                   {{QStringLiteral("Наименование"), QStringLiteral("NAMESEND")}}, this);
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
    grid->addWidget(new QLabel(QStringLiteral("Наименование поставщика :"), this), 1, 0);
    grid->addWidget(Edit1, 1, 1, 1, 3);
    grid->addWidget(Label4, 2, 0, 1, 4);
    grid->addWidget(DBGrid1, 3, 0, 1, 4);
    grid->addWidget(Button2, 4, 0);
    grid->addWidget(Button3, 4, 1);
    grid->addWidget(Button5, 4, 2);
    grid->addWidget(Button4, 4, 3);
    resize(500, 420);

    connect(Button2, &QPushButton::clicked, this, &TF_ustpost::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TF_ustpost::Button3Click);
    connect(Button5, &QPushButton::clicked, this, &TF_ustpost::Button5Click);
    connect(Button4, &QPushButton::clicked, this, &TF_ustpost::Button4Click);
    on_keys(Edit1, [this](int key) { return Edit1KeyDown(key); });
}

void TF_ustpost::reopen()
{
    DBGrid1->load(refdata::live_suppliers());
}

void TF_ustpost::FormShow()
{
    Edit1->clear();
    Edit1->setFocus();
    try {
        reopen();
    } catch (const DbError &e) {
        show_message(db_problem_message(e.text()));
    }
}

void TF_ustpost::Button2Click()
{
    const QString name = Edit1->text();
    if (name.isEmpty()) {
        show_message(QStringLiteral("Введите наименование поставщика"));
        Edit1->setFocus();
        return;
    }
    try {
        if (refdata::supplier_exists(name)) {
            show_message(QStringLiteral("Поставщик с таким наименованием уже есть в базе данных"));
            Edit1->setFocus();
            return;
        }
        const int k = refdata::add_supplier(name);
        reopen();
        DBGrid1->locate(k);
        Edit1->clear();
        Edit1->setFocus();
    } catch (const DbError &e) {
        show_message(db_problem_message(e.text()));
    }
}

void TF_ustpost::Button3Click()
{
    const auto key = DBGrid1->currentKey();
    if (!key)
        return;
    TF_editpost *edit = F_editpost();
    edit->Edit1->setText(DBGrid1->cell(DBGrid1->currentRow(), 0));
    edit->SupplierKey = *key;
    edit->showModal();
    try {
        reopen();
        DBGrid1->locate(edit->SupplierKey);
    } catch (const DbError &e) {
        show_message(db_problem_message(e.text()));
    }
}

void TF_ustpost::Button5Click()
{
    const auto key = DBGrid1->currentKey();
    if (!key)
        return;
    try {
        // Tank cars join their supplier by key; removing it would drop them from
        // the correction and the acceptance act.
        if (refdata::supplier_in_use(*key)) {
            show_message(QStringLiteral("Поставщик используется в данных по цистернам. Удаление невозможно!"));
            return;
        }
        refdata::delete_supplier(*key);
        reopen();
    } catch (const DbError &e) {
        show_message(db_problem_message(e.text()));
    }
}

void TF_ustpost::Button4Click() { close(); }

bool TF_ustpost::Edit1KeyDown(int key)
{
    if (key != Qt::Key_Return)
        return false;
    if (!Edit1->text().isEmpty())
        Button2Click();
    return true;
}

TF_ustpost *F_ustpost()
{
    static TF_ustpost *instance = new TF_ustpost;
    return instance;
}
