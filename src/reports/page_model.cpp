// Band layout in millimetres and the report font's measures.
#include "page_model.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>

#include <algorithm>
#include <bit>
#include <cstring>
#include <cmath>
#include <type_traits>

namespace zire::reports {

namespace {

// Metrics taken once at a large pixel size and scaled: glyph advances grow
// linearly with the size, and hinting at 1000 px is negligible.
constexpr double probe_pixels = 1000.0;

const QFontMetricsF &probe(bool bold)
{
    static const auto make = [](bool b) {
        QFont f(report_font_family);
        f.setPixelSize(int(probe_pixels));
        f.setBold(b);
        f.setKerning(false);
        f.setHintingPreference(QFont::PreferNoHinting);
        return QFontMetricsF(f);
    };
    static const QFontMetricsF regular = make(false);
    static const QFontMetricsF heavy = make(true);
    return bold ? heavy : regular;
}

double mm_per_probe_pixel(double points) { return points * 25.4 / 72.0 / probe_pixels; }

} // namespace

namespace {

// One item packed: kind and weight, alignment, the rectangle's x, y, width
// and height, the font size and the name as indices into the page's tables,
// then a fill's colour and a text's lines.
enum : quint8 { bold_bit = 0x80, colour_bit = 0x40, kind_bits = 0x03 };

class Packer {
public:
    bool value(double v) { return put_index(value_index_, values_, std::bit_cast<quint64>(v), v); }
    bool text(const QString &t) { return put_index(text_index_, texts_, t, t); }
    template <class T> void put(T v) { bytes_.append(reinterpret_cast<const char *>(&v), sizeof v); }

    QByteArray bytes_;
    QStringList texts_;
    QVector<double> values_;

private:
    // The index of `value` in its table, added the first time; false once
    // the table is full.
    template <class Key, class Value>
    bool put_index(QHash<Key, quint16> &index, QList<Value> &table, const Key &key, const Value &value)
    {
        auto it = index.constFind(key);
        if (it == index.constEnd()) {
            if (table.size() > 0xFFFF)
                return false;
            it = index.insert(key, quint16(table.size()));
            table.append(value);
        }
        put(*it);
        return true;
    }

    QHash<quint64, quint16> value_index_;
    QHash<QString, quint16> text_index_;
};

class Unpacker {
public:
    Unpacker(const QByteArray &bytes, const QStringList &texts, const QVector<double> &values)
        : at_(bytes.constData()), texts_(texts), values_(values)
    {
    }
    template <class T> T get()
    {
        T v;
        std::memcpy(&v, at_, sizeof v);
        at_ += sizeof v;
        return v;
    }
    double value() { return values_[get<quint16>()]; }
    const QString &text() { return texts_[get<quint16>()]; }

