// The print preview: pages drawn on demand, page moves, zoom, printing and saving.
#include "page_preview.h"

#include "messages.h"
#include "page_painter.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace zire::reports {

namespace {

// A4 landscape and its margins, as every report is laid out.
constexpr double paper_width = 297.0, paper_height = 210.0, margin = 10.0;
// Grey between the pages and around them, pixels.
constexpr int gap = 10;
// Bytes of page images kept; the pages in view are kept beyond it. At the
// highest zoom a page is about 36 MB (four times that at double density).
constexpr qint64 kept_bytes_budget = 96 * 1024 * 1024;
// 12 px/mm is three times the paper's own size on a common screen.
constexpr double min_zoom = 0.5, max_zoom = 12.0, zoom_step = 1.25;

} // namespace

// Shows a document's pages as a vertical stack of images, each drawn by paint_page only when it
// first comes into view and then kept in kept_, with recent_ ordering them from most to least
// recently used so that old pages can be dropped once kept_bytes_ passes its budget, though never
// the pages in view. Zoom is pixels per millimetre, and any change of it drops every kept image.
// PreviewWindow wraps the view in a toolbar whose page moves, zoom and fit buttons call into
// PageView and follow its currentPageChanged and zoomChanged signals. Printing and saving build a
// page sequence and hand it to paint or save_pdf.
PageView::PageView(const Document &doc, QWidget *parent) : QAbstractScrollArea(parent), doc_(doc)
{
    setObjectName(QStringLiteral("Pages"));
    setFrameShape(QFrame::NoFrame);
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    // Always there, so fitting the width never makes it come and go.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

QSize PageView::pageSize() const
{
    // Paper size at the current zoom; at 4 px/mm a page is 1188 by 840 pixels.
    return QSize(int(std::lround(paper_width * zoom_)), int(std::lround(paper_height * zoom_)));
}

// One page plus the gap below it, so page n's top lies at gap + n * pageStep() in scroll
// coordinates.
int PageView::pageStep() const { return pageSize().height() + gap; }

void PageView::updateScrollBars()
{
    const QSize page = pageSize(), view = viewport()->size();
    // Counted in 64 bits and clamped, so a long document at high zoom cannot overflow the scroll
    // range; 100 pages at 4 px/mm give 10 + 100 * 850 = 85010 pixels.
    const qint64 height = gap + qint64(pageCount()) * pageStep();
    verticalScrollBar()->setRange(0, int(std::clamp<qint64>(height - view.height(), 0, INT_MAX)));
    verticalScrollBar()->setPageStep(view.height());
    verticalScrollBar()->setSingleStep(std::max(20, pageStep() / 20));
    horizontalScrollBar()->setRange(0, std::max(0, page.width() + 2 * gap - view.width()));
    horizontalScrollBar()->setPageStep(view.width());
    horizontalScrollBar()->setSingleStep(20);
}

void PageView::setCurrent(int page)
{
    // Emits only on a real change, so the spin box and buttons are not refreshed for nothing.
    if (page == current_)
        return;
    current_ = page;
    emit currentPageChanged(page);
}

void PageView::showPage(int page)
{
    // With no pages this clamps to 0.
    page = std::clamp(page, 0, std::max(0, pageCount() - 1));
    // Keeps scrollContentsBy from working the page out again from the scroll position; near the
    // end the bar cannot reach the page's top, and the page asked for must still be the one shown.
    moving_ = true;
    verticalScrollBar()->setValue(int(std::min<qint64>(qint64(page) * pageStep(), INT_MAX)));
    moving_ = false;
    setCurrent(page);
    viewport()->update();
}

void PageView::setZoom(double pixels_per_mm)
{
    pixels_per_mm = std::clamp(pixels_per_mm, min_zoom, max_zoom);
    // Changes under a thousandth are ignored, so a refit that lands on the same zoom does not
    // throw away every drawn page.
    if (std::abs(pixels_per_mm - zoom_) < 1e-3)
        return;
    zoom_ = pixels_per_mm;
    // The kept images were drawn at the old zoom, so none of them can be reused.
    kept_.clear();
    kept_bytes_ = 0;
    recent_.clear();
    updateScrollBars();
    // Scrolls back to the same page, whose position moved with the new page size.
    showPage(current_);
    emit zoomChanged();
}

void PageView::zoomBy(double factor)
{
    // A zoom chosen by hand ends fitting, so a later resize no longer changes it.
    fit_ = Fit::None;
    setZoom(zoom_ * factor);
    // Emitted here as well because setZoom emits nothing when the clamped zoom has not changed,
    // and the fit buttons must still be unchecked.
    emit zoomChanged();
}

void PageView::setFit(Fit fit)
{
    fit_ = fit;
    applyFit();
    emit zoomChanged();
}

void PageView::applyFit()
{
    // A pixel to spare, so rounding never asks for a horizontal scroll bar.
    const double to_width = (viewport()->width() - 2.0 * gap - 1) / paper_width;
    // With a viewport 1100 pixels wide, fitting the width gives (1100 - 20 - 1) / 297 ≈ 3.63
    // px/mm; fitting the page takes the smaller of that and the height's ratio. With Fit::None
    // neither is applied.
    const double to_page = std::min(to_width, (viewport()->height() - 2.0 * gap - 1) / paper_height);
    if (fit_ == Fit::Width)
        setZoom(to_width);
    else if (fit_ == Fit::Page)
        setZoom(to_page);
}

void PageView::resizeEvent(QResizeEvent *e)
{
    QAbstractScrollArea::resizeEvent(e);
    // Scroll bars are updated here too, because setZoom updates them only when the zoom changes
    // and the view's size alone changes their ranges.
    applyFit();
    updateScrollBars();
}

void PageView::scrollContentsBy(int, int)
{
    // Every scroll repaints, since the pages are drawn straight onto the viewport.
    viewport()->update();
    if (moving_)
        return;
    // The page that fills the upper half of the view is the one shown.
    const int y = verticalScrollBar()->value() + std::min(viewport()->height(), pageSize().height()) / 2;
    setCurrent(std::clamp(y / pageStep(), 0, std::max(0, pageCount() - 1)));
}

void PageView::wheelEvent(QWheelEvent *e)
{
    if (e->modifiers() & Qt::ControlModifier) {
        zoomBy(e->angleDelta().y() > 0 ? zoom_step : 1 / zoom_step);
        e->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(e);
}

const QImage &PageView::image(int page)
{
    // The page asked for moves to the front of recent_, so eviction starts from the pages least
    // recently drawn.
    recent_.removeOne(page);
    recent_.prepend(page);
    auto it = kept_.find(page);
    if (it != kept_.end())
        return *it;

    const qreal ratio = devicePixelRatioF();
    const QSize size = pageSize();
    // Room is made before the new image is made; the pages in view stay.
    const QSize pixels = size * ratio;
    // RGB32 takes four bytes a pixel, counted in device pixels.
    const qint64 needed = qint64(pixels.width()) * pixels.height() * 4;
    // Runs from the least recently used end and stops once the new image fits or the list is
    // exhausted; since the pages in view are skipped, the total can stay above the budget.
    for (qsizetype n = recent_.size() - 1; n >= 0 && kept_bytes_ + needed > kept_bytes_budget; --n) {
        const int old = recent_[n];
        if (old == page || (old >= view_first_ && old <= view_last_))
            continue;
        kept_bytes_ -= kept_.take(old).sizeInBytes();
        recent_.removeAt(n);
    }
    QImage img(pixels, QImage::Format_RGB32);
    img.setDevicePixelRatio(ratio);
    // Fonts are sized by the image's resolution: a point on paper is a point here.
    img.setDotsPerMeterX(int(std::lround(zoom_ * 1000)));
    img.setDotsPerMeterY(int(std::lround(zoom_ * 1000)));
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // paint_page takes its origin at the printable area's corner, which lies one margin in from
    // the paper's.
    p.translate(margin * zoom_, margin * zoom_);
    paint_page(p, doc_.pages[page], zoom_);
    p.end();
    drawn_.append(page);
    kept_bytes_ += img.sizeInBytes();
    // The reference points into kept_, so paintEvent draws it before asking for the next page.
    return *kept_.insert(page, std::move(img));
}

void PageView::paintEvent(QPaintEvent *e)
{
    QPainter p(viewport());
    p.fillRect(e->rect(), palette().color(QPalette::Dark));
    if (pageCount() == 0)
        return;
    const QSize page = pageSize();
    const int top = verticalScrollBar()->value();
    // A page narrower than the view is centred; otherwise it starts one gap in and follows the
    // horizontal bar.
    const int left = page.width() + 2 * gap <= viewport()->width() ? (viewport()->width() - page.width()) / 2
                                                                    : gap - horizontalScrollBar()->value();
    // The first page whose lower part may be in view; with the bar at 900 and a step of 850, (900
    // - 10) / 850 gives page 1.
    const int first = std::max(0, (top - gap) / pageStep());
    view_first_ = first;
    // Records the pages in view so that image() does not evict them while it draws the others.
    view_last_ = std::min(pageCount() - 1, (top + viewport()->height()) / pageStep());
    for (int n = first; n < pageCount(); ++n) {
        // Computed in 64 bits, as the page's offset can exceed an int on a long document.
        const QRect at(left, int(gap + qint64(n) * pageStep() - top), page.width(), page.height());
        if (at.top() >= viewport()->height())
            break;
        if (!at.intersects(e->rect()))
            continue;
        p.drawImage(at.topLeft(), image(n));
        p.setPen(palette().color(QPalette::Shadow));
        // The frame is drawn one pixel outside the page's top and left edges.
        p.drawRect(at.adjusted(-1, -1, 0, 0));
    }
}

namespace {

// A tool button with the desktop's icon, else the one Qt's print support
// brings along (the same picture under its own file name).
QAction *tool(QToolBar *bar, const char *name, const QString &text, const char *icon, const char *qt_icon = nullptr)
{
    // The fallback is built only from the resource files that exist, in either size;
    // QIcon::fromTheme uses it when the desktop theme has no icon of that name.
    QIcon fallback;
    for (const char *size : {"-24.png", "-32.png"}) {
        const QString file = QStringLiteral(":/qt-project.org/dialogs/qprintpreviewdialog/images/")
                           + QLatin1String(qt_icon ? qt_icon : icon) + QLatin1String(size);
        if (QFile::exists(file))
            fallback.addFile(file);
    }
    QAction *a = bar->addAction(QIcon::fromTheme(QLatin1String(icon), fallback), text);
    a->setObjectName(QLatin1String(name));
    return a;
}

} // namespace

PreviewWindow::PreviewWindow(const Document &doc, const QString &name, const QList<PreviewAction> &extra,
                             QWidget *parent)
    : QDialog(parent), doc_(doc)
{
    setObjectName(name);
    setWindowTitle(doc.title);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setModal(true);

    tools = new QToolBar(this);
    tools->setObjectName(QStringLiteral("PreviewTools"));
    pages = new PageView(doc, this);

    printAction = tool(tools, "Print", QStringLiteral("Печать"), "document-print", "printer");
    tools->addSeparator();
    firstAction = tool(tools, "FirstPage", QStringLiteral("Первая страница"), "go-first");
    previousAction = tool(tools, "PreviousPage", QStringLiteral("Предыдущая страница"), "go-previous");
    pageNumber = new QSpinBox(this);
    pageNumber->setObjectName(QStringLiteral("PageNumber"));
    // At least 1, so the spin box keeps a valid range when the document has no pages.
    pageNumber->setRange(1, std::max(1, pages->pageCount()));
    // Only a finished entry moves the view, not every digit as it is typed.
    pageNumber->setKeyboardTracking(false);
    pageNumber->setAlignment(Qt::AlignRight);
    tools->addWidget(pageNumber);
    pageCount = new QLabel(QStringLiteral(" из ") + QString::number(pages->pageCount()) + QLatin1Char(' '), this);
    pageCount->setObjectName(QStringLiteral("PageCount"));
    tools->addWidget(pageCount);
    nextAction = tool(tools, "NextPage", QStringLiteral("Следующая страница"), "go-next");
    lastAction = tool(tools, "LastPage", QStringLiteral("Последняя страница"), "go-last");
    tools->addSeparator();
    zoomOutAction = tool(tools, "ZoomOut", QStringLiteral("Уменьшить"), "zoom-out");
    zoomInAction = tool(tools, "ZoomIn", QStringLiteral("Увеличить"), "zoom-in");
    fitWidthAction = tool(tools, "FitWidth", QStringLiteral("По ширине страницы"), "zoom-fit-width");
    fitPageAction = tool(tools, "FitPage", QStringLiteral("Страница целиком"), "zoom-fit-page");
    firstAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Home));
    lastAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_End));
    zoomOutAction->setShortcut(QKeySequence::ZoomOut);
    zoomInAction->setShortcut(QKeySequence::ZoomIn);
    fitWidthAction->setCheckable(true);
    fitPageAction->setCheckable(true);
    tools->addSeparator();
    savePdfAction = tools->addAction(QStringLiteral("Сохранить в PDF"));
    savePdfAction->setObjectName(QStringLiteral("SavePdf"));
    // Extra actions follow "Сохранить в PDF", in the order given, each running its own handler.
    for (const PreviewAction &a : extra) {
        QAction *act = tools->addAction(a.text);
        act->setObjectName(a.name);
        connect(act, &QAction::triggered, this, a.run);
    }

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(tools);
    column->addWidget(pages, 1);
    resize(1100, 800);

    connect(printAction, &QAction::triggered, this, &PreviewWindow::printDocument);
    connect(firstAction, &QAction::triggered, this, [this] { pages->showPage(0); });
    connect(previousAction, &QAction::triggered, this, [this] { pages->showPage(pages->currentPage() - 1); });
    connect(nextAction, &QAction::triggered, this, [this] { pages->showPage(pages->currentPage() + 1); });
    connect(lastAction, &QAction::triggered, this, [this] { pages->showPage(pages->pageCount() - 1); });
    // The spin box counts from 1, the view from 0.
    connect(pageNumber, &QSpinBox::valueChanged, this, [this](int n) { pages->showPage(n - 1); });
    connect(zoomInAction, &QAction::triggered, this, [this] { pages->zoomBy(zoom_step); });
    connect(zoomOutAction, &QAction::triggered, this, [this] { pages->zoomBy(1 / zoom_step); });
    connect(fitWidthAction, &QAction::triggered, this, [this] { pages->setFit(PageView::Fit::Width); });
    connect(fitPageAction, &QAction::triggered, this, [this] { pages->setFit(PageView::Fit::Page); });
    connect(savePdfAction, &QAction::triggered, this, [this] { save_pdf_asking(doc_); });
    connect(pages, &PageView::currentPageChanged, this, &PreviewWindow::pageShown);
    connect(pages, &PageView::zoomChanged, this, &PreviewWindow::zoomShown);
    // Sets the buttons and spin box once, before any signal has arrived.
    pageShown(0);
    zoomShown();
    pages->setFocus();
}

