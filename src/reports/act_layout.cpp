// Bands, columns, captions, rules and totals of the acceptance act.
#include "act_layout.h"

#include "number_text.h"
#include "row_list.h"

#include <QSqlRecord>

namespace zire::reports {

namespace {

constexpr Band::Font small{7, false};
constexpr Band::Font small_bold{7, true};
constexpr Band::Font normal{9, false};
constexpr Band::Font heading{9, true};
constexpr Qt::Alignment centred = Qt::AlignHCenter | Qt::AlignVCenter;

// The rule between column i - 1 and column i: midway between them.
double rule_x(int i)
{
    const auto &c = act_columns();
    return (c[i - 1].left + c[i - 1].width + c[i].left) / 2;
}

// Left and right edge of the header cell over columns first..last.
double cell_left(int first) { return first == 0 ? 0 : rule_x(first); }
double cell_right(int last) { return last + 1 == act_columns().size() ? printable_width : rule_x(last + 1); }

// A text with a rule under it up to `rule_end`.
void on_line(Band &b, const QString &name, double x, double y, double rule_end, const QString &text, Band::Font f)
{
    b.text(name, x, y, rule_end - x, text, f);
    const double under = y + line_height(f.points);
    b.line(x, under, rule_end, under);
}

// A caption followed by a rule for handwriting, up to `rule_end`.
void to_write(Band &b, double x, double y, double rule_end, const QString &caption)
{
    b.text(caption, x, y, text_width(caption, 9) + 0.5, caption, normal);
    const double under = y + line_height(9) - 0.6;
    b.line(x + text_width(caption, 9) + 0.5, under, rule_end, under);
}

// An organisation line (name, address, telephone, fax) over its rule: it may
// take a second line, set smaller past two, and pushes what follows down.
struct OrganisationLine {
    QString text;
    double x, rule_end, points = heading.points;
    int lines = 1;

    OrganisationLine(const QString &t, double left, double end) : text(t), x(left), rule_end(end)
    {
        lines = int(wrap_text(text, rule_end - x, points, true).size());
        while (lines > 2 && points > 6) {
            points = std::max(6.0, points - 0.5);
            lines = int(wrap_text(text, rule_end - x, points, true).size());
        }
    }
    double height() const { return lines * line_height(points); }
    // How much lower the rest of the title goes than with one line.
    double extra() const { return std::max(0.0, height() - line_height(heading.points)); }