    Item item()
    {
        Item i;
        const auto head = get<quint8>();
        i.kind = Item::Kind(head & kind_bits);
        i.bold = head & bold_bit;
        i.align = Qt::Alignment(get<quint16>());
        const double x = value(), y = value(), w = value(), h = value();
        i.rect = QRectF(x, y, w, h);
        i.points = value();
        i.name = text();
        if (head & colour_bit)
            i.fill = QColor::fromRgba64(QRgba64::fromRgba64(get<quint64>()));
        const auto lines = get<quint16>();
        i.lines.reserve(lines);
        for (int n = 0; n < lines; ++n)
            i.lines.append(text());
        return i;
    }

private:
    const char *at_;
    const QStringList &texts_;
    const QVector<double> &values_;
};

} // namespace

QVector<Item> &Page::open_items()
{
    if (!packed_.isEmpty()) {
        items_ = items();
        packed_.clear();
        texts_.clear();
        values_.clear();
    }
    return items_;
}

void Page::pack()
{
    if (!packed_.isEmpty() || items_.isEmpty())
        return;
    Packer p;
    for (const Item &i : std::as_const(items_)) {
        const bool colour = i.fill.isValid();
        p.put(quint8(quint8(i.kind) | (i.bold ? bold_bit : 0) | (colour ? colour_bit : 0)));
        p.put(quint16(i.align.toInt()));
        bool fits = p.value(i.rect.x()) && p.value(i.rect.y()) && p.value(i.rect.width()) && p.value(i.rect.height())
                    && p.value(i.points) && p.text(i.name);
        if (colour)
            p.put(quint64(i.fill.rgba64()));
        if (i.lines.size() > 0xFFFF) {
            items_.squeeze();
            return;
        }
        p.put(quint16(i.lines.size()));
        for (const QString &line : i.lines)
            fits = fits && p.text(line);
        if (!fits) {
            // Kept as it is for as long as the document.
            items_.squeeze();
            return;
        }
    }
    count_ = items_.size();
    p.bytes_.squeeze();
    packed_ = std::move(p.bytes_);
    texts_ = std::move(p.texts_);
    texts_.squeeze();
    values_ = std::move(p.values_);
    values_.squeeze();
    items_ = {};
}

QVector<Item> Page::items() const
{
    if (packed_.isEmpty())
        return items_;
    QVector<Item> out;
    out.reserve(count_);
    Unpacker u(packed_, texts_, values_);
    for (qsizetype n = 0; n < count_; ++n)
        out.append(u.item());
    return out;
}

std::optional<Item> Page::find(const QString &name) const
{
    for (const Item &i : items())
        if (i.kind == Item::Kind::Text && i.name == name)
            return i;
    return std::nullopt;
}

QVector<Item> Page::all(const QString &name) const
{
    QVector<Item> out;
    for (const Item &i : items())
        if (i.kind == Item::Kind::Text && i.name == name)
            out.append(i);
    return out;
}

double text_width(const QString &text, double points, bool bold)
{
    // Advances of single characters, summed: kerning is off in the report
    // font, so this is the width the painter draws, and far quicker than
    // shaping every text of a long report.
    struct Advances {
        QHash<char16_t, double> of;
        double get(const QFontMetricsF &m, char16_t c)
        {
            auto it = of.constFind(c);
            if (it != of.constEnd())
                return *it;
            return *of.insert(c, m.horizontalAdvance(QChar(c)));
        }
    };
    static Advances regular, heavy;
    Advances &a = bold ? heavy : regular;
    const QFontMetricsF &m = probe(bold);
    double sum = 0;
    for (const QChar c : text)
        sum += a.get(m, c.unicode());
    return sum * mm_per_probe_pixel(points);
}

// Asked for every text of every row: the font is asked once.
double line_height(double points)
{
    static const double spacing = probe(false).lineSpacing();
    return spacing * mm_per_probe_pixel(points);
}

double ascent(double points)
{
    static const double above = probe(false).ascent();
    return above * mm_per_probe_pixel(points);
}

QStringList wrap_text(const QString &text, double width, double points, bool bold)
{
    // Most texts of a report are one short line.
    if (!text.contains(QLatin1Char('\n')) && text_width(text, points, bold) <= width)
        return QStringList{text};
    QStringList out;
    for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
        if (text_width(paragraph, points, bold) <= width) {
            out << paragraph;
            continue;
        }
        QString line;
        const auto flush = [&] {
            out << line;
            line.clear();
        };
        for (const QString &word : paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            if (text_width(candidate, points, bold) <= width) {
                line = candidate;
                continue;
            }
            if (!line.isEmpty())
                flush();
            // A word wider than the box is broken where it must be.
            QString rest = word;
            while (text_width(rest, points, bold) > width && rest.size() > 1) {
                int n = 1;
                while (n < rest.size() && text_width(rest.left(n + 1), points, bold) <= width)
                    ++n;
                out << rest.left(n);
                rest = rest.mid(n);
            }
            line = rest;
        }
        if (!line.isEmpty() || out.isEmpty())
            flush();
    }
    return out;
}

