// Loading and cursor moves of the reference lists.
#include "reflist.h"

#include "refdata_store.h"

#include <QHeaderView>

namespace zire::refdata {

namespace {
constexpr int key_role = Qt::UserRole + 1;
}

RefList::RefList(const QString &name, const QString &key_field, QList<Column> columns, QWidget *parent)
    : QTableView(parent), key_field_(key_field), columns_(std::move(columns))
{
    setObjectName(name);
    setModel(&model_);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->hide();
    clear();
}

void RefList::clear()
{
    model_.clear();
    QStringList headers;
    for (const Column &c : columns_)
        headers << c.header;
    model_.setHorizontalHeaderLabels(headers);
    // The name (first column) takes the spare width; codes stay narrow.
    horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c < columns_.size(); ++c)
        horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
}

void RefList::load(const Rows &rows)
{
    clear();
    for (const QSqlRecord &r : rows) {
        QList<QStandardItem *> items;
        for (const Column &c : columns_)
            items << new QStandardItem(padded_text(r, c.field));
        items.first()->setData(r.value(key_field_).toInt(), key_role);
        model_.appendRow(items);
    }
    goFirst();
}

int RefList::rowCount() const { return model_.rowCount(); }

int RefList::currentRow() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() : -1;
}

std::optional<int> RefList::currentKey() const
{
    const int row = currentRow();
    if (row < 0)
        return std::nullopt;
    return model_.item(row, 0)->data(key_role).toInt();
}

bool RefList::locate(int key)
{
    for (int row = 0; row < model_.rowCount(); ++row)
        if (model_.item(row, 0)->data(key_role).toInt() == key) {
            goRow(row);
            return true;
        }
    return false;
}

void RefList::goFirst() { goRow(0); }
void RefList::goLast() { goRow(model_.rowCount() - 1); }

void RefList::goRow(int row)
{
    if (row < 0 || row >= model_.rowCount())
        return;
    const QModelIndex i = model_.index(row, 0);
    setCurrentIndex(i);
    selectionModel()->select(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(i);
}

QString RefList::cell(int row, int column) const
{
    const QStandardItem *item = model_.item(row, column);
    return item ? item->text() : QString();
}

} // namespace zire::refdata
