// The print preview of a page model: a page is drawn when it comes into view,
// so the first page shows at once however long the document is.
#pragma once
#include "page_model.h"

#include <QAbstractScrollArea>
#include <QDialog>
#include <QHash>
#include <QImage>
#include <QList>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QPrinter;
class QSpinBox;
class QToolBar;

namespace zire::reports {

// The pages one below another on a grey ground, scaled; only the pages in
// view are drawn, and the last ones drawn are kept as images within a
// memory budget (the pages in view always).
class PageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum class Fit { None, Width, Page };
    explicit PageView(const Document &doc, QWidget *parent = nullptr);

    int pageCount() const { return int(doc_.pages.size()); }
    int currentPage() const { return current_; } // counted from 0
    void showPage(int page);
    // Screen pixels to the millimetre of paper.
    double zoom() const { return zoom_; }
    void setZoom(double pixels_per_mm);
    void zoomBy(double factor);
    Fit fit() const { return fit_; }
    void setFit(Fit fit);
    // The pages drawn so far, in the order drawn (again when one drawn before
    // had been let go).
    const QVector<int> &drawnPages() const { return drawn_; }
    qint64 keptBytes() const { return kept_bytes_; }

signals:
    void currentPageChanged(int page);
    void zoomChanged();

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent *e) override;

private:
    QSize pageSize() const;     // pixels
    int pageStep() const;       // a page and the gap under it, pixels
    void updateScrollBars();
    void applyFit();
    void setCurrent(int page);
    const QImage &image(int page);

    const Document &doc_;
    double zoom_ = 3.0;
    Fit fit_ = Fit::Width;
    int current_ = 0;
    bool moving_ = false;
    QVector<int> drawn_;
    QHash<int, QImage> kept_;
    qint64 kept_bytes_ = 0;
    QList<int> recent_; // kept pages, the most recently shown first
    int view_first_ = 0, view_last_ = -1; // the pages the last paint showed
};

// A further button of the preview's tool bar.
struct PreviewAction {
    QString text;
    QString name;
    std::function<void()> run;
};

class PreviewWindow : public QDialog {
    Q_OBJECT
public:
    // `name` is the window's objectName; the tool bar has printing, page
    // moves, zoom, "Сохранить в PDF" (`SavePdf`) and the extra actions.
    PreviewWindow(const Document &doc, const QString &name, const QList<PreviewAction> &extra = {},
                  QWidget *parent = nullptr);
    ~PreviewWindow() override;
    const Document &document() const { return doc_; }

    // "Печать": the printer dialog, then the pages chosen on that printer,
    // in the order and copies chosen. The printer and the choices stay for
    // the next "Печать" from this window.
    void printDocument();

    QToolBar *tools;
    PageView *pages;
    QAction *printAction;
    QAction *firstAction, *previousAction, *nextAction, *lastAction;
    QSpinBox *pageNumber; // the page shown, from 1
    QLabel *pageCount;    // "из N"
    QAction *zoomOutAction, *zoomInAction, *fitWidthAction, *fitPageAction;
    QAction *savePdfAction;

private:
    void pageShown(int page);
    void zoomShown();
    const Document &doc_;
    std::unique_ptr<QPrinter> printer_;
};

// Shows the document in the preview modally over `parent`; returns the window's result.
int show_preview(const Document &doc, const QString &name, const QList<PreviewAction> &extra = {},
                 QWidget *parent = nullptr);

} // namespace zire::reports
