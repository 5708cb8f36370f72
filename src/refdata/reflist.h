// A read-only list (DBGrid1) over the whole result of a query, with a row key.
#pragma once
#include "database.h"

#include <QStandardItemModel>
#include <QTableView>
#include <optional>

namespace zire::refdata {

// A table view with whole-row selection whose rows carry the value of a key
// column; reloading replaces the rows, so no transaction stays open behind it.
class RefList : public QTableView {
    Q_OBJECT
public:
    struct Column {
        QString header;
        QString field;
    };
    RefList(const QString &name, const QString &key_field, QList<Column> columns, QWidget *parent = nullptr);

    void load(const Rows &rows);
    void clear();
    int rowCount() const;
    // Key of the row the cursor stands on.
    std::optional<int> currentKey() const;
    // Moves the cursor; false when no row holds the key.
    bool locate(int key);
    void goFirst();
    void goLast();
    // Cell text at (row, column) as shown.
    QString cell(int row, int column) const;
    int currentRow() const;

private:
    void goRow(int row);
    QStandardItemModel model_;
    QString key_field_;
    QList<Column> columns_;
};

} // namespace zire::refdata
