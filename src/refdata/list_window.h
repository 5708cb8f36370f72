// Controls, checks and the list-window base shared by the reference windows.
#pragma once
#include "database.h"
#include "row_list.h"
#include "zdialog.h"

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zire::refdata {

// Runs database work; a failure is shown as "Проблемы обращения к БД Zire.gdb! \n"
// with the driver's text. False when it failed.
bool db_work(const std::function<void()> &work);

// Key handler of a field where Enter runs an action only while the field holds text.
bool enter_runs(QLineEdit *field, int key, const std::function<void()> &action);

// Edit windows: `work` checks and saves (false: refused, the window stays
// open); the window closes after a save and after a database failure alike.
void save_then_close(QDialog *window, const std::function<bool()> &work);

// The product checks of adding and editing, in order: empty name, empty code,
// the code padded to four digits and shown, duplicate name, duplicate code.
// A value equal to the one shown on opening is not looked for (nothing is
// shown when adding); `live_only` limits the search to live rows. Throws DbError.
bool product_fields_pass(QLineEdit *name, QLineEdit *code, bool live_only,
                         const QString &shown_name = {}, const QString &shown_code = {});

// The supplier name checks of adding and editing: empty, then duplicate
// among every row unless equal to the name shown on opening. Throws DbError.
bool supplier_name_passes(QLineEdit *name, const QString &shown_name = {});

// What a list window keeps: its table's live rows, its key and columns, and
// how a row is deleted.
struct ListTable {
    QString key_field;
    struct Column {
        QString title;
        QString field;
        bool fixed_width = false; // char(n): the padding is not the user's
    };
    QList<Column> columns;
    std::function<Rows()> live_rows;
    std::function<void(int key)> remove;
    // Deletion refused while this holds; empty when a row may always go.
    std::function<bool(int key)> in_use;
    QString in_use_message;
};

// Products, operators and suppliers windows: hint, entry fields, the list
// list under its heading, and the buttons "Добавить", "Удалить", "Выход".
class ListWindow : public ui::ZDialog {
    Q_OBJECT
public:
    void prepareToShow() override;
    void deleteSelected(); // "Удалить"
    void closeWindow(); // "Выход"

    QLabel *hintLabel;
    QLabel *listHeading;
    ui::RowList *list;
    QPushButton *addButton;
    QPushButton *deleteButton;
    QPushButton *exitButton;

protected:
    ListWindow(const QString &name, const QString &caption, const QString &list_heading, ListTable table,
               QWidget *parent);

    struct FieldRow {
        QString caption;
        QLineEdit *edit;
        QWidget *hint = nullptr;
    };
    // Places the hint, the field rows, the list and the buttons in one row.
    void layOut(const QList<FieldRow> &rows, const QList<QPushButton *> &buttons);

    void reopen();
    // After an insert: the list reopened with the cursor on the new row, the
    // fields cleared, the cursor in the first field. Throws DbError.
    void showAdded(int key);
    // "Редактировать": nothing on an empty list; otherwise `open` fills the
    // edit window from the row and shows it and returns the key to stand on
    // afterwards, in the list reopened.
    void editSelected(const std::function<int(int row, int key)> &open);

    QList<QLineEdit *> fields_;   // cleared on showing and after an insert
    bool cursor_on_last_ = false; // where the cursor stands once the window opens

private:
    ListTable table_;
};

} // namespace zire::refdata