Band &Band::text(const QString &name, double x, double y, double w, const QString &text, Font font,
                 Qt::Alignment align)
{
    Item i;
    // Too long for its box: set smaller rather than run over its neighbours, down to 5 pt.
    double points = font.points;
    const double wide = text_width(text, points, font.bold);
    if (wide > w && w > 0)
        points = std::max(5.0, std::floor(points * w / wide * 10) / 10);
    i.rect = QRectF(x, y, w, line_height(font.points));
    i.lines = QStringList{text};
    i.points = points;
    i.bold = font.bold;
    i.align = align;
    i.name = name;
    items_.append(i);
    return *this;
}

Band &Band::wrapped(const QString &name, double x, double y, double w, double h, const QString &text, Font font,
                    Qt::Alignment align)
{
    Item i;
    // A word wider than the box is set smaller rather than broken, down to 5 pt.
    double points = font.points;
    // No word is wider than the whole text.
    const bool fits = text_width(text, points, font.bold) <= w;
    for (const QString &word : fits ? QStringList() : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const double wide = text_width(word, points, font.bold);
        if (wide > w)
            points = std::max(5.0, std::floor(points * w / wide * 10) / 10);
    }
    i.lines = wrap_text(text, w, points, font.bold);
    const double needed = i.lines.size() * line_height(points);
    i.rect = QRectF(x, y, w, std::max(h, needed));
    i.points = points;
    i.bold = font.bold;
    i.align = align;
    i.name = name;
    items_.append(i);
    // The band keeps the blank it had below the box.
    height_ = std::max(height_, base_height_ + (i.rect.height() - h));
    return *this;
}

Band &Band::line(double x1, double y1, double x2, double y2)
{
    Item i;
    i.kind = Item::Kind::Line;
    i.rect = QRectF(QPointF(x1, y1), QPointF(x2, y2));
    items_.append(i);
    return *this;
}

Band &Band::rule_down(double x, double y)
{
    line(x, y, x, y);
    stretched_.append(int(items_.size()) - 1);
    return *this;
}

Band &Band::fill(double x, double y, double w, double h, const QColor &colour)
{
    Item i;
    i.kind = Item::Kind::Fill;
    i.rect = QRectF(x, y, w, h);
    i.fill = colour;
    fills_.append(i);
    return *this;
}

Band &Band::fill_down(double x, double w, const QColor &colour)
{
    fill(x, 0, w, 0, colour);
    stretched_fills_.append(int(fills_.size()) - 1);
    return *this;
}

Band &Band::reserve(int items)
{
    items_.reserve(items);
    fills_.reserve(items);
    return *this;
}

Band &Band::frame(bool left, bool top, bool right, bool bottom)
{
    left_ = left;
    top_ = top;
    right_ = right;
    bottom_ = bottom;
    return *this;
}

Band &Band::background(const QColor &colour)
{
    background_ = colour;
    return *this;
}

template <class Self> void Band::place_items(Self &&band, QVector<Item> &out, double top, double width)
{
    constexpr bool moving = !std::is_lvalue_reference_v<Self>;
    const double height = band.height_;
    if (band.background_.isValid()) {
        Item f;
        f.kind = Item::Kind::Fill;
        f.rect = QRectF(0, top, width, height);
        f.fill = band.background_;
        out.append(std::move(f));
    }
    const auto put = [&](auto &items, const QVector<int> &stretched, int n) {
        if constexpr (moving)
            out.append(std::move(items[n]));
        else
            out.append(items[n]);
        Item &i = out.last();
        if (stretched.contains(n))
            i.rect.setBottom(height);
        i.rect.translate(0, top);
    };
    for (int n = int(band.fills_.size()) - 1; n >= 0; --n)
        put(band.fills_, band.stretched_fills_, n);
    for (int n = 0; n < band.items_.size(); ++n)
        put(band.items_, band.stretched_, n);
    const auto rule = [&](double x1, double y1, double x2, double y2) {
        Item i;
        i.kind = Item::Kind::Line;
        i.rect = QRectF(QPointF(x1, top + y1), QPointF(x2, top + y2));
        out.append(std::move(i));
    };
    if (band.left_)
        rule(0, 0, 0, height);
    if (band.top_)
        rule(0, 0, width, 0);
    if (band.right_)
        rule(width, 0, width, height);
    if (band.bottom_)
        rule(0, height, width, height);
}

