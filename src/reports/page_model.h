// Printed documents as pages of positioned items in millimetres, laid out band by band.
#pragma once
#include <QColor>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <optional>

namespace zire::reports {

// Liberation Sans stands in for Arial: the same metrics.
inline const QString report_font_family = QStringLiteral("Liberation Sans");

// A4 landscape with margins of 10 mm: the printable area.
inline constexpr double printable_width = 277.0;
inline constexpr double printable_height = 190.0;

struct Item {
    enum class Kind { Text, Line, Fill };
    Kind kind = Kind::Text;
    // Millimetres from the printable area's top left corner (a band's own
    // top left corner while the band is built). A line runs from the
    // rectangle's top left to its bottom right corner.
    QRectF rect;
    QStringList lines; // Text: the lines as printed, already wrapped
    double points = 8;
    bool bold = false;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
    QColor fill;   // Fill: its colour
    QString name;  // what the item shows (a column, a caption), for readers and tests

    QString text() const { return lines.join(QLatin1Char('\n')); }
};

// A page of a document. While a layout fills it, its items are kept as they
// are; a finished page packs them: a year's report holds over a million
// items, and a page's texts, names and measures mostly repeat row after row,
// so each is kept once a page and an item keeps only where to find them
// (a null and an empty text are one text there: both come back as the first).
class Page {
public:
    Page() = default;
    explicit Page(QVector<Item> items) : items_(std::move(items)) {}

    // Every item in drawing order.
    QVector<Item> items() const;
    qsizetype size() const { return packed_.isEmpty() ? items_.size() : count_; }
    // The first text item with this name.
    std::optional<Item> find(const QString &name) const;
    QVector<Item> all(const QString &name) const;

    // The items a layout adds to while the page is open.
    QVector<Item> &open_items();
    // Packs the items of a finished page; a page whose tables would not fit
    // the packed form's indices stays as it is.
    void pack();
    bool packed() const { return !packed_.isEmpty(); }

private:
    QVector<Item> items_;
    QByteArray packed_;
    QStringList texts_;     // names and lines
    QVector<double> values_; // rectangles' corners and sizes, font sizes
    qsizetype count_ = 0;
};

struct Document {
    QString title;
    QVector<Page> pages;
};

// Text measures of the report font, in millimetres.
double text_width(const QString &text, double points, bool bold = false);
double line_height(double points);
// From a line's top to its baseline.
double ascent(double points);
// Breaks a text into lines no wider than `width` (words stay whole unless a
// single word is wider; explicit line feeds are kept).
QStringList wrap_text(const QString &text, double width, double points, bool bold = false);

// Items relative to the band's top left corner, with a height that grows to
// fit texts that wrap, framing and a background.
class Band {
public:
    explicit Band(double height = 0) : height_(height), base_height_(height) {}

    struct Font {
        double points = 8;
        bool bold = false;
    };
    // A one-line text in a box; it never grows. A text wider than the box is
    // set smaller, down to 5 pt, and what still does not fit is clipped.
    Band &text(const QString &name, double x, double y, double w, const QString &text, Font font,
               Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop);
    // A text wrapped to its box width; the box, and the band, grow to fit it.
    // A single word wider than the box is set smaller, down to 5 pt.
    Band &wrapped(const QString &name, double x, double y, double w, double h, const QString &text, Font font,
                  Qt::Alignment align = Qt::AlignHCenter | Qt::AlignTop);
    Band &line(double x1, double y1, double x2, double y2);
    // A vertical rule from y to the band's bottom, however far the band grows.
    Band &rule_down(double x, double y = 0);
    Band &fill(double x, double y, double w, double h, const QColor &colour);
    // A background from the band's top to its bottom, however far the band grows.
    Band &fill_down(double x, double w, const QColor &colour);
    Band &frame(bool left, bool top, bool right, bool bottom);
    Band &frame_all() { return frame(true, true, true, true); }
    Band &background(const QColor &colour);

    double height() const { return height_; }
    // The items placed at `top`, with the frame and background, for a band
    // `width` wide.
    QVector<Item> placed(double top, double width) const;
    // The same items appended to `out`; the rvalue form moves them.
    void place_into(QVector<Item> &out, double top, double width) const &;
    void place_into(QVector<Item> &out, double top, double width) &&;
    // Room for this many items, for bands built row by row.
    Band &reserve(int items);

private:
    template <class Self> static void place_items(Self &&band, QVector<Item> &out, double top, double width);
    double height_;
    double base_height_;
    // Backgrounds go under the texts: drawn first, the last one added first.
    QVector<Item> fills_;
    QVector<Item> items_;
    QVector<int> stretched_fills_, stretched_; // fills and rules that reach the bottom
    bool left_ = false, top_ = false, right_ = false, bottom_ = false;
    QColor background_;
};

// A column's fill running down band after band becomes one item wherever
// nothing drawn between them lies under its continuation: the page shows the
// same (smoothed drawing loses the faint seams between a row's grey and the
// next), and a year's report holds and draws a column's grey once a page
// instead of once a row.
void join_runs(QVector<Item> &items);

// Places bands one below the other and starts a new page when the next band
// does not fit; every new page first gets its page-start bands.
class PageLayout {
public:
    explicit PageLayout(Document &doc, double width = printable_width, double height = printable_height);
    // Called at the start of every page (page header, column header ...).
    std::function<void(PageLayout &)> page_start;

    void place(const Band &band);
    void place(Band &&band);
    int page_number() const { return int(doc_.pages.size()); }
    double y() const { return y_; }
    // At least one page, even for a document without bands; the last page's
    // runs joined as every page's are when the next begins.
    void finish();

private:
    void make_room(const Band &band);
    void new_page();
    // Its runs joined and its items packed.
    void close_page();
    Document &doc_;
    double width_, height_;
    double y_ = 0;
    double start_end_ = 0; // bottom of the page-start bands
    bool in_start_ = false;
};

} // namespace zire::reports