void PreviewWindow::pageShown(int page)
{
    // Blocked so that setting the value does not come back through valueChanged into showPage.
    const QSignalBlocker quiet(pageNumber);
    pageNumber->setValue(page + 1);
    const int last = pages->pageCount() - 1;
    firstAction->setEnabled(page > 0);
    previousAction->setEnabled(page > 0);
    nextAction->setEnabled(page < last);
    lastAction->setEnabled(page < last);
}

void PreviewWindow::zoomShown()
{
    fitWidthAction->setChecked(pages->fit() == PageView::Fit::Width);
    fitPageAction->setChecked(pages->fit() == PageView::Fit::Page);
}

PreviewWindow::~PreviewWindow() = default;

namespace {

// The pages in the order they go to the printer: backwards when asked, and
// the copies made here when the printer cannot make them itself.
QList<int> print_sequence(const QPrinter &printer, int first, int last)
{
    // For pages 0 to 2 and two copies the printer cannot make itself, collated copies give 0 1 2 0
    // 1 2 and uncollated ones 0 0 1 1 2 2; with last page first the run is reversed before
    // copying.
    QList<int> once;
    for (int n = first; n <= last; ++n)
        once.append(n);
    if (printer.pageOrder() == QPrinter::LastPageFirst)
        std::reverse(once.begin(), once.end());
    // A printer that makes its own copies gets each page once.
    const int copies = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
    QList<int> sequence;
    if (printer.collateCopies()) {
        for (int c = 0; c < copies; ++c)
            sequence += once;
    } else {
        for (int n : once)
            for (int c = 0; c < copies; ++c)
                sequence.append(n);
    }
    return sequence;
}

} // namespace

