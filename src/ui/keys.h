// Keyboard behaviour shared by the windows' entry fields and lists.
#pragma once
#include <QObject>
#include <QWidget>
#include <functional>

class QLineEdit;
class QComboBox;

namespace zire::ui {

// Digit-only field: passes Backspace and "0123456789" only.
void digits_only(QLineEdit *edit);
// A drop-down list that swallows typing (the choice is made with the mouse or arrows).
void swallow_typing(QComboBox *combo);
// Calls `handler` with the key for Enter, Up, Down pressed in `widget`,
// before the widget handles them; the handler returns true to eat the key.
void on_keys(QWidget *widget, std::function<bool(int key)> handler);
// Sends a key press to a widget as a person would (for handlers and tests).
void press_key(QWidget *widget, int key, const QString &text = {});

} // namespace zire::ui
