// Saving the act and the report as files: the save dialog asks about the
// file really written, and a file cut short never replaces the old one.
#include "page_painter.h"
#include "reports_fixture.h"
#include "task_report_workbook.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>

using namespace zire;
using namespace zire::reports;
using namespace zire::test;

namespace {

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QStringList files_in(const QTemporaryDir &dir)
{
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

// "Акт" typed over an "Акт.pdf" of last month: the dialog's own question
// names "Акт.pdf", and "No" keeps it. A name with a dot of its own gets the
// suffix after the dialog, and our question when that file exists.
TEST(SaveDialog, TheQuestionAboutAnExistingFileCoversTheNameReallyWritten)
{
    QTemporaryDir dir;
    const QByteArray old = "%PDF-1.4 last month's act";
    for (const char *name : {"Акт.pdf", "Акт 01.03.pdf"}) {
        QFile f(dir.filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(old);
    }
    const Document doc = numbered_pages(1);
    struct Case {
        const char *what;
        QString typed;
        bool replace;             // the answer to whichever question comes
        QString dialog_question;  // the file Qt's dialog asks about, if it asks
        QString our_question;     // ours, if we ask
        QString written;          // the file that changes, if any
    };
    const QString act = dir.filePath("Акт.pdf"), dated = dir.filePath("Акт 01.03.pdf");
    const Case cases[] = {
        {"a name without the suffix, kept", dir.filePath("Акт"), false, "Акт.pdf", "", ""},
        {"a name without the suffix, replaced", dir.filePath("Акт"), true, "Акт.pdf", "", act},
        {"a name with a dot of its own, kept", dir.filePath("Акт 01.03"), false, "", dated, ""},
        {"a name with a dot of its own, replaced", dir.filePath("Акт 01.03"), true, "", dated, dated},
        {"a new name", dir.filePath("Новый"), true, "", "", dir.filePath("Новый.pdf")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString &path : {act, dated}) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(old);
        }
        ui::Capture capture;
        QStringList dialog_questions;
        save_as(capture, c.typed, &dialog_questions, c.replace);
        if (!c.our_question.isEmpty())
            capture.answer(c.replace);
        save_pdf_asking(doc);
        EXPECT_EQ(capture.shown, QStringList{"SaveFileDialog"});
        ASSERT_EQ(dialog_questions.size(), c.dialog_question.isEmpty() ? 0 : 1);
        if (!c.dialog_question.isEmpty()) {
            EXPECT_TRUE(dialog_questions[0].contains(c.dialog_question)) << dialog_questions[0].toStdString();
        }
        EXPECT_EQ(capture.questions, c.our_question.isEmpty()
                                         ? QStringList{}
                                         : QStringList{"Файл " + c.our_question + " уже существует. Заменить его?"});
        EXPECT_TRUE(capture.messages.isEmpty());
        for (const QString &path : {act, dated}) {
            if (path == c.written) {
                EXPECT_TRUE(pdf_text(path).contains("Лист 1")) << path.toStdString();
            } else {
                EXPECT_EQ(contents(path), old) << path.toStdString();
            }
        }
        if (c.written == dir.filePath("Новый.pdf")) {
            EXPECT_TRUE(pdf_text(c.written).contains("Лист 1"));
        }
        EXPECT_FALSE(QFile::exists(c.typed)) << "nothing without the suffix";
    }
}

// A disk that fills up while the act or the workbook is written: the file of
// last month stays whole, nothing is left beside it, and the save says so.
TEST(SavedFiles, AFileCutShortNeverReplacesTheOldOne)
{
    QTemporaryDir dir;
    const QByteArray old = "last month's file, whole";
    const Document doc = numbered_pages(3);
    TaskReport report{QDate(2026, 3, 1), QDate(2026, 3, 2), {}};
    struct Case {
        const char *name;
        std::function<bool(const QString &)> save;
    };
    const Case cases[] = {
        {"Акт.pdf", [&](const QString &path) { return save_pdf(doc, path); }},
        {"Отчет.xlsx", [&](const QString &path) { return save_task_report_workbook(report, path); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromUtf8(c.name));
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(old);
        }
        // Files may grow to 1 KiB: a write past it fails as on a full disk.
        const auto previous_signal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit small = saved;
        small.rlim_cur = 1024;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        const bool saved_whole = c.save(path);
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous_signal);

        EXPECT_FALSE(saved_whole);
        EXPECT_EQ(contents(path), old);
        // Given room, the same save replaces it.
        EXPECT_TRUE(c.save(path));
        EXPECT_GT(QFile(path).size(), 1024);
        QFile::remove(path);
        EXPECT_EQ(files_in(dir), QStringList{}) << "nothing left beside the file";
    }
}