void PreviewWindow::printDocument()
{
    if (!printer_) {
        // Made once for the window, so later prints start from the printer, file and order chosen
        // before.
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        set_up_page(*printer_);
        printer_->setDocName(doc_.title);
    }
    QPrinter &printer = *printer_;
    // The printer, the file and the order are kept from the last print; the
    // range and the copies are not, so "Печать" again prints the whole report.
    printer.setPrintRange(QPrinter::AllPages);
    printer.setFromTo(0, 0);
    printer.setCopyCount(1);
    QPrintDialog dialog(&printer, this);
    dialog.setObjectName(QStringLiteral("PrintDialog"));
    dialog.setMinMax(1, pages->pageCount());
    if (ui::exec_modal(dialog) != QDialog::Accepted)
        return;
    // The dialog may have changed the paper or the orientation: the pages are A4 landscape.
    set_up_page(printer);
    int first = 0, last = pages->pageCount() - 1;
    // The dialog's page numbers count from 1; a "to" page beyond the document is cut to its last
    // page.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::max(0, printer.fromPage() - 1);
        last = std::min(last, printer.toPage() - 1);
    }
    const QList<int> sequence = print_sequence(printer, first, last);
    DrawingProgress progress(int(sequence.size()));
    // A print to a PDF file goes through save_pdf, which reports a file not written whole.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        // Into a file as "Сохранить в PDF" writes one, so a failed write is seen.
        if (!save_pdf(doc_, printer.outputFileName(), sequence, progress.callback()))
            ui::show_message(QStringLiteral("Не удалось записать файл ") + printer.outputFileName());
        return;
    }
    if (!paint(doc_, printer, sequence, progress.callback()))
        ui::show_message(QStringLiteral("Не удалось напечатать на принтере ") + printer.printerName());
}

int show_preview(const Document &doc, const QString &name, const QList<PreviewAction> &extra, QWidget *parent)
{
    // The return value is the dialog's result from ui::exec_modal.
    PreviewWindow preview(doc, name, extra, parent);
    return ui::exec_modal(preview);
}

} // namespace zire::reports
