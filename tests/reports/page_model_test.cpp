// The page model: wrapping, growing bands, framing, page breaks; and the PDF painter.
#include "page_model.h"
#include "page_painter.h"
#include "reports_fixture.h"
#include "testsupport.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

using namespace zire::reports;
using zire::test::pdf_text;

namespace {

// Describes each Line item of a page as "left,top-right,bottom" with one decimal, in item order,
// so that tests can compare rules as plain strings; fills and texts are skipped.
QStringList lines_of(const Page &page)
{
    QStringList out;
    for (const Item &i : page.items())
        if (i.kind == Item::Kind::Line)
            out << QStringLiteral("%1,%2-%3,%4")
                       .arg(i.rect.left(), 0, 'f', 1)
                       .arg(i.rect.top(), 0, 'f', 1)
                       .arg(i.rect.right(), 0, 'f', 1)
                       .arg(i.rect.bottom(), 0, 'f', 1);
    return out;
}

// The top 60 mm of a page drawn at 4 dots a millimetre.
QImage drawn(const Page &page)
{
    // 277 by 60 mm at 4 dots a millimetre is 1108 by 240 pixels, and paint_page is given the same
    // scale of 4.0, so anything drawn below 60 mm falls outside the image and is not compared.
    QImage image(QSize(277 * 4, 60 * 4), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    paint_page(p, page, 4.0);
    return image;
}

} // namespace

TEST(PageModel, TextsWrapToTheirWidthAndKeepTheirLineFeeds)
{
    const QString text = "Дизельное топливо летнее экологического класса К5";
    const QStringList lines = wrap_text(text, 25.0, 8);
    ASSERT_GT(lines.size(), 1);
    // Joining the wrapped lines with single spaces gives the text back, so this wrap breaks only
    // at spaces and drops no characters.
    EXPECT_EQ(lines.join(' '), text);
    for (const QString &l : lines)
        EXPECT_LE(text_width(l, 8), 25.0) << l.toStdString();
    EXPECT_EQ(wrap_text("Бензин", 25.0, 8), QStringList{"Бензин"});
    // An empty text still yields one empty line rather than an empty list.
    EXPECT_EQ(wrap_text("", 25.0, 8), QStringList{""});
    // A line feed starts a new line even though 100 mm would hold both words.
    EXPECT_EQ(wrap_text("Высота\nвзлива", 100.0, 8), (QStringList{"Высота", "взлива"}));
    // A word wider than its box is broken, not lost.
    EXPECT_EQ(wrap_text("0123456789012345", 5.0, 8).join(""), "0123456789012345");
    // Arial metrics: ten digits of 8 pt are 10 * 0.556 em wide.
    EXPECT_NEAR(text_width("0123456789", 8), 10 * 0.556 * 8 * 25.4 / 72, 0.05);
    // The expected height is 10 pt × 1.15 × 25.4 / 72 ≈ 4.06 mm.
    EXPECT_NEAR(line_height(10), 10 * 1.15 * 25.4 / 72, 0.2);
}

TEST(PageModel, ABandGrowsToItsLongestTextAndItsRulesAndFrameFollow)
{
    // The 4.2 mm is outgrown: the wrapped name takes at least two lines of line_height(8) ≈ 3.25
    // mm each, and the band's height becomes lines × line_height(8).
    Band b(4.2);
    b.text("DATE1", 1.3, 0, 15.9, "01.02.2026", {8, false}, Qt::AlignHCenter)
        .wrapped("NAMENP", 88.9, 0, 61.6, 4.2, QString("Дизельное топливо летнее экологического класса К5"), {8, false})
        .rule_down(150.0)
        .frame(true, false, true, false)
        .background(Qt::lightGray);
    const int lines = int(wrap_text(QString("Дизельное топливо летнее экологического класса К5"), 61.6, 8).size());
    ASSERT_GE(lines, 2);
    EXPECT_NEAR(b.height(), lines * line_height(8), 1e-9);

    // Six items are expected: the background, the two texts, the rule at 150 mm, and the two frame
    // sides that the flags given here produce at x = 0 and x = 277.
    const QVector<Item> items = b.placed(100.0, 277.0);
    ASSERT_EQ(items.size(), 6);
    EXPECT_EQ(items[0].kind, Item::Kind::Fill); // the background goes under everything
    EXPECT_EQ(items[0].rect, QRectF(0, 100, 277, b.height()));
    EXPECT_EQ(items[1].name, "DATE1");
    EXPECT_EQ(items[1].rect.topLeft(), QPointF(1.3, 100));
    EXPECT_EQ(items[2].lines.size(), lines);
    const Page p(items);
    // The bottom is formatted with one decimal so that it matches the strings lines_of builds.
    const QString bottom = QString::number(100 + b.height(), 'f', 1);
    EXPECT_EQ(lines_of(p), (QStringList{"150.0,100.0-150.0," + bottom, "0.0,100.0-0.0," + bottom,
                                        "277.0,100.0-277.0," + bottom}));
}

TEST(PageModel, AWordWiderThanItsBoxIsSetSmallerInsteadOfBroken)
{
    Band b(4.0);
    // At 7 pt "исправна" does not fit 8.2 mm. It stays one line at a smaller size, 5 pt or more,
    // so the band keeps its 4.0 mm.
    b.wrapped("PLOMBA", 216.4, 0, 8.2, 4.0, "исправна", {7, false});
    // A copy: the list placed() returns ends with this statement.
    const Item i = b.placed(0, 277).first();
    EXPECT_EQ(i.lines, QStringList{"исправна"});
    EXPECT_LT(i.points, 7.0);
    EXPECT_GE(i.points, 5.0);
    EXPECT_LE(text_width("исправна", i.points), 8.2);
    EXPECT_EQ(b.height(), 4.0);
}

TEST(PageModel, BandsThatDoNotFitStartANewPageWithItsPageStartBands)
{
    Document doc;
    PageLayout layout(doc);
    // The layout runs page_start as each page begins, with page_number() already giving the new
    // page's number; only page 1 gets the extra 21.2 mm band.
    layout.page_start = [](PageLayout &l) {
        l.place(Band(5.0).text("page", 251.9, 0, 25, "Страница № " + QString::number(l.page_number()), {8, false}));
        if (l.page_number() == 1)
            l.place(Band(21.2).frame_all());
        l.place(Band(12.7).frame_all());
    };
    for (int n = 0; n < 40; ++n)
        layout.place(Band(4.2).text("row", 0, 0, 20, QString::number(n), {8, false}));
    layout.finish();

    // Page 1: 5 + 21.2 + 12.7 = 38.9 mm of headers, then 35 rows of 4.2 mm
    // (190 - 38.9 = 151.1); page 2: 17.7 mm of headers, then the last 4.
    ASSERT_EQ(doc.pages.size(), 2);
    EXPECT_EQ(doc.pages[0].find("page")->text(), "Страница № 1");
    EXPECT_EQ(doc.pages[1].find("page")->text(), "Страница № 2");
    EXPECT_EQ(doc.pages[0].all("row").size(), 35);
    // Page 1 holds 35 rows because 35 × 4.2 = 147 ≤ 151.1 while 36 × 4.2 = 151.2 does not fit. Row
    // 35 therefore opens page 2, and 40 − 35 = 5 rows land there.
    EXPECT_EQ(doc.pages[1].all("row").size(), 5);
    EXPECT_EQ(doc.pages[1].all("row").first().text(), "35");
    EXPECT_NEAR(doc.pages[1].all("row").first().rect.top(), 17.7, 1e-9);
    // The last row on page 1 ends at 38.9 + 35 × 4.2 = 185.9 mm.
    EXPECT_LE(doc.pages[0].all("row").last().rect.top() + 4.2, printable_height);
}

TEST(PageModel, AnEmptyDocumentStillHasItsFirstPage)
{
    Document doc;
    PageLayout layout(doc);
    layout.page_start = [](PageLayout &l) { l.place(Band(5.0).text("page", 0, 0, 25, "Страница № 1", {8, false})); };
    // With nothing placed, finish still opens page 1 and runs page_start on it.
    layout.finish();
    ASSERT_EQ(doc.pages.size(), 1);
    EXPECT_TRUE(doc.pages[0].find("page"));
}

// Rows of grey columns between framed bands, as the report lays them out.
TEST(PageModel, FillsRunningDownBandsBecomeOneItemAndThePageLooksTheSame)
{
    // Each row puts grey fills under two columns, and they are drawn before that row's texts;
    // place_into appends the band's items at height y across 277 mm.
    const auto row = [](const QString &text) {
        Band b(4.2);
        b.fill_down(88.9, 61.6, Qt::lightGray)
            .wrapped("NAMENP", 88.9, 0, 61.6, 4.2, text, {8, false})
            .fill_down(205.8, 18.5, Qt::lightGray)
            .text("V", 205.8, 0.7, 18.5, "80123.4", {8, false}, Qt::AlignHCenter)
            .frame(true, false, true, false);
        return b;
    };
    Band group(5.8);
    group.text("NUMTTN", 27.5, 0.6, 45, "12", {10, true}).background(Qt::lightGray).frame_all();
    QVector<Item> before;
    double y = 0;
    for (const Band &b : {row("Бензин"), row("Дизельное топливо летнее экологического класса К5"), row("Бензин"),
                          group, row("Бензин"), row("Бензин")}) {
        // y advances by each band's height, so the fills of consecutive rows touch end to end.
        b.place_into(before, y, 277);
        y += b.height();
    }
    QVector<Item> after = before;
    join_runs(after);

    // Each column's grey is one item from the top to the group band, whose
    // own grey would lie under its continuation, and one after it; no row's
    // text is drawn under a later grey.
    QStringList fills;
    for (const Item &i : after)
        if (i.kind == Item::Kind::Fill)
            fills << QStringLiteral("%1,%2-%3").arg(i.rect.left()).arg(i.rect.top(), 0, 'f', 1).arg(i.rect.bottom(), 0, 'f', 1);
    // The only fill wider than 270 mm is the group's background across the full 277 mm; -1 means
    // it was not found.
    const double group_top = [&] {
        for (const Item &i : before)
            if (i.kind == Item::Kind::Fill && i.rect.width() > 270)
                return i.rect.top();
        return -1.0;
    }();
    const QString g = QString::number(group_top, 'f', 1), end = QString::number(y, 'f', 1);
    const QString g2 = QString::number(group_top + 5.8, 'f', 1);
    EXPECT_EQ(fills, (QStringList{"205.8,0.0-" + g, "88.9,0.0-" + g, "0," + g + "-" + g2, "205.8," + g2 + "-" + end,
                                  "88.9," + g2 + "-" + end}));
    EXPECT_EQ(lines_of(Page(after)), lines_of(Page(before))) << "rules stay as they were";
    // No fill may come later in the list than a text it overlaps, since it would be painted over
    // that text.
    for (qsizetype n = 0; n < after.size(); ++n) {
        for (qsizetype m = n + 1; m < after.size(); ++m) {
            if (after[n].kind == Item::Kind::Text && after[m].kind == Item::Kind::Fill) {
                EXPECT_FALSE(after[n].rect.intersects(after[m].rect)) << after[n].text().toStdString();
            }
        }
    }

    EXPECT_EQ(drawn(Page(after)), drawn(Page(before)));
    // Before joining there are 5 rows × 2 fills plus the group's fill, 11 in all; after joining
    // there are 5, so 6 items fewer.
    EXPECT_EQ(after.size(), before.size() - 6);

    // Two colours in turn down the same column: a piece is never joined to a
    // run that another colour was drawn over in between.
    const auto fill = [](double top, Qt::GlobalColor colour) {
        Item i;
        i.kind = Item::Kind::Fill;
        i.rect = QRectF(0, top, 10, 5);
        i.fill = colour;
        return i;
    };
    // The two blue pieces touch with nothing drawn over them in between, so they join. The two red
    // pieces cannot join, because blue is drawn between them, which leaves 3 items.
    const QVector<Item> turns = {fill(0, Qt::red), fill(0, Qt::blue), fill(5, Qt::blue), fill(5, Qt::red)};
    QVector<Item> joined = turns;
    join_runs(joined);
    EXPECT_EQ(joined.size(), 3);
    EXPECT_EQ(drawn(Page(joined)), drawn(Page(turns)));
    // Pixel (20, 30) at 4 dots a millimetre is at 5 mm across, 7.5 mm down, inside the lower
    // piece, where red is drawn last.
    EXPECT_EQ(drawn(Page(joined)).pixelColor(20, 30), QColor(Qt::red)) << "the lower half stays red";
}

// A finished page keeps its items packed: every field comes back as it was,
// texts and measures repeated row after row are kept once, and the page
// draws the same.
TEST(PageModel, APackedPageGivesBackEveryItemAsItWas)
{
    QVector<Item> items;
    double y = 0;
    // Three rows repeat the same texts, sizes and measures, which gives packing something to keep
    // once.
    for (const char *product : {"Бензин", "Дизельное топливо летнее экологического класса К5", "Бензин"}) {
        Band row(4.2);
        row.text("NUM_TC", 1.3, 0, 20, "51234567", {8, true}, Qt::AlignRight | Qt::AlignVCenter)
            .wrapped("NAME_NP", 21.3, 0, 30, 4.2, product, {8, false})
            .text("M", 51.3, 0, 5, "123456,7", {8, false})
            .fill_down(21.3, 30, QColor(0xE0, 0xE0, 0xE0))
            .rule_down(51.3)
            .line(0, 0.1, 277, 0.1)
            .frame_all();
        row.place_into(items, y, 277);
        y += row.height();
    }
    // A fill with fractional, near-zero measures and a translucent colour, plus items with an
    // empty first line and with no lines at all, test that packing gives back every field exactly.
    Item odd;
    odd.kind = Item::Kind::Fill;
    odd.rect = QRectF(-1.0 / 3, 1e-7, 0.1 + 0.2, 190);
    odd.fill = QColor(10, 20, 30, 40);
    odd.name = "odd";
    items << odd;
    Item blank_line;
    blank_line.lines = {"", "вторая строка"};
    blank_line.name = "two lines";
    Item no_lines;
    no_lines.name = "no lines";
    items << blank_line << no_lines;

    Page page(items);
    ASSERT_FALSE(page.packed());
    page.pack();
    ASSERT_TRUE(page.packed());
    // size counts items whether or not the page is packed.
    EXPECT_EQ(page.size(), items.size());
    // Measures are printed with 17 significant digits, so any two different doubles print
    // differently. The line count is added because joining an empty list and a list of one empty
    // line both give "".
    const auto fields = [](const Item &i) {
        return QStringLiteral("%1|%2,%3,%4,%5|%6:%12|%7|%8|%9|%10|%11")
            .arg(int(i.kind))
            .arg(i.rect.x(), 0, 'g', 17)
            .arg(i.rect.y(), 0, 'g', 17)
            .arg(i.rect.width(), 0, 'g', 17)
            .arg(i.rect.height(), 0, 'g', 17)
            .arg(i.lines.join("/"))
            .arg(i.points, 0, 'g', 17)
            .arg(i.bold)
            .arg(int(i.align))
            .arg(i.fill.isValid() ? i.fill.name(QColor::HexArgb) : "none")
            .arg(i.name)
            .arg(i.lines.size());
    };
    QStringList before, after;
    for (const Item &i : items)
        before << fields(i);
    for (const Item &i : page.items())
        after << fields(i);
    EXPECT_EQ(after, before);
    EXPECT_EQ(page.all("NUM_TC").size(), 3);
    ASSERT_TRUE(page.find("NAME_NP"));
    EXPECT_EQ(page.find("NAME_NP")->text(), "Бензин");
    EXPECT_FALSE(page.find("nothing"));

    EXPECT_EQ(drawn(page), drawn(Page(items)));

    // A page whose measures would not fit the packed form's indices stays as it is.
    QVector<Item> many(70000);
    for (qsizetype n = 0; n < many.size(); ++n)
        many[n].rect = QRectF(n * 0.001, 0, 1, 1);
    Page crowded(many);
    crowded.pack();
    EXPECT_FALSE(crowded.packed());
    ASSERT_EQ(crowded.size(), many.size());
    EXPECT_EQ(crowded.items().last().rect, many.last().rect);

    // A layout packs each page as it finishes it; one opened again is whole.
    Document doc;
    PageLayout layout(doc);
    // No page_start here, so the 60 framed rows simply overflow onto a second page.
    for (int n = 0; n < 60; ++n)
        layout.place(Band(4.2).text("row", 0, 0, 40, "Цистерна " + QString::number(n), {8, false}).frame_all());
    layout.finish();
    ASSERT_EQ(doc.pages.size(), 2);
    EXPECT_TRUE(doc.pages[0].packed());
    EXPECT_TRUE(doc.pages[1].packed());
    const qsizetype count = doc.pages[1].size();
    // open_items gives the items for changing and leaves the page unpacked, so size now counts the
    // appended item.
    doc.pages[1].open_items().append(Item{});
    EXPECT_FALSE(doc.pages[1].packed());
    EXPECT_EQ(doc.pages[1].size(), count + 1);
    // The rows split across the pages add up to 60, so none is lost in packing.
    EXPECT_EQ(doc.pages[0].all("row").size() + doc.pages[1].all("row").size(), 60);
    EXPECT_EQ(doc.pages[1].all("row").last().text(), "Цистерна 59");
}

TEST(PagePainter, APdfCarriesEveryPageWithItsTextsWhereTheyStand)
{
    Document doc;
    doc.title = "Проба";
    PageLayout layout(doc);
    layout.page_start = [](PageLayout &l) {
        // Only a 5 mm header per page, so page 1 takes 44 rows of 4.2 mm within 190 − 5 = 185 mm,
        // and row 49 falls on page 2.
        l.place(Band(5.0).text("page", 251.9, 0, 25, "Страница № " + QString::number(l.page_number()), {8, false}));
    };
    for (int n = 0; n < 50; ++n)
        layout.place(Band(4.2).text("row", 0, 0, 40, "Цистерна " + QString::number(n), {8, false}).frame_all());
    QTemporaryDir dir;
    const QString path = dir.filePath("p.pdf");
    // The progress hears of every page before it is drawn.
    QStringList heard;
    // save_pdf calls the callback with the page's index from 0 and the page count before drawing
    // it; returning true lets the drawing go on.
    ASSERT_TRUE(save_pdf(doc, path, [&](int page, int pages) {
        heard << QStringLiteral("%1/%2").arg(page).arg(pages);
        return true;
    }));
    QStringList every;
    for (int n = 0; n < doc.pages.size(); ++n)
        every << QStringLiteral("%1/%2").arg(n).arg(doc.pages.size());
    EXPECT_EQ(heard, every);
    ASSERT_GT(every.size(), 1);
    const QString text = pdf_text(path);
    // The extracted text separates pages with form feeds; empty parts are dropped.
    const QStringList pages = text.split('\f', Qt::SkipEmptyParts);
    ASSERT_GE(pages.size(), 2) << text.toStdString();
    EXPECT_TRUE(pages[0].contains("Страница № 1"));
    EXPECT_TRUE(pages[0].contains("Цистерна 0"));
    EXPECT_TRUE(pages[1].contains("Страница № 2"));
    EXPECT_TRUE(pages[1].contains("Цистерна 49"));
}
