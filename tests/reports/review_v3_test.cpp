// Review points on writing the preview's pages: a file whose writing fails
// after it was opened (a full disk, a share that went away), and printing
// again from the same preview after a print that failed.
#include "page_painter.h"
#include "page_preview.h"
#include "reports_fixture.h"

#include <QAction>
#include <QFile>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>

using namespace zire;
using namespace zire::reports;
using namespace zire::test;

// /dev/full opens for writing and refuses every byte, as a full disk does.
TEST(PagePreview, APdfThatCouldNotBeWrittenToTheEndIsNotTakenForSaved)
{
    if (!QFile::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full here";
    const Document doc = numbered_pages(3);
    EXPECT_FALSE(save_pdf(doc, "/dev/full")) << "a PDF whose bytes were all refused was reported as saved";

    ui::Capture capture;
    capture.script("TF_aktpriem", [&](QDialog &d) {
        capture.script("PrintDialog", [&](QDialog &dialog) {
            static_cast<QPrintDialog &>(dialog).printer()->setOutputFileName("/dev/full");
            dialog.done(QDialog::Accepted);
        });
        static_cast<PreviewWindow &>(d).printAction->trigger();
    });
    show_preview(doc, "TF_aktpriem");
    EXPECT_EQ(capture.messages, QStringList{"Не удалось записать файл /dev/full"});
}

// The preview keeps its printer: a print that failed must not spoil the next one.
TEST(PagePreview, PrintsAgainAfterAFailedPrint)
{
    const Document doc = numbered_pages(2);
    QTemporaryDir dir;
    const QString nowhere = dir.filePath("no/such/folder.pdf"), good = dir.filePath("good.pdf");
    ui::Capture capture;
    capture.script("TF_aktpriem", [&](QDialog &d) {
        auto &w = static_cast<PreviewWindow &>(d);
        capture.script("PrintDialog", [&](QDialog &dialog) {
            static_cast<QPrintDialog &>(dialog).printer()->setOutputFileName(nowhere);
            dialog.done(QDialog::Accepted);
        });
        w.printAction->trigger();
        capture.script("PrintDialog", [&](QDialog &dialog) {
            static_cast<QPrintDialog &>(dialog).printer()->setOutputFileName(good);
            dialog.done(QDialog::Accepted);
        });
        w.printAction->trigger();
    });
    show_preview(doc, "TF_aktpriem");
    EXPECT_EQ(capture.messages, QStringList{"Не удалось записать файл " + nowhere});
    EXPECT_EQ(test::pdf_text(good).split('\f', Qt::SkipEmptyParts).size(), 2);
}
