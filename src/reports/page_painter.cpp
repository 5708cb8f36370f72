// Drawing page models with QPainter on printers, the preview and PDF writers.
#include "page_painter.h"

#include "messages.h"
#include "saved_file.h"

#include <QHash>
#include <QApplication>
#include <QFile>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QProgressDialog>

namespace zire::reports {

void set_up_page(QPagedPaintDevice &device)
{
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                     QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
}

namespace {

// Fonts by size and weight, made once per drawing.
class Fonts {
public:
    const QFont &get(double points, bool bold)
    {
        const int key = int(points * 10) * 2 + (bold ? 1 : 0);
        auto it = fonts_.find(key);
        if (it == fonts_.end()) {
            QFont f(report_font_family);
            f.setPointSizeF(points);
            f.setBold(bold);
            f.setKerning(false);
            it = fonts_.insert(key, f);
        }
        return *it;
    }

private:
    QHash<int, QFont> fonts_;
};

void draw_page(QPainter &p, const Page &page, double dots_per_mm, Fonts &fonts)
{
    const auto dev = [dots_per_mm](const QRectF &r) {
        return QRectF(r.x() * dots_per_mm, r.y() * dots_per_mm, r.width() * dots_per_mm, r.height() * dots_per_mm);
    };
    QPen pen(Qt::black);
    pen.setWidthF(0.2 * dots_per_mm);
    p.setPen(pen);
    const QFont *current = nullptr;
    for (const Item &i : page.items()) {
        switch (i.kind) {
        case Item::Kind::Fill:
            p.fillRect(dev(i.rect), i.fill);
            break;
        case Item::Kind::Line:
            p.drawLine(dev(i.rect).topLeft(), dev(i.rect).bottomRight());
            break;
        case Item::Kind::Text: {
            const QFont &f = fonts.get(i.points, i.bold);
            if (&f != current) {
                p.setFont(f);
                current = &f;
            }
            // Placed by the model's own measures, so the page shows what the model holds.
            const double lh = line_height(i.points);
            double top = i.rect.top();
            if (i.align & Qt::AlignVCenter)
                top += (i.rect.height() - lh * i.lines.size()) / 2;
            else if (i.align & Qt::AlignBottom)
                top += i.rect.height() - lh * i.lines.size();
            // A text that does not fit its box is cut at the box, never drawn over its neighbours.
            bool clipped = lh * i.lines.size() > i.rect.height() + 0.01;
            for (const QString &line : i.lines)
                clipped = clipped || text_width(line, i.points, i.bold) > i.rect.width() + 0.01;
            if (clipped)
                p.setClipRect(dev(i.rect));
            for (int n = 0; n < i.lines.size(); ++n) {
                const QString &line = i.lines[n];
                if (line.isEmpty())
                    continue;
                double x = i.rect.left();
                if (i.align & (Qt::AlignHCenter | Qt::AlignRight)) {
                    const double spare = i.rect.width() - text_width(line, i.points, i.bold);
                    x += (i.align & Qt::AlignRight) ? spare : spare / 2;
                }
                p.drawText(QPointF(x * dots_per_mm, (top + n * lh + ascent(i.points)) * dots_per_mm), line);
            }
            if (clipped)
                p.setClipping(false);
            break;
        }
        }
    }
}

} // namespace

void paint_page(QPainter &p, const Page &page, double dots_per_mm)
{
    Fonts fonts;
    draw_page(p, page, dots_per_mm, fonts);
}

bool paint(const Document &doc, QPagedPaintDevice &device, const std::function<bool(int, int)> &progress, int first,
           int last)
{
    const int pages = int(doc.pages.size());
    first = std::max(first, 0);
    last = last < 0 ? pages - 1 : std::min(last, pages - 1);
    QList<int> sequence;
    for (int n = first; n <= last; ++n)
        sequence.append(n);
    return paint(doc, device, sequence, progress);
}

bool paint(const Document &doc, QPagedPaintDevice &device, const QList<int> &sequence,
           const std::function<bool(int, int)> &progress)
{
    QPainter p;
    if (!p.begin(&device))
        return false;
    const double dots_per_mm = device.logicalDpiX() / 25.4;
    const int pages = int(sequence.size());
    Fonts fonts;
    bool whole = true;
    for (int n = 0; n < pages; ++n) {
        if (progress && !progress(n, pages)) {
            whole = false; // a document cut short is not a document written
            break;
        }
        if (n > 0)
            device.newPage();
        draw_page(p, doc.pages[sequence[n]], dots_per_mm, fonts);
    }
    return p.end() && whole;
}

DrawingProgress::DrawingProgress(int pages)
{
    if (pages > 50 && !ui::Capture::current()) {
        bar_ = std::make_unique<QProgressDialog>(QStringLiteral("Подготовка отчета..."), QString(), 0, pages);
        bar_->setWindowModality(Qt::ApplicationModal);
        bar_->setMinimumDuration(300);
    }
    // About a hundred steps whatever the length.
    step_ = std::max(1, pages / 100);
}

DrawingProgress::~DrawingProgress() = default;

std::function<bool(int, int)> DrawingProgress::callback()
{
    return [this](int drawn, int) {
        if (bar_ && drawn % step_ == 0) {
            bar_->setValue(drawn);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
        return true;
    };
}

namespace {

bool paint_pdf(const Document &doc, QIODevice &file, const QList<int> &sequence,
               const std::function<bool(int, int)> &progress)
{
    QPdfWriter pdf(&file);
    pdf.setTitle(doc.title);
    pdf.setCreator(QStringLiteral("Zire"));
    set_up_page(pdf);
    return paint(doc, pdf, sequence, progress);
}

} // namespace

bool save_pdf(const Document &doc, const QString &path, const QList<int> &sequence,
              const std::function<bool(int, int)> &progress)
{
    return write_whole_file(path, [&](QIODevice &file) { return paint_pdf(doc, file, sequence, progress); });
}

bool save_pdf(const Document &doc, const QString &path, const std::function<bool(int, int)> &progress)
{
    QList<int> all;
    for (int n = 0; n < int(doc.pages.size()); ++n)
        all.append(n);
    return save_pdf(doc, path, all, progress);
}

QString choose_save_path(const QString &caption, const QString &filter, const QString &suggested_name,
                         const QString &suffix)
{
    // Zire works in its data folder: the files a clerk saves start in his
    // home folder, then wherever he saved the last one.
    static QString folder = QDir::homePath();
    // Qt's own dialog, the same on every desktop and one a test can drive.
    QFileDialog dialog(QApplication::activeWindow(), caption);
    dialog.setObjectName(QStringLiteral("SaveFileDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(filter);
    // Put on before the dialog judges the name, so that its own question
    // about an existing file is asked of the file really written.
    dialog.setDefaultSuffix(suffix);
    dialog.setDirectory(folder);
    dialog.selectFile(suggested_name);
    if (ui::exec_modal(dialog) != QDialog::Accepted)
        return {};
    QString path = dialog.selectedFiles().value(0);
    if (path.isEmpty())
        return {};
    folder = QFileInfo(path).absolutePath();
    // A name with a dot of its own ("Акт 01.03") gets no suffix from the
    // dialog, nor its question about the name with the suffix.
    const QString dotted = QLatin1Char('.') + suffix;
    if (!path.endsWith(dotted, Qt::CaseInsensitive)) {
        path += dotted;
        if (QFileInfo::exists(path)
            && !ui::ask_yes_no(QStringLiteral("Файл %1 уже существует. Заменить его?").arg(path)))
            return {};
    }
    return path;
}

void save_pdf_asking(const Document &doc)
{
    const QString path = choose_save_path(QStringLiteral("Сохранить в PDF"), QStringLiteral("PDF (*.pdf)"),
                                          doc.title + QStringLiteral(".pdf"), QStringLiteral("pdf"));
    if (path.isEmpty())
        return;
    DrawingProgress progress(int(doc.pages.size()));
    if (!save_pdf(doc, path, progress.callback()))
        ui::show_message(QStringLiteral("Не удалось записать файл ") + path);
}

} // namespace zire::reports
