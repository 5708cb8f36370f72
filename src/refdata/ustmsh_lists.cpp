// Row lists, drawn columns and counts used by the consoles and dipsticks windows.
#include "ustmsh_lists.h"

#include "messages.h"
#include "oplog.h"
#include "state.h"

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

void RowGrid::open(const Rows &rows, const QString &column, int value)
{
    open(rows);
    locate(column, value);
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

bool refuse_entry(bool refused, const QString &text, QWidget *field)
{
    if (refused) {
        ui::show_message(text);
        field->setFocus();
    }
    return refused;
}

QList<RowGrid::Column> dipstick_columns(const QString &number_title, const QString &with_meter)
{
    return {{number_title, [](const QSqlRecord &r) { return shown(r, "N_MS"); }},
            {QStringLiteral("Частота канала"), [](const QSqlRecord &r) { return shown(r, "N_KANAL"); }},
            {QStringLiteral("Мощность"), [](const QSqlRecord &r) { return shown(r, "POWER"); }},
            {QStringLiteral("Текущий"), [](const QSqlRecord &r) { return current_mark(r, "TEK"); }},
            {QStringLiteral("Версия ПУ"), [with_meter](const QSqlRecord &r) { return version_words(r, with_meter); }}};
}

Rows live_dipsticks(int console_key)
{
    return Database::current().select(QStringLiteral("select * from MSHTOK where KODP= ") + QString::number(console_key)
                                 + QStringLiteral(" and DEL=0"));
}

std::optional<QSqlRecord> first_live_dipstick(const QString &condition)
{
    const Rows rows = Database::current().select(QStringLiteral("select * from MSHTOK  where ") + condition
                                            + QStringLiteral(" and DEL=0"));
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first();
}

void fill_empty_dipstick_values()
{
    Database &db = Database::current();
    db.exec(QStringLiteral("update MSHTOK  set POWER=0  where  POWER is null"));
    db.exec(QStringLiteral("update MSHTOK  set N_KANAL=1  where  N_KANAL is null"));
}

Marking mark_current_dipstick(const QSqlRecord &dipstick, int console_key)
{
    if (int_of(dipstick, "TEK") == 1)
        return Marking::AlreadyCurrent;
    if (int_of(dipstick, "N_MS") == 0) {
        ui::show_message(QStringLiteral("Введите № метроштока"));
        return Marking::NoNumber;
    }
    Database &db = Database::current();
    db.exec(QStringLiteral("update MSHTOK  set TEK=0 where KODP=") + QString::number(console_key));
    db.exec(QStringLiteral("update MSHTOK  set TEK=1  where KODMS=") + QString::number(int_of(dipstick, "KODMS")));
    return Marking::Marked;
}

void log_settings(const QString &heading, std::optional<int> console_address, int dipstick_number,
                  int console_version)
{
    write_log(heading);
    if (console_address)
        write_log(QStringLiteral("Адрес ПУ- ") + QString::number(*console_address) + QStringLiteral(".\n"));
    write_log(QStringLiteral("Номер метршт.- ") + QString::number(dipstick_number) + QStringLiteral(".\n"));
    write_log(QStringLiteral("Версия ПУ- ") + QString::number(console_version) + QStringLiteral(".\n"));
}

void refresh_console_count()
{
    state.live_consoles = Database::current()
        .scalar(QStringLiteral("select count(*) as F from ADDRPULT where DEL=0")).toInt();
}

void refresh_dipstick_count()
{
    state.live_dipsticks = Database::current()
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