    void place(Band &b, const QString &name, double y) const
    {
        b.wrapped(name, x, y, rule_end - x, height(), text, {points, true}, Qt::AlignLeft | Qt::AlignTop);
        b.line(x, y + height(), rule_end, y + height());
    }
};

Band title_band(const ActHeader &h)
{
    const OrganisationLine custodian(h.custodian, 12.7, 235.0), bailor(h.bailor, 52.9, 235.0);
    const double d1 = custodian.extra(), d2 = d1 + bailor.extra();
    Band b(57.9 + d2);
    custodian.place(b, "QRLabel18", 3.2);
    b.text("caption", 59.3, 8.7 + d1, 120, "(организация-хранитель,адрес,телефон,факс)", small);
    b.line(12.7, 15.0 + d1, 50.0, 15.0 + d1);
    b.text("caption", 14.8, 15.1 + d1, 40, "(структурное подразделение)", small);
    bailor.place(b, "QRLabel19", 16.4 + d1);
    b.text("caption", 61.4, 21.4 + d2, 120, "(поклажедатель,адрес,телефон,факс)", small);
    b.text("title", 137.6, 29.1 + d2, 20, "А К Т", heading);
    b.text("title", 12.7, 33.9 + d2, 66, "приемки гoрюче-смазочных материалов", heading);
    on_line(b, "QRLabel20", 78.3, 33.3 + d2, 143.0, h.product, heading);
    b.text("caption", 93.1, 38.6 + d2, 40, "наименование ГСМ", small);
    b.text("title", 143.9, 33.9 + d2, 100, "из ж.-д. цистерн(ы),прибывших(ей) партией", heading);
    b.text("title", 27.5, 44.5 + d2, 5, "с", heading);
    on_line(b, "QRLabel57", 33.9, 43.9 + d2, 106.0, h.station, heading);
    b.text("caption", 74.1, 49.5 + d2, 30, "станция отгрузки", small);
    b.text("title", 108.0, 44.5 + d2, 6, "от", heading);
    on_line(b, "QRLabel22", 114.3, 43.9 + d2, 180.0, h.supplier, heading);
    b.text("caption", 137.6, 49.5 + d2, 30, "поставщик", small);
    b.text("title", 182.0, 44.5 + d2, 29, "по накладной №", heading);
    on_line(b, "QRLabel15", 211.7, 43.9 + d2, 238.0, h.waybill, heading);

    // The box of codes at the right: captions and empty cells, each beside its line.
    const double cells = 255.0, cells_end = printable_width;
    for (const auto &[top, caption] : {std::pair{4.0, "по ОКПО"}, std::pair{16.7 + d1, "по ОКПО"},
                                       std::pair{29.4 + d2, "номер"}, std::pair{35.7 + d2, "дата"}}) {
        b.text("codes", 239.2, top, 15, QString::fromUtf8(caption), small);
        b.line(cells, top - 0.8, cells_end, top - 0.8);
        b.line(cells, top + 4.6, cells_end, top + 4.6);
        b.line(cells, top - 0.8, cells, top + 4.6);
        b.line(cells_end, top - 0.8, cells_end, top + 4.6);
    }
    b.text("codes", 218.0, 29.4 + d2, 20, "Договор", small);
    return b;
}

// The seal column is 8.2 mm wide, too narrow for "неисправна" even at 5 pt:
// its texts take the whole cell between its rules, around the same centre.
constexpr int seal_column = 13;
constexpr double rule_clearance = 0.3;
double seal_left() { return rule_x(seal_column) + rule_clearance; }
double seal_width() { return rule_x(seal_column + 1) - rule_clearance - seal_left(); }

Band column_header_band()
{
    Band b(27.5);
    const auto &cols = act_columns();
    const auto single = [&](int i, const QString &text) {
        b.wrapped("header", cols[i].left, 0, cols[i].width, 27.5, text, small, centred);
    };
    const auto lower = [&](int i, double top, const QString &text) {
        b.wrapped("header", cols[i].left, top, cols[i].width, 27.5 - top, text, small, centred);
    };
    const auto over = [&](int first, int last, double top, double bottom, const QString &text) {
        b.wrapped("header", cell_left(first), top, cell_right(last) - cell_left(first), bottom - top, text, small,
                  centred);
        b.line(cell_left(first), bottom, cell_right(last), bottom);
    };
    single(0, "№ пасп. прод.");
    single(1, "№ ж.-д. цистерн");
    single(2, "Тип ж.д. цистерн");
    for (const auto &[first, text] : {std::pair{3, "Высота взлива"}, std::pair{5, "Плотность"},
                                      std::pair{7, "Температура"}, std::pair{10, "Масса( кг.)"}}) {
        over(first, first + 1, 0, 9.0, QString::fromUtf8(text));
        lower(first, 9.0, "по накл.");
        lower(first + 1, 9.0, "фактиче- ски");
        b.rule_down(rule_x(first + 1), 9.0);
    }
    single(9, "Фактическое кол-во(л.)");
    single(12, "Масса воды");
    b.wrapped("header", seal_left(), 0, seal_width(), 27.5, "Пломба отправ. (испр. не испр.)", small, centred);
    over(14, 16, 0, 7.0, "Отклонение ГСМ");
    lower(14, 7.0, "факти- ческое");
    b.rule_down(rule_x(15), 7.0);
    over(15, 16, 7.0, 13.0, "В том числе");
    lower(15, 13.0, "Погреш. на ср-ва измер.(0,5%)");
    lower(16, 13.0, "Естест. убыль 0,014%");
    b.rule_down(rule_x(16), 13.0);
    for (int i : {1, 2, 3, 5, 7, 9, 10, 12, 13, 14})
        b.rule_down(rule_x(i));
    b.frame_all();
    return b;
}

Band detail_band(const QSqlRecord &row)
{
    Band b(4.0);
    for (int i = 0; i < act_columns().size(); ++i) {
        const ActColumn &c = act_columns()[i];
        // The waybill temperature is kept in tenths; the act prints it in
        // degrees beside the measured one.
        const QString text =
            c.field == QLatin1String("T_NAK") ? ui::degrees_from_tenths(row, c.field) : value_text(row, c.field);
        if (i == seal_column)
            b.wrapped(c.field, seal_left(), 0, seal_width(), 4.0, text, small, centred);
        else
            b.wrapped(c.field, c.left, 0, c.width, 4.0, text, small, centred);
    }
    for (int i = 1; i < act_columns().size(); ++i)
        b.rule_down(rule_x(i));
    b.frame(true, false, true, true);
    return b;
}

Band summary_band(const Rows &rows)
{
    Band b(40.2);
    for (const ActColumn &c : act_columns()) {
        if (!QStringList{"M_NAK", "M", "OT_F", "OT_SI", "OT_EU"}.contains(c.field))
            continue;
        double sum = 0;
        for (const QSqlRecord &r : rows)
            if (!r.isNull(c.field))
                sum += r.value(c.field).toDouble();
        b.text("sum(" + c.field + ")", c.left, 0.8, c.width, general_number(sum, 2), small_bold, Qt::AlignHCenter);
    }
    to_write(b, 4.2, 8.5, 130.0, "Излишки ГСМ ");
    to_write(b, 133.3, 8.5, 272.0, "Недостача ГСМ ");
    to_write(b, 4.2, 16.9, 30.8, "Составлен \"");
    to_write(b, 31.8, 16.9, 73.0, " \"");
    to_write(b, 74.1, 16.9, 88.0, "20");
    b.text("г.комиссией в составе:", 88.9, 16.9, text_width("г.комиссией в составе:", 9) + 0.5,
           "г.комиссией в составе:", normal);
    to_write(b, 4.2, 23.3, 110.0, "председателя");
    to_write(b, 112.2, 23.3, 272.0, "кладовщика");
    to_write(b, 4.2, 29.6, 112.0, "ГСМ в количестве");
    to_write(b, 114.3, 29.6, 272.0, "принял начальник");
    b.text("(подпись)", 169.3, 34.4, 20, "(подпись)", small);
    return b;
}

} // namespace

const QVector<ActColumn> &act_columns()
{
    static const QVector<ActColumn> columns{
        {0.5, 9.3, "NUM_PK"},    {11.1, 23.0, "NUM_TC"}, {36.5, 14.6, "TIP_TC"}, {51.9, 14.6, "H_NAK"},
        {68.3, 14.6, "HF"},      {83.6, 14.6, "P_NAK"},  {100.0, 14.6, "P"},     {114.8, 13.2, "T_NAK"},
        {129.6, 12.4, "T"},      {144.5, 20.9, "V"},     {167.7, 14.6, "M_NAK"}, {184.7, 14.6, "M"},
        {201.6, 12.4, "M_WT"},   {216.4, 8.2, "PLOMBA"}, {227.0, 14.6, "OT_F"},  {246.1, 14.6, "OT_SI"},
        {263.0, 12.4, "OT_EU"},
    };
    return columns;
}

Document act_document(const Act &act)
{
    Document doc;
    doc.title = QStringLiteral("Акт приемки");
    PageLayout layout(doc);
    const ActHeader header = act.header;
    layout.page_start = [header](PageLayout &l) {
        if (l.page_number() == 1)
            l.place(title_band(header));
        l.place(column_header_band());
    };
    layout.finish();
    for (const QSqlRecord &row : act.rows)
        layout.place(detail_band(row));
    layout.place(summary_band(act.rows));
    return doc;
}

} // namespace zire::reports
