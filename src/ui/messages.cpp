// Message boxes and modal shows, with the capture used by tests.
#include "messages.h"

#include <QApplication>
#include <QMessageBox>

namespace zire::ui {

static Capture *g_capture = nullptr;

Capture::Capture() : previous_(g_capture) { g_capture = this; }
Capture::~Capture() { g_capture = previous_; }
Capture *Capture::current() { return g_capture; }

bool Capture::takeAnswer(bool &yes)
{
    if (answers_.isEmpty())
        return false;
    yes = answers_.takeFirst();
    return true;
}

bool Capture::takeScript(const QString &window, Script &s)
{
    for (int i = 0; i < scripts_.size(); ++i)
        if (scripts_[i].first == window) {
            s = std::move(scripts_[i].second);
            scripts_.removeAt(i);
            return true;
        }
    return false;
}

void show_message(const QString &text)
{
    if (g_capture) {
        g_capture->messages.append(text);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, application_title, text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

void show_error(const QString &text)
{
    if (g_capture) {
        g_capture->messages.append(text);
        return;
    }
    QMessageBox box(QMessageBox::Critical, application_title, text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

bool ask_yes_no(const QString &text)
{
    if (g_capture) {
        g_capture->questions.append(text);
        bool yes = false;
        if (!g_capture->takeAnswer(yes))
            g_capture->unexpected.append(QStringLiteral("question: ") + text);
        return yes;
    }
    QMessageBox box(QMessageBox::Question, question_caption, text,
                    QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow());
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

int exec_modal(QDialog &dialog)
{
    if (!g_capture)
        return dialog.exec();
    const QString name = dialog.objectName();
    g_capture->shown.append(name);
    Capture::Script script;
    if (!g_capture->takeScript(name, script)) {
        g_capture->unexpected.append(QStringLiteral("window: ") + name);
        return QDialog::Rejected;
    }
    dialog.setResult(QDialog::Rejected);
    dialog.show(); // runs the window's prepareToShow, without a nested loop
    script(dialog);
    if (dialog.isVisible())
        dialog.reject();
    return dialog.result();
}

} // namespace zire::ui
