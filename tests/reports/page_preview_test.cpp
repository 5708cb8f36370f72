// The print preview: pages drawn when they come into view, page moves and
// zoom, printing through the printer dialog; Qt's texts in Russian.
#include "application.h"
#include "page_painter.h"
#include "page_preview.h"
#include "reports_fixture.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTranslator>

using namespace zire;
using namespace zire::reports;
using namespace zire::test;

namespace {

// The colour of the paper `mm` from the top left corner of the page on the screen.
QColor paper_at(PreviewWindow &w, int page, QPointF mm)
{
    const QImage screen = w.pages->viewport()->grab().toImage();
    const double z = w.pages->zoom();
    const int width = int(std::lround(297 * z));
    const int left = (screen.width() - width) / 2;
    const int top = 10 + page * (int(std::lround(210 * z)) + 10) - w.pages->verticalScrollBar()->value();
    return screen.pixelColor(QPoint(left + int(mm.x() * z), top + int(mm.y() * z)));
}

} // namespace

TEST(PagePreview, ShowsTheFirstPageAtOnceAndDrawsOthersOnlyWhenShown)
{
    const Document doc = numbered_pages(300);
    ui::Capture capture;
    capture.script("TF_prrepTTN", [&](QDialog &d) {
        auto &w = static_cast<PreviewWindow &>(d);
        EXPECT_EQ(w.windowTitle(), "Пробный отчет");
        EXPECT_EQ(w.pageCount->text(), " из 300 ");
        // Fitted to the width: page 1 on the screen, page 2 perhaps begun.
        EXPECT_EQ(paper_at(w, 0, {5, 5}), QColor(Qt::white)); // the margin
        EXPECT_EQ(paper_at(w, 0, {148, 105}), QColor(Qt::black)); // the block, 10 mm in
        ASSERT_FALSE(w.pages->drawnPages().isEmpty());
        EXPECT_EQ(w.pages->drawnPages().first(), 0);
        EXPECT_LE(w.pages->drawnPages().size(), 2);
        EXPECT_EQ(w.pageNumber->value(), 1);
        EXPECT_FALSE(w.firstAction->isEnabled());
        EXPECT_FALSE(w.previousAction->isEnabled());

        w.lastAction->trigger();
        EXPECT_EQ(paper_at(w, 299, {148, 105}), QColor(Qt::black));
        EXPECT_EQ(w.pages->drawnPages().last(), 299);
        EXPECT_EQ(w.pageNumber->value(), 300);
        EXPECT_FALSE(w.nextAction->isEnabled());
        EXPECT_FALSE(w.lastAction->isEnabled());
        w.pageNumber->setValue(150);
        w.previousAction->trigger();
        w.pages->viewport()->grab();
        EXPECT_EQ(w.pages->currentPage(), 148);
        EXPECT_TRUE(w.pages->drawnPages().contains(148));
        EXPECT_LE(w.pages->drawnPages().size(), 8) << w.pages->drawnPages().size();

        // Zoom leaves fitting; fitting the width comes back to the same size.
        const double fitted = w.pages->zoom();
        w.zoomInAction->trigger();
        EXPECT_NEAR(w.pages->zoom(), fitted * 1.25, 1e-9);
        EXPECT_FALSE(w.fitWidthAction->isChecked());
        EXPECT_EQ(w.pages->currentPage(), 148);
        w.fitPageAction->trigger();
        EXPECT_LT(w.pages->zoom(), fitted);
        w.fitWidthAction->trigger();
        EXPECT_DOUBLE_EQ(w.pages->zoom(), fitted);
        EXPECT_TRUE(w.fitWidthAction->isChecked());

        // Printing and saving, and nothing that could turn the landscape pages.
        QStringList actions;
        for (const QAction *a : w.tools->actions())
            if (!a->objectName().isEmpty())
                actions << a->objectName();
        EXPECT_EQ(actions, (QStringList{"Print", "FirstPage", "PreviousPage", "NextPage", "LastPage", "ZoomOut",
                                        "ZoomIn", "FitWidth", "FitPage", "SavePdf", "SaveXlsx"}));
        EXPECT_EQ(w.savePdfAction->text(), "Сохранить в PDF");
    });
    show_preview(doc, "TF_prrepTTN", {{"Сохранить в Excel", "SaveXlsx", [] {}}});
    EXPECT_EQ(capture.shown, QStringList{"TF_prrepTTN"});
    EXPECT_TRUE(capture.unexpected.isEmpty()) << capture.unexpected.join("|").toStdString();
}

