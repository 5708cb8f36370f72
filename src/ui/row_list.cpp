// Loading, cursor moves and drawn texts of the windows' lists.
#include "row_list.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QStandardItemModel>

namespace zire::ui {

int int_of(const QSqlRecord &row, const QString &column, int null_value)
{
    if (row.isNull(column))
        return null_value;
    const QVariant v = row.value(column);
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    return ok ? int(qRound64(d)) : v.toInt();
}

RowList::RowList(const QString &name, QList<Column> columns, QWidget *parent, Stretch stretch)
    : QTableView(parent), columns_(std::move(columns)), model_(new QStandardItemModel(this))
{
    setObjectName(name);
    QStringList titles;
    for (const Column &c : columns_)
        titles.append(c.title);
    model_->setHorizontalHeaderLabels(titles);
    setModel(model_);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->setVisible(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    if (stretch == Stretch::First)
        horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    else
        horizontalHeader()->setStretchLastSection(true);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &now, const QModelIndex &before) {
                if (!quiet_ && now.row() != before.row())
                    emit cursorMoved();
            });
}

void RowList::load(const QList<QSqlRecord> &rows)
{
    const QScopedValueRollback quiet(quiet_, true);
    rows_ = rows;
    model_->removeRows(0, model_->rowCount());
    for (const QSqlRecord &r : rows_) {
        QList<QStandardItem *> items;
        for (const Column &c : columns_) {
            auto *item = new QStandardItem(c.text(r));
            item->setEditable(false);
            items.append(item);
        }
        model_->appendRow(items);
    }
    if (!rows_.isEmpty()) {
        setCurrentIndex(model_->index(0, 0));
        selectRow(0);
    }
}

void RowList::load(const QList<QSqlRecord> &rows, const QString &column, int value)
{
    load(rows);
    locate(column, value);
}

void RowList::clear()
{
    const QScopedValueRollback quiet(quiet_, true);
    rows_.clear();
    model_->removeRows(0, model_->rowCount());
}

int RowList::currentRow() const
{
    if (rows_.isEmpty())
        return -1;
    const int r = currentIndex().row();
    return r >= 0 && r < rows_.size() ? r : 0;
}

const QSqlRecord *RowList::current() const
{
    const int r = currentRow();
    return r < 0 ? nullptr : &rows_[r];
}

void RowList::setCurrentRow(int row)
{
    if (row < 0 || row >= rows_.size())
        return;
    const QScopedValueRollback quiet(quiet_, true);
    const QModelIndex i = model_->index(row, 0);
    setCurrentIndex(i);
    selectRow(row);
    scrollTo(i);
}

bool RowList::locate(const QString &column, int value)
{
    for (int i = 0; i < rows_.size(); ++i)
        if (!rows_[i].isNull(column) && int_of(rows_[i], column) == value) {
            setCurrentRow(i);
            return true;
        }
    return false;
}

QString RowList::cell(int row, int column) const
{
    return model_->data(model_->index(row, column)).toString();
}

void RowList::keyboardSearch(const QString &text)
{
    if (typing_searches_)
        QTableView::keyboardSearch(text);
}

bool RowList::viewportEvent(QEvent *e)
{
    const bool handled = QTableView::viewportEvent(e);
    if (e->type() == QEvent::MouseButtonRelease)
        emit mouseReleased(static_cast<QMouseEvent *>(e)->button());
    return handled;
}

} // namespace zire::ui