void Band::place_into(QVector<Item> &out, double top, double width) const & { place_items(*this, out, top, width); }

void Band::place_into(QVector<Item> &out, double top, double width) &&
{
    place_items(std::move(*this), out, top, width);
}

QVector<Item> Band::placed(double top, double width) const
{
    QVector<Item> out;
    place_into(out, top, width);
    return out;
}

namespace {

constexpr double same_mm = 1e-6;

// Only fills: rules joined would lose the overlap of their ends that the
// painter's smoothing shows at each joint.
bool may_run(const Item &i) { return i.kind == Item::Kind::Fill && i.rect.width() > 0 && i.rect.height() >= 0; }

bool continues(const Item &run, const Item &i)
{
    return std::abs(i.rect.left() - run.rect.left()) < same_mm && std::abs(i.rect.right() - run.rect.right()) < same_mm
           && std::abs(i.rect.top() - run.rect.bottom()) < same_mm && i.fill == run.fill;
}

// Whether an item drawn after the run's end would be drawn under the run's
// continuation: it reaches below the run's end within its columns. A rule
// counts with its pen (0.2 mm, square ends).
bool reaches_under(const Item &run, const Item &i)
{
    QRectF r = i.rect.normalized();
    if (i.kind == Item::Kind::Line)
        r.adjust(-0.1, -0.1, 0.1, 0.1);
    return r.left() < run.rect.right() - same_mm && r.right() > run.rect.left() + same_mm
           && r.bottom() > run.rect.bottom() + same_mm;
}

} // namespace

void join_runs(QVector<Item> &items)
{
    QVector<Item> out;
    out.reserve(items.size());
    QVector<qsizetype> open; // runs in `out` that may still grow
    for (Item &i : items) {
        const auto run = may_run(i) ? std::find_if(open.begin(), open.end(),
                                                   [&](qsizetype k) { return continues(out[k], i); })
                                    : open.end();
        const qsizetype joined = run != open.end() ? *run : -1;
        // Any other run this item lies under may grow no further: its next
        // piece would come to lie under this one.
        open.erase(std::remove_if(open.begin(), open.end(),
                                  [&](qsizetype k) { return k != joined && reaches_under(out[k], i); }),
                   open.end());
        if (joined >= 0) {
            out[joined].rect.setBottom(i.rect.bottom());
            continue;
        }
        const bool runs = may_run(i);
        out.append(std::move(i));
        if (runs)
            open.append(out.size() - 1);
    }
    items = std::move(out);
}

PageLayout::PageLayout(Document &doc, double width, double height) : doc_(doc), width_(width), height_(height) {}

void PageLayout::new_page()
{
    if (!doc_.pages.isEmpty())
        close_page();
    // A page holds about as many items as the one before it.
    const qsizetype expected = doc_.pages.isEmpty() ? 0 : doc_.pages.last().size();
    doc_.pages.append(Page{});
    doc_.pages.last().open_items().reserve(expected + expected / 8);
    y_ = 0;
    if (page_start) {
        in_start_ = true;
        page_start(*this);
        in_start_ = false;
    }
    start_end_ = y_;
}

void PageLayout::make_room(const Band &band)
{
    if (doc_.pages.isEmpty())
        new_page();
    // A band that does not fit goes to the next page, unless the page holds
    // nothing but its page-start bands (it would not fit on any page then).
    if (!in_start_ && y_ + band.height() > height_ + 1e-9 && y_ > start_end_)
        new_page();
}

void PageLayout::place(const Band &band)
{
    make_room(band);
    band.place_into(doc_.pages.last().open_items(), y_, width_);
    y_ += band.height();
}

void PageLayout::place(Band &&band)
{
    make_room(band);
    const double height = band.height();
    std::move(band).place_into(doc_.pages.last().open_items(), y_, width_);
    y_ += height;
}

void PageLayout::finish()
{
    if (doc_.pages.isEmpty())
        new_page();
    close_page();
}

void PageLayout::close_page()
{
    Page &page = doc_.pages.last();
    join_runs(page.open_items());
    page.pack();
}

} // namespace zire::reports
