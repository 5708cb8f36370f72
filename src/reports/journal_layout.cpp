// Bands of the printed journal of changes: page number, title, column header, one band per event.
#include "journal_layout.h"

#include "journal.h"
#include "task_report_store.h"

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

Band event_band(const QSqlRecord &row)
{
    Band b(4.0);
    double x = 0;
    for (const JournalColumn &c : journal_columns()) {
        b.wrapped(c.title, x + 0.5, 0.5, c.print_width - 1.0, 3.0, c.text(row), detail_font,
                  Qt::AlignLeft | Qt::AlignTop);
        x += c.print_width;
        if (x < printable_width)
            b.rule_down(x);
    }
    b.frame(true, false, true, true);
    return b;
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
        layout.place(event_band(row));
    layout.finish();
    return doc;
}

} // namespace zire::reports
