// Bands of the report on completed tasks: title, page and column headers, a
// group per task with its totals, the summary.
#include "task_report_layout.h"

#include "number_text.h"

#include <array>
#include <iterator>

namespace zire::reports {

namespace {

// Builds the completed-tasks report as a page model, band by band. TaskReportLayout takes rows in
// task order: a change of task closes the previous group with its totals band and opens a group
// header, and each row becomes a detail band. Its page_start hook puts the page number, the title
// (first page only) and the column headers at the top of each page. finish places the last group's
// totals and the overall summary, then hands the document over; task_report_document drives this
// over a whole TaskReport.
constexpr Band::Font detail_font{8, false};
constexpr Band::Font normal{10, false};
constexpr Band::Font group_font{10, true};
constexpr Band::Font small{7, false};
constexpr Qt::Alignment centred = Qt::AlignHCenter | Qt::AlignVCenter;
const QColor light_grey(0xE8, 0xE8, 0xE8);
const QColor grey(0xC8, 0xC8, 0xC8);

Band page_header_band(int page)
{
    return std::move(Band(5.0).text("QRLabel4", 251.9, 0.6, 25.0, QStringLiteral("Страница № ") + QString::number(page),
                                    {8, false}));
}

Band title_band(const QDate &from, const QDate &to)
{
    Band b(21.2);
    b.text("QRLabel47", 2.1, 2.6, 150, period_line(from, to), normal);
    b.text("title", 114.3, 8.5, 120, "Отчет по завершенным заданиям.", {12, false});
    b.frame_all();
    return b;
}

Band column_header_band()
{
    Band b(12.7);
    for (const auto &[x, caption] : {std::pair{2.1, "Дата"}, std::pair{21.2, "Время"},
                                     std::pair{40.2, "№ цистерны"}, std::pair{66.7, "Тип цистерны"},
                                     std::pair{98.2, "     Нефтепродукт "}, std::pair{152.1, "Уровень"},
                                     std::pair{173.6, "Темп.С"}, std::pair{192.6, "Плотн."},
                                     std::pair{209.6, "Объем"}, std::pair{230.7, "Масса"}})
        b.text("header", x, 4.2, 30, QString::fromUtf8(caption), normal);
    b.wrapped("header", 245.0, 1.0, 15.0, 10.0, "Отн.погр. измерения  (+/-)", small, centred);
    b.wrapped("header", 262.5, 1.0, 14.0, 10.0, "Абс.погр. измерения (+/-)", small, centred);
    b.frame_all();
    return b;
}

Band group_header_band(const ReportRow &r)
{
    Band b(5.8);
    b.text("Задание №", 2.1, 0.6, 25, "Задание №", group_font);
    b.text("NUMTTN", 27.5, 0.6, 45, r.task, group_font);
    b.text("TIP_BD", 74.1, 0.6, 40, r.kind, group_font);
    b.text("FIO", 116.4, 0.6, 150, r.fio, group_font);
    b.background(grey).frame(true, false, true, false);
    return b;
}

struct Field {
    const char *name;
    double left, width;
    bool grey, grows;
    QString ReportRow::*value;
};

// Drives detail_band: each entry gives a column's item name, left edge and width in millimetres,
// whether a light grey strip sits under it and whether its text wraps; value points at the
// ReportRow text printed, and DATE1's null pointer takes the formatted date passed in instead.
const Field fields[] = {
    {"DATE1", 1.3, 15.9, false, true, nullptr},
    {"TIME1", 18.3, 19.8, false, true, &ReportRow::time},
    {"NUM_TC", 39.4, 26.5, false, true, &ReportRow::car},
    {"TIP_TC", 67.2, 19.6, false, false, &ReportRow::car_type},
    {"NAMENP", 88.9, 61.6, true, true, &ReportRow::product},
    {"HF", 153.5, 18.5, false, false, &ReportRow::hf},
    {"T", 173.0, 13.2, true, false, &ReportRow::t},
    {"P", 187.9, 15.9, true, false, &ReportRow::p},
    {"V", 205.8, 18.5, true, false, &ReportRow::v},
    {"M", 226.0, 18.5, true, false, &ReportRow::m},
    {"POG_PROC", 245.5, 13.2, true, false, &ReportRow::pog_proc},
    {"POG_M", 259.8, 15.9, true, false, &ReportRow::pog_m},
};

constexpr int field_count = int(std::size(fields));

// Made once and shared by every row's items.
const std::array<QString, field_count> &field_names()
{
    // A function-local static, so the names are turned into QStrings once, on the first call,
    // rather than for every row.
    static const std::array<QString, field_count> names = [] {
        std::array<QString, field_count> n;
        for (int f = 0; f < field_count; ++f)
            n[f] = QString::fromLatin1(fields[f].name);
        return n;
    }();
    return names;
}

Band detail_band(const ReportRow &r, const QString &date)
{
    Band b(4.2);
    b.reserve(field_count);
    const auto &names = field_names();
    for (int n = 0; n < field_count; ++n) {
        const Field &f = fields[n];
        // For example, n = 0 (DATE1) prints `date`, and n = 1 prints r.time.
        const QString &text = f.value ? r.*(f.value) : date;
        if (f.grey)
            b.fill_down(f.left, f.width, light_grey);
        if (f.grows)
            b.wrapped(names[n], f.left, 0, f.width, 4.2, text, detail_font, centred);
        else
            b.text(names[n], f.left, 0.7, f.width, text, detail_font, Qt::AlignHCenter);
    }
    b.frame(true, false, true, false);
    return b;
}

// The prefix keeps item names apart: a task's totals are "group sum(V)", the summary's "sum(V)";
// sums print with one decimal.
Band totals_band(const QString &prefix, double volume, double mass, bool framed)
{
    Band b(6.6);
    b.text(prefix + "Итого:", 186.3, 1.6, 19, "Итого:", small);
    b.text(prefix + "sum(V)", 205.8, 1.6, 19.3, general_number(volume, 1), small, Qt::AlignHCenter);
    b.text(prefix + "sum(M)", 226.0, 1.6, 18.5, general_number(mass, 1), small, Qt::AlignHCenter);
    if (framed)
        b.frame_all();
    return b;
}

} // namespace

TaskReportLayout::TaskReportLayout(const QDate &from, const QDate &to) : from_(from), to_(to), layout_(doc_)
{
    doc_.title = QStringLiteral("Отчет по завершенным заданиям");
    // Runs at the start of every page, the first included, so page 1 alone carries the title
    // between its number and the column headers.
    layout_.page_start = [this](PageLayout &l) {
        l.place(page_header_band(l.page_number()));
        if (l.page_number() == 1)
            l.place(title_band(from_, to_));
        l.place(column_header_band());
    };
    layout_.finish();
}

void TaskReportLayout::close_group()
{
    layout_.place(totals_band(QStringLiteral("group "), volume_, mass_, true));
}

void TaskReportLayout::add(const ReportRow &r)
{
    // The rows_ test opens a group for the first row even if its task text equals the empty
    // last_task_.
    if (rows_ == 0 || r.task != last_task_) {
        if (rows_ > 0)
            close_group();
        layout_.place(group_header_band(r));
        // The sums restart only after the previous group's totals band has been placed with them.
        volume_ = mass_ = 0;
    }
    // The rows of a task share their date: it is written once for them.
    if (r.date != date_text_.date || date_text_.text.isNull()) {
        date_text_.date = r.date;
        date_text_.text = r.date.toString(QStringLiteral("dd.MM.yyyy"));
    }
    layout_.place(detail_band(r, date_text_.text));
    volume_ += r.volume;
    mass_ += r.mass;
    all_volume_ += r.volume;
    all_mass_ += r.mass;
    last_task_ = r.task;
    ++rows_;
}

Document TaskReportLayout::finish()
{
    // With no rows no group is open, so only the summary, with zero sums, is placed.
    if (rows_ > 0)
        close_group();
    layout_.place(totals_band(QString(), all_volume_, all_mass_, false));
    layout_.finish();
    // doc_ is moved out: nothing may be added to this layout afterwards.
    return std::move(doc_);
}

Document task_report_document(const TaskReport &report, const std::function<void(int, int)> &progress)
{
    TaskReportLayout layout(report.from, report.to);
    const int rows = int(report.rows.size());
    for (int n = 0; n < rows; ++n) {
        layout.add(report.rows[n]);
        // Called at rows 0, 500, 1000 and so on; for 1200 rows that is 0, 500 and 1000, never with
        // the count itself.
        if (progress && n % 500 == 0)
            progress(n, rows);
    }
    return layout.finish();
}

} // namespace zire::reports
