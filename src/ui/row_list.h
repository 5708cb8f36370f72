// The one read-only list of the windows (DBGrid1, DBGrid2): the whole result
// of a query, one row per record, whole-row selection.
#pragma once
#include <QList>
#include <QSqlRecord>
#include <QTableView>
#include <functional>

class QStandardItemModel;

namespace zire::ui {

// Integer value of a column; `null_value` for NULL.
int int_of(const QSqlRecord &row, const QString &column, int null_value = 0);
// A numeric column as plain decimal text ("100000", "2500.5"), never the
// exponent form a double's shortest text takes ("1e+05"); blank for NULL.
QString figure_text(const QSqlRecord &row, const QString &column);
// The waybill temperature: stored in tenths of a degree as the operator
// entered it, shown in degrees with one decimal (125 -> "12.5"); blank for NULL.
QString degrees_from_tenths(const QSqlRecord &row, const QString &column);

// Rows are kept as loaded, so no transaction stays open behind the list; the
// drawn texts are computed when it is filled. Every column is as wide as its
// widest text and its header, never less; one column takes the spare width,
// and a window too narrow for the list grows when it is filled.
class RowList : public QTableView {
    Q_OBJECT
public:
    struct Column {
        QString title;
        std::function<QString(const QSqlRecord &)> text;
    };
    // Which column takes the spare width.
    enum class Stretch { First, Last };

    RowList(const QString &name, QList<Column> columns, QWidget *parent, Stretch stretch = Stretch::Last);

    // Fills the list; the cursor goes to the first row.
    void load(const QList<QSqlRecord> &rows);
    // Fills the list with the cursor on the first row whose column equals value.
    void load(const QList<QSqlRecord> &rows, const QString &column, int value);
    // Adds rows after the last, the cursor staying where it is (on the first
    // row when the list was empty): a list that grows row by row is not
    // filled again each time.
    void append(const QList<QSqlRecord> &rows);
    void clear();
    int rowCount() const { return int(rows_.size()); }
    bool isEmpty() const { return rows_.isEmpty(); }
    int currentRow() const;                 // -1 when empty
    const QSqlRecord *current() const;      // nullptr when empty
    const QSqlRecord &row(int row) const { return rows_.at(row); }
    void setCurrentRow(int row);
    // Puts the cursor on the first row whose column equals value; false when none.
    bool locate(const QString &column, int value);
    void goFirst() { setCurrentRow(0); }
    void goLast() { setCurrentRow(rowCount() - 1); }
    // Drawn text of a cell, as the user sees it.
    QString cell(int row, int column) const;
    // Lists where typing must not move the cursor switch the search off.
    void setTypingSearches(bool on) { typing_searches_ = on; }
    void keyboardSearch(const QString &text) override;
    // As wide as every column's text and header.
    QSize sizeHint() const override;

signals:
    void cursorMoved();            // the user moved to another row
    void mouseReleased(Qt::MouseButton button);

protected:
    bool viewportEvent(QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    // Each column's width for its texts and header, taken when the list is filled.
    void measureColumns();
    // Each column to that width, the spare width to the stretch column.
    void fitColumns();
    int neededWidth(int column) const;

    QList<Column> columns_;
    QStandardItemModel *model_;
    QList<QSqlRecord> rows_;
    bool typing_searches_ = true;
    int stretch_column_ = 0;
    QList<int> needed_; // each column's width for its texts and header, as last filled
    bool quiet_ = false; // the program moves the cursor: no cursorMoved
};

} // namespace zire::ui
