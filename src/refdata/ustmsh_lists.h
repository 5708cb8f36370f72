// Helpers shared by the consoles and dipsticks windows: row lists and keys.
#pragma once
#include "database.h"

#include <QTableView>
#include <functional>

class QStandardItemModel;
class QKeyEvent;

namespace zire::ustmsh {

// A read-only list over the whole result of a query, one row per record,
// with whole-row selection; the drawn texts are computed when it is filled.
class RowGrid : public QTableView {
    Q_OBJECT
public:
    struct Column {
        QString title;
        std::function<QString(const QSqlRecord &)> text;
    };
    RowGrid(const QString &name, QList<Column> columns, QWidget *parent = nullptr);

    void open(const Rows &rows);   // fills the list; the cursor goes to the first row
    void closeList();              // empties the list
    int count() const { return int(rows_.size()); }
    bool isEmpty() const { return rows_.isEmpty(); }
    int cursor() const;            // -1 when empty
    const QSqlRecord *current() const;
    void setCursor(int row);
    // Puts the cursor on the first row whose column equals value; false when none.
    bool locate(const QString &column, int value);
    // Drawn text of a cell, as the user sees it.
    QString cellText(int row, int column) const;

signals:
    void cursorMoved();            // the user or the program moved to another row
    void mouseReleased(Qt::MouseButton button);

protected:
    bool viewportEvent(QEvent *e) override;

private:
    QList<Column> columns_;
    QStandardItemModel *model_;
    Rows rows_;
};

// Integer value of a column; `null_value` for NULL.
int int_of(const QSqlRecord &row, const QString &column, int null_value = 0);
bool is_null(const QSqlRecord &row, const QString &column);
// Text of a column as drawn: empty for NULL, the number or the trimmed text otherwise.
QString shown(const QSqlRecord &row, const QString &column);
// "!" for the current row, blank otherwise.
QString current_mark(const QSqlRecord &row, const QString &column);
// Words for VERSPO: `with_meter` for 0, "без плотномера" for 1, nothing else.
QString version_words(const QSqlRecord &row, const QString &with_meter);

// Number of live consoles and dipsticks, into the process-wide counts.
void refresh_console_count();
void refresh_dipstick_count();

// Installs a key handler that sees every key pressed in `widget` first;
// it returns true to eat the key.
void on_every_key(QWidget *widget, std::function<bool(QKeyEvent *)> handler);
// Tab, Backtab and Esc keep their meaning in lists that swallow everything else.
bool passes_through_list(int key);

} // namespace zire::ustmsh
