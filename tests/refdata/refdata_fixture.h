// Shared helpers of the reference-window tests: a fresh database per test,
// table dumps and a way to run a window under the capture.
#pragma once
#include "database.h"
#include "dbtestsupport.h"
#include "messages.h"
#include "row_list.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <functional>

namespace zire::test {

// Rows of a query as "a|b|c" texts (char padding trimmed, NULL as "<null>").
inline QStringList dump(const QString &sql)
{
    QStringList out;
    for (const QSqlRecord &r : Database::current().select(sql)) {
        QStringList cells;
        for (int i = 0; i < r.count(); ++i)
            cells << (r.isNull(i) ? QStringLiteral("<null>") : r.value(i).toString().trimmed());
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

inline void sql(const QString &statement) { Database::current().exec(statement); }

// The rows a list shows, as "cell|cell", and the row its cursor stands on.
inline QStringList shown(ui::RowList *list)
{
    QStringList out;
    for (int row = 0; row < list->rowCount(); ++row) {
        QStringList cells;
        for (int c = 0; c < list->model()->columnCount(); ++c)
            cells << list->cell(row, c);
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

inline QString cursor_row(ui::RowList *list)
{
    const int row = list->currentRow();
    if (row < 0)
        return {};
    QStringList cells;
    for (int c = 0; c < list->model()->columnCount(); ++c)
        cells << list->cell(row, c);
    return cells.join(QLatin1Char('|'));
}

// Shows a window modally under the capture and runs `body` on it while open.
inline void run(ui::Capture &capture, QDialog *window, std::function<void(QDialog &)> body)
{
    capture.script(window->objectName(), [&](QDialog &d) { body(d); });
    ui::exec_modal(*window);
}

} // namespace zire::test
