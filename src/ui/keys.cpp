// Event filters for digit fields, lists and focus keys; refusing an entry.
#include "keys.h"

#include "messages.h"
#include "widgets.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace zire::ui {

namespace {

// Passes only KeyPress events to f_, whose true eats the key; every other event goes on. The
// filter is a child of the watched widget, so it is deleted with that widget.
class KeyFilter : public QObject {
public:
    KeyFilter(QObject *parent, std::function<bool(QKeyEvent *)> f) : QObject(parent), f_(std::move(f)) {}
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress)
            return f_(static_cast<QKeyEvent *>(e));
        return false;
    }
private:
    std::function<bool(QKeyEvent *)> f_;
};

// Keys that digit fields let through besides Backspace: cursor movement, deletion, focus moves and
// dialog keys.
bool is_editing_key(int key)
{
    switch (key) {
    case Qt::Key_Left: case Qt::Key_Right: case Qt::Key_Home: case Qt::Key_End:
    case Qt::Key_Delete: case Qt::Key_Tab: case Qt::Key_Backtab:
    case Qt::Key_Return: case Qt::Key_Enter: case Qt::Key_Escape:
    case Qt::Key_Up: case Qt::Key_Down:
        return true;
    default:
        return false;
    }
}

} // namespace

// The validator is a child of the field, so it is deleted with the field.
void accept_only(QLineEdit *edit, const QString &pattern)
{
    // A text that does not match is refused whole: stripping the foreign
    // characters of "1 234,5" would leave a different number.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), edit));
}

void digits_only(QLineEdit *edit)
{
    accept_only(edit, QStringLiteral("[0-9]*"));
    edit->installEventFilter(new KeyFilter(edit, [](QKeyEvent *e) {
        // Any key with empty text that is not listed, such as a function key or a modifier key
        // alone, is eaten too.
        if (e->key() == Qt::Key_Backspace || is_editing_key(e->key()))
            return false;
        const QString t = e->text();
        if (t.size() == 1 && t[0] >= QLatin1Char('0') && t[0] <= QLatin1Char('9'))
            return false;
        return true; // anything else is dropped
    }));
}

void on_every_key(QWidget *widget, std::function<bool(QKeyEvent *)> handler)
{
    widget->installEventFilter(new KeyFilter(widget, std::move(handler)));
}

bool passes_through_list(int key)
{
    return key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Escape;
}

void refuse(const QString &message, QWidget *field)
{
    show_message(message);
    field->setFocus();
}

void mask_with_stars(QLineEdit *edit)
{
    // The star is used only when the field's echo mode hides its text.
    edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42")); // '*'
}

void swallow_typing(QComboBox *combo)
{
    combo->setEditable(false);
    combo->installEventFilter(new KeyFilter(combo, [](QKeyEvent *e) {
        // Only keys whose text begins with a printable character are eaten; arrows, Enter, Tab and
        // Esc have no such text and pass through.
        return !e->text().isEmpty() && e->text()[0].isPrint();
    }));
}

void on_keys(QWidget *widget, std::function<bool(int key)> handler)
{
    widget->installEventFilter(new KeyFilter(widget, [handler](QKeyEvent *e) {
        switch (e->key()) {
        case Qt::Key_Return: case Qt::Key_Enter: case Qt::Key_Up: case Qt::Key_Down:
            // Folding Enter into Return means the handler compares against a single value.
            return handler(e->key() == Qt::Key_Enter ? int(Qt::Key_Return) : e->key());
        default:
            return false;
        }
    }));
}

// sendEvent delivers the events synchronously, so event filters such as KeyFilter see the press
// before this returns.
void press_key(QWidget *widget, int key, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &release);
}

} // namespace zire::ui
