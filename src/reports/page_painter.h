// One painter for every output of a page model: printer, print preview and PDF.
#pragma once
#include "page_model.h"

#include <QList>
#include <functional>
#include <memory>

class QPagedPaintDevice;
class QPainter;
class QProgressDialog;

namespace zire::reports {

// A4 landscape, margins of 10 mm on every side.
void set_up_page(QPagedPaintDevice &device);

// Draws one page, the painter's origin at the printable area's top left
// corner, `dots_per_mm` device units to the millimetre.
void paint_page(QPainter &p, const Page &page, double dots_per_mm);

// Draws pages first..last (counted from 0; every page by default);
// `progress(drawn, pages)` runs before each page with the pages drawn so far
// and the pages to draw, and stops the drawing when it returns false. False
// when the device could not be begun or ended (a file not written, a job
// not sent).
bool paint(const Document &doc, QPagedPaintDevice &device,
           const std::function<bool(int drawn, int pages)> &progress = {}, int first = 0, int last = -1);
// Draws the pages in the order given (counted from 0), a page as often as it is given.
bool paint(const Document &doc, QPagedPaintDevice &device, const QList<int> &sequence,
           const std::function<bool(int drawn, int pages)> &progress = {});

// A long document takes a while to draw: "Подготовка отчета..." shows how far it has got.
class DrawingProgress {
public:
    // `pages`: how many pages are to be drawn.
    explicit DrawingProgress(int pages);
    ~DrawingProgress();
    std::function<bool(int, int)> callback();
    const QProgressDialog *bar() const { return bar_.get(); } // none for a short document

private:
    std::unique_ptr<QProgressDialog> bar_;
    int step_ = 1;
};

// Writes the document (or the pages of `sequence`, in its order) as a PDF
// file; false when the file could not be written whole, the old file then
// left as it was.
bool save_pdf(const Document &doc, const QString &path, const std::function<bool(int, int)> &progress = {});
bool save_pdf(const Document &doc, const QString &path, const QList<int> &sequence,
              const std::function<bool(int, int)> &progress = {});

// Asks where to save a file in the file dialog `SaveFileDialog`, shown
// through the messages module; empty when cancelled. A name typed without
// `suffix` ("pdf") gets it in the dialog, so the dialog's own question about
// an existing file covers the file really written; a name with a dot of its
// own gets it afterwards, with a question of ours when that file exists.
QString choose_save_path(const QString &caption, const QString &filter, const QString &suggested_name,
                         const QString &suffix);

// "Сохранить в PDF": asks for a file name and writes the document there.
void save_pdf_asking(const Document &doc);

} // namespace zire::reports
