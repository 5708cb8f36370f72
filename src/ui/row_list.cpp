// Loading, cursor moves and drawn texts of the windows' lists.
#include "row_list.h"

#include <QHeaderView>
#include <QLayout>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QScopedValueRollback>
#include <QStandardItemModel>

#include <cmath>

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

QString figure_text(const QSqlRecord &row, const QString &column)
{
    if (row.isNull(column))
        return {};
    const QVariant v = row.value(column);
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    if (!ok)
        return v.toString().trimmed();
    // Numeric columns hold three decimals at most; beyond six is the double's noise.
    QString t = QString::number(d, 'f', 6);
    while (t.endsWith(QLatin1Char('0')))
        t.chop(1);
    if (t.endsWith(QLatin1Char('.')))
        t.chop(1);
    return t == QStringLiteral("-0") ? QStringLiteral("0") : t;
}

QString degrees_from_tenths(const QSqlRecord &row, const QString &column)
{
    if (row.isNull(column))
        return {};
    bool ok = false;
    const double tenths = row.value(column).toString().trimmed().toDouble(&ok);
    if (!ok)
        return row.value(column).toString().trimmed();
    // Whole tenths first: 125.5 tenths is 12.6 degrees, not the 12.5 that the
    // binary 12.55 would round to.
    const QString t = QString::number(std::round(tenths) / 10.0, 'f', 1);
    return t == QStringLiteral("-0.0") ? QStringLiteral("0.0") : t;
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
    // Sized here, not by the header's own modes: a stretched section shrinks
    // below its text ("Дизе… топл…") when the view is narrow.
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setStretchLastSection(false);
    stretch_column_ = stretch == Stretch::First ? 0 : int(columns_.size()) - 1;
    setWordWrap(false);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &now, const QModelIndex &before) {
                if (!quiet_ && now.row() != before.row())
                    emit cursorMoved();
            });
    measureColumns(); // an empty list is as wide as its headers
    fitColumns();
}

void RowList::load(const QList<QSqlRecord> &rows)
{
    const QScopedValueRollback quiet(quiet_, true);
    rows_.clear();
    rows_.reserve(rows.size());
    model_->removeRows(0, model_->rowCount());
    append(rows);
}

void RowList::append(const QList<QSqlRecord> &rows)
{
    const QScopedValueRollback quiet(quiet_, true);
    const bool was_empty = rows_.isEmpty();
    for (const QSqlRecord &r : rows) {
        rows_.append(r);
        QList<QStandardItem *> items;
        for (const Column &c : columns_) {
            auto *item = new QStandardItem(c.text(r));
            item->setEditable(false);
            items.append(item);
        }
        model_->appendRow(items);
    }
    if (was_empty && !rows_.isEmpty()) {
        setCurrentIndex(model_->index(0, 0));
        selectRow(0);
    }
    measureColumns();
    fitColumns();
    // A window too narrow for what it lists grows, up to its screen.
    QWidget *w = window();
    if (w && w != this && w->isVisible()) {
        if (w->layout())
            w->layout()->activate();
        QSize want = w->sizeHint().expandedTo(w->size());
        if (const QScreen *screen = w->screen())
            want = want.boundedTo(screen->availableGeometry().size()).expandedTo(w->size());
        if (want != w->size())
            w->resize(want);
    }
}

int RowList::neededWidth(int column) const
{
    return qMax(sizeHintForColumn(column), horizontalHeader()->sectionSizeHint(column));
}

void RowList::measureColumns()
{
    needed_.clear();
    for (int c = 0; c < model_->columnCount(); ++c)
        needed_ << neededWidth(c);
    updateGeometry();
}

void RowList::fitColumns()
{
    QHeaderView *header = horizontalHeader();
    int total = 0;
    for (int w : std::as_const(needed_))
        total += w;
    for (int c = 0; c < needed_.size(); ++c) {
        int width = needed_[c];
        if (c == stretch_column_)
            width += qMax(0, viewport()->width() - total);
        header->resizeSection(c, width);
    }
}

void RowList::resizeEvent(QResizeEvent *e)
{
    QTableView::resizeEvent(e);
    fitColumns();
}

QSize RowList::sizeHint() const
{
    QSize hint = QTableView::sizeHint();
    int width = 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
    for (int w : needed_)
        width += w;
    hint.setWidth(qMax(hint.width(), width));
    return hint;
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
    measureColumns();
    fitColumns();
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
    // Into view row-wise only: the columns the operator scrolled to stay in
    // sight (the corrected mass after "Сохранить" in the correction window).
    const int across = horizontalScrollBar()->value();
    scrollTo(i);
    horizontalScrollBar()->setValue(across);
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