TEST(PagePreview, PrintsThePagesChosenInThePrinterDialogWithTheSamePainter)
{
    const Document doc = numbered_pages(5);
    QTemporaryDir dir;
    const QString file = dir.filePath("printed.pdf");
    ui::Capture capture;
    capture.script("TF_aktpriem", [&](QDialog &d) {
        capture.script("PrintDialog", [&](QDialog &dialog) {
            QPrinter *printer = static_cast<QPrintDialog &>(dialog).printer();
            // The dialog's paper choice is overruled: the pages are A4 landscape.
            printer->setPageOrientation(QPageLayout::Portrait);
            printer->setOutputFileName(file);
            printer->setPrintRange(QPrinter::PageRange);
            printer->setFromTo(2, 3);
            dialog.done(QDialog::Accepted); // accept() would take the choices of its own fields
        });
        static_cast<PreviewWindow &>(d).printAction->trigger();
    });
    show_preview(doc, "TF_aktpriem");
    EXPECT_EQ(capture.shown, (QStringList{"TF_aktpriem", "PrintDialog"}));
    const QString text = test::pdf_text(file);
    EXPECT_EQ(text.count("Лист"), 2) << text.toStdString();
    EXPECT_TRUE(text.contains("Лист 2") && text.contains("Лист 3")) << text.toStdString();
    QProcess info;
    info.start("pdfinfo", {file});
    ASSERT_TRUE(info.waitForFinished(30000));
    const QString pages = QString::fromUtf8(info.readAll()).simplified();
    EXPECT_TRUE(pages.contains("Pages: 2 ")) << pages.toStdString();
    EXPECT_TRUE(pages.contains("Page size: 842 x 595 pts (A4)")) << pages.toStdString();
}

TEST(QtTranslation, TheFileDialogSpeaksRussianWhenTheTranslationIsThere)
{
    QTemporaryDir empty;
    EXPECT_EQ(install_qt_translation(empty.path()), nullptr); // the program goes on in English
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_ru.qm"))
        GTEST_SKIP() << "qt6-translations-l10n is not installed";
    QTranslator *russian = install_qt_translation();
    ASSERT_NE(russian, nullptr);
    {
        QFileDialog dialog(nullptr, "Сохранить в PDF", QString(), "PDF (*.pdf)");
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        EXPECT_EQ(dialog.findChild<QLabel *>("fileNameLabel")->text(), "&Имя файла:");
        EXPECT_EQ(dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Save)->text(), "&Сохранить");
    }
    QCoreApplication::removeTranslator(russian);
    delete russian;
}

namespace {

// The sheet numbers of a PDF in the order of its pages.
QStringList sheets_of(const QString &file)
{
    QStringList sheets;
    for (const QString &page : test::pdf_text(file).split('\f', Qt::SkipEmptyParts))
        sheets << page.simplified();
    return sheets;
}

} // namespace

