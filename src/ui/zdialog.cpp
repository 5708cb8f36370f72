// Common show/close handling of Zire windows.
#include "zdialog.h"

#include "messages.h"

#include <QCloseEvent>
#include <QKeyEvent>

namespace zire::ui {

ZDialog::ZDialog(const QString &name, QWidget *parent) : QDialog(parent)
{
    setObjectName(name);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);
    setModal(true);
}

int ZDialog::showModal() { return exec_modal(*this); }

void ZDialog::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (!e->spontaneous())
        prepareToShow();
}

void ZDialog::done(int r)
{
    if (!isVisible()) {
        QDialog::done(r);
        return;
    }
    if (!mayClose())
        return;
    afterClose();
    QDialog::done(r);
}

void ZDialog::closeEvent(QCloseEvent *e)
{
    // The frame's close button goes through the same checks as any closing:
    // QDialog rejects through done(), which runs mayClose and afterClose
    // once (and keeps the window open, ignoring the event, when refused).
    QDialog::closeEvent(e);
}

void ZDialog::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        if (escCloses_)
            done(QDialog::Rejected);
        e->accept();
        return;
    }
    // Enter never triggers a default button: windows move focus on Enter.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

} // namespace zire::ui
