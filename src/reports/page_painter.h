// One painter for every output of a page model: printer, print preview and PDF.
#pragma once
#include "page_model.h"

#include <QList>
#include <functional>

class QPagedPaintDevice;
class QPrinter;

namespace zire::reports {

// A4 landscape, margins of 10 mm on every side.
void set_up_page(QPagedPaintDevice &device);

// Draws every page; `progress(page, pages)` runs before each page and stops
// the drawing when it returns false.
void paint(const Document &doc, QPagedPaintDevice &device,
           const std::function<bool(int page, int pages)> &progress = {});

// Writes the document as a PDF file; false when the file cannot be written.
bool save_pdf(const Document &doc, const QString &path, const std::function<bool(int, int)> &progress = {});

// Asks where to save a file (empty: cancelled). Tests replace the question.
using SavePathChooser = std::function<QString(const QString &caption, const QString &filter)>;
void set_save_path_chooser(SavePathChooser chooser);
QString choose_save_path(const QString &caption, const QString &filter);

// A further button of the preview's tool bar.
struct PreviewAction {
    QString text;
    QString name;
    std::function<void()> run;
};

// "Сохранить в PDF": asks for a file name and writes the document there.
void save_pdf_asking(const Document &doc);

// Shows the document in the print preview, whose objectName is `name`,
// with "Сохранить в PDF" (`SavePdf`) beside printing, and the extra actions.
int show_preview(const Document &doc, const QString &name, const QList<PreviewAction> &extra = {});

} // namespace zire::reports
