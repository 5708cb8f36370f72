// Row lists, drawn columns and counts used by the consoles and dipsticks windows.
#include "ustmsh_lists.h"

#include "process_values.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QStandardItemModel>

namespace zire::ustmsh {

RowGrid::RowGrid(const QString &name, QList<Column> columns, QWidget *parent)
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
    horizontalHeader()->setStretchLastSection(true);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &now, const QModelIndex &before) {
                if (now.row() != before.row())
                    emit cursorMoved();
            });
}

void RowGrid::open(const Rows &rows)
{
    {
        const QSignalBlocker block(selectionModel());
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
}

void RowGrid::closeList()
{
    const QSignalBlocker block(selectionModel());
    rows_.clear();
    model_->removeRows(0, model_->rowCount());
}

int RowGrid::cursor() const
{
    if (rows_.isEmpty())
        return -1;
    const int r = currentIndex().row();
    return r >= 0 && r < rows_.size() ? r : 0;
}

const QSqlRecord *RowGrid::current() const
{
    const int r = cursor();
    return r < 0 ? nullptr : &rows_[r];
}

void RowGrid::setCursor(int row)
{
    if (row < 0 || row >= rows_.size())
        return;
    const QSignalBlocker block(selectionModel());
    setCurrentIndex(model_->index(row, 0));
    selectRow(row);
}

bool RowGrid::locate(const QString &column, int value)
{
    for (int i = 0; i < rows_.size(); ++i)
        if (!is_null(rows_[i], column) && int_of(rows_[i], column) == value) {
            setCursor(i);
            return true;
        }
    return false;
}

QString RowGrid::cellText(int row, int column) const
{
    return model_->data(model_->index(row, column)).toString();
}

bool RowGrid::viewportEvent(QEvent *e)
{
    const bool handled = QTableView::viewportEvent(e);
    if (e->type() == QEvent::MouseButtonRelease)
        emit mouseReleased(static_cast<QMouseEvent *>(e)->button());
    return handled;
}

bool is_null(const QSqlRecord &row, const QString &column)
{
    return row.isNull(column);
}

int int_of(const QSqlRecord &row, const QString &column, int null_value)
{
    if (row.isNull(column))
        return null_value;
    const QVariant v = row.value(column);
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    return ok ? int(qRound64(d)) : v.toInt();
}

QString shown(const QSqlRecord &row, const QString &column)
{
    if (row.isNull(column))
        return {};
    const QVariant v = row.value(column);
    switch (v.typeId()) {
    case QMetaType::Double: case QMetaType::Float:
        return QString::number(int_of(row, column));
    default:
        return v.toString().trimmed();
    }
}

QString current_mark(const QSqlRecord &row, const QString &column)
{
    return !row.isNull(column) && int_of(row, column) == 1 ? QStringLiteral("!") : QString();
}

QString version_words(const QSqlRecord &row, const QString &with_meter)
{
    if (row.isNull(QStringLiteral("VERSPO")))
        return {};
    switch (int_of(row, QStringLiteral("VERSPO"))) {
    case 0: return with_meter;
    case 1: return QStringLiteral("без плотномера");
    default: return {};
    }
}

void refresh_console_count()
{
    live_console_count = Database::td()
        .scalar(QStringLiteral("select count(*) as F from ADDRPULT where DEL=0")).toInt();
}

void refresh_dipstick_count()
{
    live_dipstick_count = Database::td()
        .scalar(QStringLiteral("select count(*) as F from MSHTOK where DEL=0")).toInt();
}

namespace {
class EveryKey : public QObject {
public:
    EveryKey(QObject *parent, std::function<bool(QKeyEvent *)> f) : QObject(parent), f_(std::move(f)) {}
    bool eventFilter(QObject *, QEvent *e) override
    {
        return e->type() == QEvent::KeyPress && f_(static_cast<QKeyEvent *>(e));
    }
private:
    std::function<bool(QKeyEvent *)> f_;
};
} // namespace

void on_every_key(QWidget *widget, std::function<bool(QKeyEvent *)> handler)
{
    widget->installEventFilter(new EveryKey(widget, std::move(handler)));
}

bool passes_through_list(int key)
{
    return key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Escape;
}

} // namespace zire::ustmsh
