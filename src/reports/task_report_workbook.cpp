// Writing the report on completed tasks with libxlsxwriter.
#include "task_report_workbook.h"

#include "number_text.h"
#include "saved_file.h"

#include <QFile>
#include <QTemporaryDir>
#include <xlsxwriter.h>

namespace zire::reports {

namespace {

// Numbers go into the workbook as numbers, empty cells stay empty.
void number_cell(lxw_worksheet *ws, int row, int column, const QString &text, lxw_format *f)
{
    if (text.isEmpty())
        worksheet_write_blank(ws, row, column, f);
    else
        worksheet_write_number(ws, row, column, text.toDouble(), f);
}

void text_cell(lxw_worksheet *ws, int row, int column, const QString &text, lxw_format *f)
{
    // libxlsxwriter takes UTF-8 C strings. The temporary byte array from toUtf8 lives until the
    // end of this full expression, so the pointer stays valid for the whole call.
    worksheet_write_string(ws, row, column, text.toUtf8().constData(), f);
}

// The workbook written by libxlsxwriter into the file at `path`, which it
// truncates first.
bool write_workbook(const TaskReport &report, const QString &path)
{
    // The path is turned into the file system's 8-bit encoding for the C library. A null workbook
    // ends the write before any sheet or format is made.
    lxw_workbook *wb = workbook_new(QFile::encodeName(path).constData());
    if (!wb)
        return false;
    lxw_worksheet *ws = workbook_add_worksheet(wb, "Отчет");
    // Formats belong to the workbook and are released by workbook_close, so none of them is freed
    // here.
    lxw_format *bold = workbook_add_format(wb);
    format_set_bold(bold);
    lxw_format *title = workbook_add_format(wb);
    format_set_bold(title);
    format_set_font_size(title, 12);
    lxw_format *header = workbook_add_format(wb);
    format_set_bold(header);
    format_set_text_wrap(header);
    format_set_border(header, LXW_BORDER_THIN);
    lxw_format *group = workbook_add_format(wb);
    format_set_bold(group);
    format_set_bg_color(group, 0xC8C8C8);
    lxw_format *date = workbook_add_format(wb);
    format_set_num_format(date, "dd.mm.yyyy");

    // Row 0 holds the title and row 1 the period. Row 2 stays empty and the captions go on row 3.
    text_cell(ws, 0, 0, QStringLiteral("Отчет по завершенным заданиям."), title);
    text_cell(ws, 1, 0, period_line(report.from, report.to), nullptr);
    const QStringList captions{"Дата",   "Время", "№ цистерны", "Тип цистерны", "Нефтепродукт",
                               "Уровень", "Темп.С", "Плотн.",     "Объем",        "Масса",
                               "Отн.погр. измерения  (+/-)", "Абс.погр. измерения (+/-)"};
    for (int c = 0; c < captions.size(); ++c)
        text_cell(ws, 3, c, captions[c], header);
    // Twelve widths, one for each of the twelve captions, in libxlsxwriter's character units; the
    // loop below walks columns 0 to 11.
    const double widths[] = {11, 9, 11, 11, 30, 9, 8, 8, 11, 11, 12, 12};
    for (int c = 0; c < 12; ++c)
        worksheet_set_column(ws, c, c, widths[c], nullptr);

    int row = 4;
    // volume and mass are the running sums of the current task and are reset at each group
    // heading. all_volume and all_mass run over the whole report.
    double volume = 0, mass = 0, all_volume = 0, all_mass = 0;
    // Writes a totals row at the current row and moves down one: the label in column 7 and the two
    // sums in columns 8 and 9. Each sum passes through general_number's text, with 1 as its second
    // argument, and back to a double, so the cell holds what that text holds.
    const auto totals = [&](double v, double m, lxw_format *f) {
        text_cell(ws, row, 7, QStringLiteral("Итого:"), f);
        worksheet_write_number(ws, row, 8, general_number(v, 1).toDouble(), f);
        worksheet_write_number(ws, row, 9, general_number(m, 1).toDouble(), f);
        ++row;
    };
    // Rows of one task must lie next to each other, because a group starts wherever the task
    // differs from the row before. Tasks ordered A, A, B, A give three groups, with a subtotal for
    // A twice.
    for (int n = 0; n < report.rows.size(); ++n) {
        const ReportRow &r = report.rows[n];
        // The heading row fills columns 0, 1, 2 and 4 and writes formatted blanks into the other
        // eight columns, so the band covers all twelve.
        if (n == 0 || r.task != report.rows[n - 1].task) {
            text_cell(ws, row, 0, QStringLiteral("Задание №"), group);
            number_cell(ws, row, 1, r.task, group);
            text_cell(ws, row, 2, r.kind, group);
            text_cell(ws, row, 4, r.fio, group);
            for (int c : {3, 5, 6, 7, 8, 9, 10, 11})
                worksheet_write_blank(ws, row, c, group);
            ++row;
            volume = mass = 0;
        }
        // An invalid date leaves column 0 of the row unwritten. A valid one goes in as a date at
        // midnight under the dd.mm.yyyy format.
        if (r.date.isValid()) {
            lxw_datetime d{r.date.year(), r.date.month(), r.date.day(), 0, 0, 0};
            worksheet_write_datetime(ws, row, 0, &d, date);
        }
        text_cell(ws, row, 1, r.time, nullptr);
        text_cell(ws, row, 2, r.car, nullptr);
        text_cell(ws, row, 3, r.car_type, nullptr);
        text_cell(ws, row, 4, r.product, nullptr);
        // The seven remaining texts fill columns 5 to 11 in caption order.
        int c = 5;
        for (const QString *value : {&r.hf, &r.t, &r.p, &r.v, &r.m, &r.pog_proc, &r.pog_m})
            number_cell(ws, row, c++, *value, nullptr);
        ++row;
        // The sums use the numeric volume and mass fields, not the v and m texts written into
        // columns 8 and 9.
        volume += r.volume;
        mass += r.mass;
        all_volume += r.volume;
        all_mass += r.mass;
        // A subtotal follows the last row of its task: either the report ends here or the next row
        // belongs to another task.
        if (n + 1 == report.rows.size() || report.rows[n + 1].task != r.task)
            totals(volume, mass, bold);
    }
    // One empty row separates the last subtotal from the grand total. With no rows at all, the
    // sheet holds only the headings and a grand total of zeros on row 5.
    ++row;
    totals(all_volume, all_mass, bold);
    // workbook_close writes out and frees the workbook; only LXW_NO_ERROR counts as success.
    return workbook_close(wb) == LXW_NO_ERROR;
}

} // namespace

bool save_task_report_workbook(const TaskReport &report, const QString &path)
{
    // libxlsxwriter writes over the file it is given as it goes: it writes a
    // scratch copy, which then goes beside the old file and into its place
    // only whole, as a PDF does.
    QTemporaryDir scratch;
    // The scratch directory and the book in it are removed when scratch goes out of scope, on
    // every return path.
    if (!scratch.isValid())
        return false;
    const QString book = scratch.filePath(QStringLiteral("book.xlsx"));
    // A failed write returns before write_whole_file is ever called for the target path.
    if (!write_workbook(report, book))
        return false;
    QFile made(book);
    if (!made.open(QIODevice::ReadOnly))
        return false;
    // The finished book is copied in 64 KiB pieces into the device that write_whole_file hands
    // over. The lambda's result tells it whether the copy is complete.
    return write_whole_file(path, [&made](QIODevice &out) {
        char buffer[64 * 1024];
        for (;;) {
            const qint64 n = made.read(buffer, sizeof buffer);
            // QIODevice::read returns 0 at the end of the file and -1 on a read error, so only a
            // clean end counts as success.
            if (n <= 0)
                return n == 0;
            // A short write makes the lambda return false.
            if (out.write(buffer, n) != n)
                return false;
        }
    });
}

} // namespace zire::reports
