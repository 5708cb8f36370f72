// Text put into a field the ways a person does besides typing: Ctrl+V or the
// context menu's "Paste" (both QLineEdit::paste), and dropped with the mouse.
#pragma once
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>

namespace zire::test {

inline void paste_text(QLineEdit *edit, const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
    edit->paste();
}

inline void drop_text(QLineEdit *edit, const QString &text)
{
    QMimeData data;
    data.setText(text);
    // Dropped behind what the field holds; a drop goes to the widget that
    // accepted the drag's entry.
    const QPoint at(edit->width() - 2, edit->height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit, &drop);
}

} // namespace zire::test
