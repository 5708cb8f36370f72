// Helpers shared by the consoles and dipsticks windows: row lists and keys.
#pragma once
#include "database.h"

#include <QTableView>
#include <functional>
#include <optional>
#include <utility>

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
    // Fills the list with the cursor on the first row whose column equals value.
    void open(const Rows &rows, const QString &column, int value);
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
    // Typing never moves the cursor: the lists are not searched by their text.
    void keyboardSearch(const QString &) override {}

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

// The line carries the console address and the dipstick number as 16-bit values.
constexpr qint64 line_number_max = 65535;

// Creates a control with the name its handlers and tests know it by.
template <class W, class... Args>
W *named(const char *name, Args &&...args)
{
    W *w = new W(std::forward<Args>(args)...);
    w->setObjectName(QLatin1String(name));
    return w;
}

// When `refused`, shows `text` and puts the focus on `field`; returns `refused`.
bool refuse_entry(bool refused, const QString &text, QWidget *field);

// Columns of a dipsticks list; the windows differ in the number's title and in
// the first letter of "с плотномером".
QList<RowGrid::Column> dipstick_columns(const QString &number_title, const QString &with_meter);
// Live dipsticks of a console.
Rows live_dipsticks(int console_key);

// Dipstick rows that the close checks refuse.
inline const QString no_number = QStringLiteral("N_MS is null");
inline const QString power_out_of_range = QStringLiteral("(POWER>3 or POWER<0)");
inline const QString channel_out_of_range = QStringLiteral("(N_KANAL>4 or N_KANAL<1)");
// The first live dipstick of any console that meets `condition`.
std::optional<QSqlRecord> first_live_dipstick(const QString &condition);
// Empty power becomes 0 and empty channel 1, in every dipstick row.
void fill_empty_dipstick_values();

enum class Marking { AlreadyCurrent, NoNumber, Marked };
// Makes a dipstick the current one of its console; one without a number is
// refused with "Введите № метроштока" and nothing changes.
Marking mark_current_dipstick(const QSqlRecord &dipstick, int console_key);

// Entry and exit lines of the settings windows: the heading, the console
// address when given, the dipstick number and the console version.
void log_settings(const QString &heading, std::optional<int> console_address, int dipstick_number,
                  int console_version);

// Number of live consoles and dipsticks, into the process-wide counts.
void refresh_console_count();
void refresh_dipstick_count();

// Installs a key handler that sees every key pressed in `widget` first;
// it returns true to eat the key.
void on_every_key(QWidget *widget, std::function<bool(QKeyEvent *)> handler);
// Tab, Backtab and Esc keep their meaning in lists that swallow everything else.
bool passes_through_list(int key);

} // namespace zire::ustmsh
