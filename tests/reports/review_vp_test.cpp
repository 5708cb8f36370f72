// Review points on the preview and the report's fill on a connection of its
// own: a stop signal during the fill, page images at the highest zoom, a PDF
// that cannot be written over.
#include "page_painter.h"
#include "page_preview.h"
#include "reports_fixture.h"
#include "task_report_store.h"
#include "task_report_window.h"

#include <QPushButton>
#include <QAction>
#include <QCoreApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <unistd.h>

using namespace zire;
using namespace zire::reports;
using namespace zire::test;

namespace {

// Resident memory of this process, MiB.
double resident_mib()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * sysconf(_SC_PAGESIZE) / (1024.0 * 1024.0) : 0;
}

} // namespace

// A stop signal (SIGTERM, a logout) ends every event loop with exit(0). When
// it comes while REPTTN is being filled, nobody is left to read the report:
// it should not be laid out and shown.
TEST(TaskReportWindow, AStopSignalDuringTheFillShowsNoReport)
{
    DbHome home;
    seed_reference_data();
    add_task({.number = 7, .cars = 1});
    add_car({.task = 7});
    prepare_task_report(Source::Current, QDate::currentDate().addDays(-1), QDate::currentDate()); // REPTTN with rows

    // Another PC holds REPTTN for a second, so the fill is still running when the signal comes.
    OtherPc other(home.gdb, {"delete from REPTTN"}, 1000);

    ui::Capture capture;
    TaskReportWindow *w = task_report_window();
    QElapsedTimer since_stop;
    qint64 ended_after_ms = -1;
    capture.script("TF_repTTN", [&](QDialog &) {
        capture.script("TF_prrepTTN", [&](QDialog &) {});
        QTimer::singleShot(200, [&] {
            since_stop.start();
            QCoreApplication::exit(0); // what the stop signal's handler does
        });
        w->printButton->click();
        ended_after_ms = since_stop.elapsed();
    });
    w->showModal();
    other.join();
    // exit() leaves every later nested loop of this thread returning at once
    // until the application's own loop has run: let it run and end again.
    QTimer::singleShot(0, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();

    EXPECT_EQ(capture.shown, QStringList{"TF_repTTN"}) << "the report was still laid out and shown "
                                                       << ended_after_ms << " ms after the stop";
}

// One page at the highest zoom is tens of MB: paging through ten of them
// must leave the images kept within the preview's 96 MB, the page in view
// aside, and the process about as large.
TEST(PagePreview, KeepsItsPageImagesWithinBoundsAtTheHighestZoom)
{
    const Document doc = numbered_pages(12);
    ui::Capture capture;
    double grown = 0;
    qint64 kept = 0;
    capture.script("TF_prrepTTN", [&](QDialog &d) {
        auto &w = static_cast<PreviewWindow &>(d);
        w.pages->viewport()->grab();
        const double before = resident_mib();
        w.pages->setZoom(20); // beyond the highest, which it is held to
        for (int page = 0; page < 10; ++page) {
            w.pages->showPage(page);
            w.pages->viewport()->grab();
            kept = std::max(kept, w.pages->keptBytes());
        }
        grown = resident_mib() - before;
    });
    show_preview(doc, "TF_prrepTTN");
    EXPECT_LE(kept, 96 * 1024 * 1024 + 40 * 1024 * 1024) << "page images kept: " << kept << " bytes";
#if !defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer holds freed memory back in its quarantine: the size of
    // the process tells only without it.
    EXPECT_LT(grown, 180) << "the preview holds " << grown << " MiB more after paging through 10 pages at the highest zoom";
#else
    (void)grown;
#endif
}

// "Сохранить в PDF" over an older file that cannot be opened for writing.
TEST(PagePreview, SavingOverAFileThatCannotBeWrittenSaysSo)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("old.pdf");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("%PDF-1.4 last month's report");
    }
    // Read-only even for root: the file stays as it was whatever the writer does.
    if (QProcess::execute("chattr", {"+i", path}) != 0)
        GTEST_SKIP() << "chattr +i is not available here";
    const Document doc = numbered_pages(2);
    ui::Capture capture;
    capture.script("TF_aktpriem", [&](QDialog &d) {
        save_as(capture, path); // "replace" to the dialog's question
        static_cast<PreviewWindow &>(d).savePdfAction->trigger();
    });
    show_preview(doc, "TF_aktpriem");
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    const QByteArray kept = old.readAll();
    QProcess::execute("chattr", {"-i", path});
    EXPECT_EQ(kept, "%PDF-1.4 last month's report"); // nothing was written
    EXPECT_EQ(capture.messages, QStringList{"Не удалось записать файл " + path});
}
