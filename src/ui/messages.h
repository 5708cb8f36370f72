// Every message box, Yes/No question and modal show of the program goes
// through here, so tests can read the texts, answer and script windows.
#pragma once
#include <QDialog>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace zire::ui {

inline const QString question_caption = QStringLiteral(" Внимание! ");
inline const QString application_title = QStringLiteral("Программа работы с электронным метрштоком");

// A plain message box with the application title.
void show_message(const QString &text);
// A Yes/No question, by default with the caption " Внимание! "; true for Yes.
bool ask_yes_no(const QString &text, const QString &caption = question_caption);
// Shows a window modally and returns its result.
int exec_modal(QDialog &dialog);
// Shows an exception that escaped a handler.
void show_error(const QString &text);

// Test seam. While a capture is alive no real box opens and no window
// blocks: messages are recorded, questions take queued answers, and modal
// windows run a queued script (or are refused and recorded).
class Capture {
public:
    using Script = std::function<void(QDialog &)>;
    Capture();
    ~Capture();
    static Capture *current();

    QStringList messages;          // texts of message boxes, in order
    QStringList questions;         // texts of questions asked, in order
    QStringList unexpected;        // questions without an answer, unscripted windows

    void answer(bool yes) { answers_.append(yes); }
    // Script for the next modal show of a window with this objectName; the
    // script drives the window and closes it (accept, reject or a button).
    void script(const QString &window, Script s) { scripts_.append({window, std::move(s)}); }
    // Windows shown modally, by objectName, in order.
    QStringList shown;

    bool takeAnswer(bool &yes);
    bool takeScript(const QString &window, Script &s);
    int pendingAnswers() const { return int(answers_.size()); }
    int pendingScripts() const { return int(scripts_.size()); }

private:
    QList<bool> answers_;
    QList<QPair<QString, Script>> scripts_;
    Capture *previous_;
};

// The boxes the functions above show, built but not shown.
std::unique_ptr<QMessageBox> make_message_box(QMessageBox::Icon icon, const QString &text);
std::unique_ptr<QMessageBox> make_question_box(const QString &text, const QString &caption = question_caption);

} // namespace zire::ui
