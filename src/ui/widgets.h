// Making controls under their given names, and refusing an entry.
#pragma once
#include <QPushButton>
#include <QString>
#include <type_traits>
#include <utility>

class QLineEdit;

namespace zire::ui {

// Creates a control with the name its handlers and tests know it by. Buttons
// never act on Enter: the windows move the focus on Enter instead.
template <class W, class... Args>
W *named(const char *name, Args &&...args)
{
    W *w = new W(std::forward<Args>(args)...);
    w->setObjectName(QLatin1String(name));
    if constexpr (std::is_base_of_v<QPushButton, W>)
        w->setAutoDefault(false);
    return w;
}

// A password field that shows "*" for every character, whatever the style's own mark.
void mask_with_stars(QLineEdit *edit);

// Shows why an entry is refused and puts the cursor into the field to correct.
void refuse(const QString &message, QWidget *field);

} // namespace zire::ui
