// Keyboard behaviour shared by the windows' entry fields and lists.
#pragma once
#include <QObject>
#include <QWidget>
#include <functional>

class QLineEdit;
class QComboBox;
class QKeyEvent;

namespace zire::ui {

// Digit-only field: passes Backspace and "0123456789" only, typed or
// pasted, dropped or put in by an input method.
void digits_only(QLineEdit *edit);
// Refuses any text that does not match `pattern` whole, whichever way it
// enters the field (paste, context menu, drag-and-drop): a key filter sees
// only key presses. Text the program sets is kept as it is.
void accept_only(QLineEdit *edit, const QString &pattern);
// A drop-down list that swallows typing (the choice is made with the mouse or arrows).
void swallow_typing(QComboBox *combo);
// Calls `handler` with every key pressed in `widget`, before the widget
// handles it; the handler returns true to eat the key.
void on_every_key(QWidget *widget, std::function<bool(QKeyEvent *)> handler);
// The same for Enter (both keys reported as Qt::Key_Return), Up and Down only.
void on_keys(QWidget *widget, std::function<bool(int key)> handler);
// Tab, Backtab and Esc keep their meaning in lists that swallow everything else.
bool passes_through_list(int key);
// Sends a key press to a widget as a person would (for handlers and tests).
void press_key(QWidget *widget, int key, const QString &text = {});

} // namespace zire::ui
