// Shared controls, checks and list-window behaviour of the reference windows.
#include "list_window.h"

#include "messages.h"
#include "refdata_store.h"
#include "widgets.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace zire::refdata {

using ui::named;
using ui::refuse;
using ui::show_message;

// Only DbError is caught; any other exception passes through to the caller.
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

// Return is reported as handled even when an empty field runs nothing; every other key, keypad
// Enter included, gives false and is left to the caller.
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
    // Starts true, so a DbError, which skips the assignment, still closes the window; only work()
    // returning false keeps it open.
    bool saved = true;
    db_work([&] { saved = work(); });
    if (saved)
        window->close();
}

bool product_fields_pass(QLineEdit *name, QLineEdit *code, bool live_only, const QString &shown_name,
                         const QString &shown_code)
{
    if (name->text().isEmpty())
        {
        refuse(QStringLiteral("Введите наименование НП"), name);
        return false;
    }
    if (code->text().isEmpty())
        {
        refuse(QStringLiteral("Введите код НП"), code);
        return false;
    }
    // Padding comes before the duplicate checks, so both the lookup and the comparison with
    // shown_code use the padded code; the field keeps it even if a later check refuses.
    code->setText(pad_product_code(code->text()));
    // A name left as shown is not looked up, so editing a row without renaming it doesn't find the
    // row itself.
    if (name->text() != shown_name && product_name_exists(name->text(), live_only))
        {
        refuse(QStringLiteral("НП с таким наименованием уже есть в базе данных"), name);
        return false;
    }
    if (code->text() != shown_code && product_code_exists(code->text(), live_only))
        {
        refuse(QStringLiteral("НП с таким кодом уже есть в базе данных"), code);
        return false;
    }
    return true;
}

bool supplier_name_passes(QLineEdit *name, const QString &shown_name)
{
    if (name->text().isEmpty())
        {
        refuse(QStringLiteral("Введите наименование поставщика"), name);
        return false;
    }
    if (name->text() != shown_name && supplier_exists(name->text()))
        {
        refuse(QStringLiteral("Поставщик с таким наименованием уже есть в базе данных"), name);
        return false;
    }
    return true;
}

// List windows -----------------------------------------------------------------

ListWindow::ListWindow(const QString &name, const QString &caption, const QString &list_heading,
                       ListTable table, QWidget *parent)
    : ZDialog(name, parent), table_(std::move(table))
{
    setWindowTitle(caption);
    hintLabel = named<QLabel>("Label3", QStringLiteral("Введите данные и нажмите <Добавить> или <Enter>"), this);
    listHeading = named<QLabel>("Label4", list_heading, this);
    QList<ui::RowList::Column> columns;
    for (const ListTable::Column &c : table_.columns)
        columns.append({c.title, [c](const QSqlRecord &r) {
                            return c.fixed_width ? char_text(r, c.field) : varchar_text(r, c.field);
                        }});
    // The name (first column) takes the spare width; codes stay narrow.
    list = new ui::RowList(QStringLiteral("DBGrid1"), columns, this, ui::RowList::Stretch::First);
    addButton = named<QPushButton>("Button2", QStringLiteral("Добавить"), this);
    deleteButton = named<QPushButton>("Button5", QStringLiteral("Удалить"), this);
    exitButton = named<QPushButton>("Button4", QStringLiteral("Выход"), this);
    // addButton is not wired here; the derived window connects it to its own add, as
    // OperatorsWindow does.
    connect(deleteButton, &QPushButton::clicked, this, &ListWindow::deleteSelected);
    connect(exitButton, &QPushButton::clicked, this, &ListWindow::closeWindow);
}

void ListWindow::layOut(const QList<FieldRow> &rows, const QList<QPushButton *> &buttons)
{
    // The button count sets the grid's column count, and the hint, the heading and the list span
    // all of those columns.
    const int columns = int(buttons.size());
    auto *grid = new QGridLayout(this);
    int r = 0;
    grid->addWidget(hintLabel, r++, 0, 1, columns);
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
    grid->addWidget(listHeading, r++, 0, 1, columns);
    grid->addWidget(list, r++, 0, 1, columns);
    for (int c = 0; c < columns; ++c)
        grid->addWidget(buttons[c], r, c);

    // Tab goes through the fields, the list and the buttons in that order.
    QList<QWidget *> chain;
    for (const FieldRow &f : rows)
        chain << f.edit;
    chain << list;
    for (QPushButton *b : buttons)
        chain << b;
    for (int i = 1; i < chain.size(); ++i)
        setTabOrder(chain[i - 1], chain[i]);
}

void ListWindow::reopen() { list->load(table_.live_rows()); }

void ListWindow::prepareToShow()
{
    for (QLineEdit *e : fields_)
        e->clear();
    // fields_ must be filled by the derived constructor before the window is shown, or first() has
    // nothing to take.
    fields_.first()->setFocus();
    db_work([this] {
        reopen();
        // Windows with cursor_on_last_ set open with the cursor on the last row.
        if (cursor_on_last_)
            list->goLast();
    });
}

void ListWindow::showAdded(int key)
{
    reopen();
    // The cursor goes to the row whose key field equals the new key.
    list->locate(table_.key_field, key);
    for (QLineEdit *e : fields_)
        e->clear();
    fields_.first()->setFocus();
}

void ListWindow::editSelected(const std::function<int(int row, int key)> &open)
{
    const QSqlRecord *row = list->current();
    if (!row)
        return;
    // open receives the list row index and the row's key; the key it returns is located in the
    // reopened list.
    const int after = open(list->currentRow(), ui::int_of(*row, table_.key_field));
    db_work([&] {
        reopen();
        list->locate(table_.key_field, after);
    });
}

void ListWindow::deleteSelected()
{
    const QSqlRecord *row = list->current();
    if (!row)
        return;
    const int key = ui::int_of(*row, table_.key_field);
    db_work([&] {
        // Tank cars join products and suppliers by key; removing one still in
        // use would drop those tank cars from every list, act and report.
        if (table_.in_use && table_.in_use(key)) {
            show_message(table_.in_use_message);
            // The list is not reloaded when deletion is refused.
            return;
        }
        table_.remove(key);
        reopen();
    });
}

void ListWindow::closeWindow() { close(); }

} // namespace zire::refdata
