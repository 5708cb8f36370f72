// Shared controls, checks and list-window behaviour of the reference windows.
#include "refwindow.h"

#include "messages.h"
#include "refdata_store.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace zire::refdata {

using ui::show_message;

QPushButton *make_button(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

QLineEdit *make_edit(QWidget *parent, const char *name, int max_length)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setMaxLength(max_length);
    return e;
}

QLabel *make_label(QWidget *parent, const char *name, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

bool db_work(const std::function<void()> &work)
{
    try {
        work();
        return true;
    } catch (const DbError &e) {
        show_message(db_problem_message(e.text()));
        return false;
    }
}

bool refuse(const QString &message, QWidget *field)
{
    show_message(message);
    field->setFocus();
    return false;
}

bool enter_runs(QLineEdit *field, int key, const std::function<void()> &action)
{
    if (key != Qt::Key_Return)
        return false;
    if (!field->text().isEmpty())
        action();
    return true;
}

void save_then_close(QDialog *window, const std::function<bool()> &work)
{
    bool saved = true;
    db_work([&] { saved = work(); });
    if (saved)
        window->close();
}

bool product_fields_pass(QLineEdit *name, QLineEdit *code, bool live_only, const QString &shown_name,
                         const QString &shown_code)
{
    if (name->text().isEmpty())
        return refuse(QStringLiteral("Введите наименование НП"), name);
    if (code->text().isEmpty())
        return refuse(QStringLiteral("Введите код НП"), code);
    code->setText(pad_product_code(code->text()));
    if (name->text() != shown_name && product_name_exists(name->text(), live_only))
        return refuse(QStringLiteral("НП с таким наименованием уже есть в базе данных"), name);
    if (code->text() != shown_code && product_code_exists(code->text(), live_only))
        return refuse(QStringLiteral("НП с таким кодом уже есть в базе данных"), code);
    return true;
}

bool supplier_name_passes(QLineEdit *name, const QString &shown_name)
{
    if (name->text().isEmpty())
        return refuse(QStringLiteral("Введите наименование поставщика"), name);
    if (name->text() != shown_name && supplier_exists(name->text()))
        return refuse(QStringLiteral("Поставщик с таким наименованием уже есть в базе данных"), name);
    return true;
}

// List windows -----------------------------------------------------------------

ListWindow::ListWindow(const QString &name, const QString &caption, const QString &list_heading,
                       ListTable table, QWidget *parent)
    : ZDialog(name, parent), table_(std::move(table))
{
    setWindowTitle(caption);
    Label3 = make_label(this, "Label3", QStringLiteral("Введите данные и нажмите <Добавить> или <Enter>"));
    Label4 = make_label(this, "Label4", list_heading);
    DBGrid1 = new RefList(QStringLiteral("DBGrid1"), table_.key_field, table_.columns, this);
    Button2 = make_button(this, "Button2", QStringLiteral("Добавить"));
    Button5 = make_button(this, "Button5", QStringLiteral("Удалить"));
    Button4 = make_button(this, "Button4", QStringLiteral("Выход"));
    connect(Button5, &QPushButton::clicked, this, &ListWindow::Button5Click);
    connect(Button4, &QPushButton::clicked, this, &ListWindow::Button4Click);
}

void ListWindow::layOut(const QList<FieldRow> &rows, const QList<QPushButton *> &buttons)
{
    const int columns = int(buttons.size());
    auto *grid = new QGridLayout(this);
    int r = 0;
    grid->addWidget(Label3, r++, 0, 1, columns);
    for (const FieldRow &f : rows) {
        grid->addWidget(new QLabel(f.caption, this), r, 0);
        // The first field (the name) takes the whole row; codes stay narrow.
        if (r == 1)
            grid->addWidget(f.edit, r, 1, 1, columns - 1);
        else
            grid->addWidget(f.edit, r, 1);
        if (f.hint)
            grid->addWidget(f.hint, r, 2);
        ++r;
    }
    grid->addWidget(Label4, r++, 0, 1, columns);
    grid->addWidget(DBGrid1, r++, 0, 1, columns);
    for (int c = 0; c < columns; ++c)
        grid->addWidget(buttons[c], r, c);

    // Tab goes through the fields, the list and the buttons in that order.
    QList<QWidget *> chain;
    for (const FieldRow &f : rows)
        chain << f.edit;
    chain << DBGrid1;
    for (QPushButton *b : buttons)
        chain << b;
    for (int i = 1; i < chain.size(); ++i)
        setTabOrder(chain[i - 1], chain[i]);
}

void ListWindow::reopen() { DBGrid1->load(table_.live_rows()); }

void ListWindow::FormShow()
{
    for (QLineEdit *e : fields_)
        e->clear();
    fields_.first()->setFocus();
    db_work([this] {
        reopen();
        if (cursor_on_last_)
            DBGrid1->goLast();
    });
}

void ListWindow::showAdded(int key)
{
    reopen();
    DBGrid1->locate(key);
    for (QLineEdit *e : fields_)
        e->clear();
    fields_.first()->setFocus();
}

void ListWindow::editSelected(const std::function<int(int row, int key)> &open)
{
    const auto key = DBGrid1->currentKey();
    if (!key)
        return;
    const int after = open(DBGrid1->currentRow(), *key);
    db_work([&] {
        reopen();
        DBGrid1->locate(after);
    });
}

void ListWindow::Button5Click()
{
    const auto key = DBGrid1->currentKey();
    if (!key)
        return;
    db_work([&] {
        // Tank cars join products and suppliers by key; removing one still in
        // use would drop those tank cars from every list, act and report.
        if (table_.in_use && table_.in_use(*key)) {
            show_message(table_.in_use_message);
            return;
        }
        table_.remove(*key);
        reopen();
    });
}

void ListWindow::Button4Click() { close(); }

} // namespace zire::refdata
