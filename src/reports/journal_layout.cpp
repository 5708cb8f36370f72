// Bands of the printed journal of changes: page number, title, column header, one band per event.
#include "journal_layout.h"

#include "journal.h"
#include "task_report_store.h"

#include <algorithm>

namespace zire::reports {

namespace {

constexpr Band::Font detail_font{7, false};
constexpr Band::Font header_font{8, true};
constexpr Band::Font normal{10, false};
const QColor grey(0xC8, 0xC8, 0xC8);

Band page_header_band(int page)
{
    return std::move(Band(5.0).text("page", 251.9, 0.6, 25.0, QStringLiteral("Страница № ") + QString::number(page),
                                    {8, false}));
}

QString filter_line(const JournalFilter &f)
{
    QStringList parts;
    parts << (f.kind.isEmpty() ? QStringLiteral("Вид изменения: все") : QStringLiteral("Вид изменения: ") + journal_kind_caption(f.kind));
    if (!f.num_tc.trimmed().isEmpty())
        parts << QStringLiteral("№ цистерны: ") + f.num_tc.trimmed();
    if (!f.numttn.trimmed().isEmpty())
        parts << QStringLiteral("№ задания: ") + f.numttn.trimmed();
    return parts.join(QStringLiteral(";  "));
}

Band title_band(const JournalFilter &f)
{
    Band b(19.0);
    b.text("title", 2.1, 1.5, 150, QStringLiteral("Журнал изменений"), {12, true});
    b.text("period", 2.1, 8.0, 150, period_line(f.from, f.to), normal);
    b.text("filter", 2.1, 13.0, 270, filter_line(f), normal);
    return b;
}

Band column_header_band()
{
    Band b(6.0);
    double x = 0;
    for (const JournalColumn &c : journal_columns()) {
        b.wrapped("header", x, 1.0, c.print_width, 4.0, c.title, header_font);
        x += c.print_width;
        if (x < printable_width)
            b.rule_down(x);
    }
    b.background(grey).frame_all();
    return b;
}

// The band of an event's cells (a column's text, or empty on a continuation).
Band event_band(const QStringList &cells)
{
    Band b(4.0);
    double x = 0;
    const QVector<JournalColumn> &columns = journal_columns();
    for (int i = 0; i < columns.size(); ++i) {
        const JournalColumn &c = columns[i];
        b.wrapped(c.title, x + 0.5, 0.5, c.print_width - 1.0, 3.0, cells.value(i), detail_font,
                  Qt::AlignLeft | Qt::AlignTop);
        x += c.print_width;
        if (x < printable_width)
            b.rule_down(x);
    }
    b.frame(true, false, true, true);
    return b;
}

// Room for an event under the page header, the title and the column header.
constexpr double event_room = printable_height - 5.0 - 19.0 - 6.0;

// An event's bands: one, unless its before and after (a schema upgrade lists
// every statement) are taller than a page; then their lines go on in bands of
// their own, so that nothing runs off the page's bottom.
QVector<Band> event_bands(const QSqlRecord &row)
{
    const QVector<JournalColumn> &columns = journal_columns();
    QStringList cells;
    for (const JournalColumn &c : columns)
        cells << c.text(row);
    const int before = int(columns.size()) - 2, after = int(columns.size()) - 1;
    QStringList before_lines = cells[before].split(QLatin1Char('\n'));
    QStringList after_lines = cells[after].split(QLatin1Char('\n'));
    QVector<Band> bands;
    for (;;) {
        Band whole = event_band(cells);
        const qsizetype lines = std::max(before_lines.size(), after_lines.size());
        if (whole.height() <= event_room || lines <= 1) {
            bands.append(std::move(whole));
            return bands;
        }
        // The most lines of before and after that still fit (at least one).
        const auto fits = [&](qsizetype n) {
            QStringList part = cells;
            part[before] = before_lines.mid(0, n).join(QLatin1Char('\n'));
            part[after] = after_lines.mid(0, n).join(QLatin1Char('\n'));
            return event_band(part).height() <= event_room;
        };
        qsizetype fit = 1, too_many = lines;
        while (too_many - fit > 1) {
            const qsizetype n = (fit + too_many) / 2;
            (fits(n) ? fit : too_many) = n;
        }
        QStringList part = cells;
        part[before] = before_lines.mid(0, fit).join(QLatin1Char('\n'));
        part[after] = after_lines.mid(0, fit).join(QLatin1Char('\n'));
        bands.append(event_band(part));
        before_lines = before_lines.mid(fit);
        after_lines = after_lines.mid(fit);
        // The continuation carries only the rest of before and after.
        cells = QStringList(int(columns.size()), QString());
        cells[before] = before_lines.join(QLatin1Char('\n'));
        cells[after] = after_lines.join(QLatin1Char('\n'));
    }
}

} // namespace

Document journal_document(const JournalFilter &filter, const Rows &rows)
{
    Document doc;
    doc.title = QStringLiteral("Журнал изменений");
    PageLayout layout(doc);
    layout.page_start = [&filter](PageLayout &l) {
        l.place(page_header_band(l.page_number()));
        if (l.page_number() == 1)
            l.place(title_band(filter));
        l.place(column_header_band());
    };
    for (const QSqlRecord &row : rows)
        for (Band &b : event_bands(row))
            layout.place(std::move(b));
    layout.finish();
    return doc;
}

} // namespace zire::reports