// Qt leaves the page order, and the copies a printer cannot make itself (a
// PDF file), to the program; the choices stay for the next "Печать".
TEST(PagePreview, PrintsInTheOrderAndCopiesChosenAndKeepsThePrinterFileAndOrder)
{
    const Document doc = numbered_pages(5);
    QTemporaryDir dir;
    const QString collated = dir.filePath("collated.pdf"), uncollated = dir.filePath("uncollated.pdf");
    const QString nowhere = dir.filePath("no/such/folder.pdf");
    ui::Capture capture;
    capture.script("TF_aktpriem", [&](QDialog &d) {
        auto &w = static_cast<PreviewWindow &>(d);
        capture.script("PrintDialog", [&](QDialog &dialog) {
            QPrinter *printer = static_cast<QPrintDialog &>(dialog).printer();
            printer->setOutputFileName(collated);
            printer->setPrintRange(QPrinter::PageRange);
            printer->setFromTo(2, 3);
            printer->setPageOrder(QPrinter::LastPageFirst);
            printer->setCopyCount(2);
            printer->setCollateCopies(true);
            EXPECT_FALSE(printer->supportsMultipleCopies());
            dialog.done(QDialog::Accepted);
        });
        w.printAction->trigger();
        capture.script("PrintDialog", [&](QDialog &dialog) {
            QPrinter *printer = static_cast<QPrintDialog &>(dialog).printer();
            // The file and the order are kept; the range and the copies
            // start anew, so a second "Печать" prints the whole document.
            EXPECT_EQ(printer->outputFileName(), collated);
            EXPECT_EQ(printer->pageOrder(), QPrinter::LastPageFirst);
            EXPECT_EQ(printer->printRange(), QPrinter::AllPages);
            EXPECT_EQ(printer->copyCount(), 1);
            printer->setOutputFileName(uncollated);
            printer->setPrintRange(QPrinter::PageRange);
            printer->setFromTo(2, 3);
            printer->setCopyCount(2);
            printer->setCollateCopies(false);
            dialog.done(QDialog::Accepted);
        });
        w.printAction->trigger();
        // A file that cannot be made is said so, not taken for printed.
        capture.script("PrintDialog", [&](QDialog &dialog) {
            static_cast<QPrintDialog &>(dialog).printer()->setOutputFileName(nowhere);
            dialog.done(QDialog::Accepted);
        });
        w.printAction->trigger();
    });
    show_preview(doc, "TF_aktpriem");
    EXPECT_EQ(sheets_of(collated), (QStringList{"Лист 3", "Лист 2", "Лист 3", "Лист 2"}));
    EXPECT_EQ(sheets_of(uncollated), (QStringList{"Лист 3", "Лист 3", "Лист 2", "Лист 2"}));
    EXPECT_EQ(capture.messages, QStringList{"Не удалось записать файл " + nowhere});
}

// At the lowest zoom a tall window shows many pages: each is drawn once and
// kept, not drawn again on every repaint.
TEST(PagePreview, KeepsEveryPageInViewAtTheLowestZoom)
{
    const Document doc = numbered_pages(40);
    ui::Capture capture;
    capture.script("TF_prrepTTN", [&](QDialog &d) {
        auto &w = static_cast<PreviewWindow &>(d);
        w.resize(1100, 1600);
        w.pages->setZoom(0.5);
        w.pages->viewport()->grab();
        const qsizetype drawn = w.pages->drawnPages().size();
        EXPECT_GT(drawn, 12);
        w.pages->viewport()->grab();
        EXPECT_EQ(w.pages->drawnPages().size(), drawn);
    });
    show_preview(doc, "TF_prrepTTN");
}

// The bar counts the pages to draw (a range, the copies), whatever their numbers.
TEST(DrawingProgress, CountsThePagesToDrawFromNought)
{
    DrawingProgress progress(60);
    ASSERT_NE(progress.bar(), nullptr);
    EXPECT_EQ(progress.bar()->maximum(), 60);
    const auto step = progress.callback();
    for (int drawn = 0; drawn < 4; ++drawn)
        EXPECT_TRUE(step(drawn, 60));
    EXPECT_EQ(progress.bar()->value(), 3);
    EXPECT_EQ(DrawingProgress(50).bar(), nullptr); // too short to need one
}

// A drawing broken off is no file written: the old one stays as it was.
TEST(SavePdf, ADrawingBrokenOffLeavesTheOldFileAndSaysSo)
{
    const Document doc = numbered_pages(3);
    QTemporaryDir dir;
    const QString path = dir.filePath("report.pdf");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("last month");
    }
    EXPECT_FALSE(save_pdf(doc, path, [](int drawn, int) { return drawn < 1; }));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("last month"));
    EXPECT_TRUE(save_pdf(doc, path));
    EXPECT_EQ(test::pdf_text(path).split('\f', Qt::SkipEmptyParts).size(), 3);
}
