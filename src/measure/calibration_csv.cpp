// A depot's own calibration tables as a CSV file (type;height_cm;litres), read and checked.
#include "calibration_csv.h"

#include "text1251.h"

#include <QMap>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cmath>
#include <limits>

namespace zire::measure {

CalibrationFileError::CalibrationFileError(int line, const QString &text)
    : std::runtime_error((line > 0 ? QStringLiteral("line %1: ").arg(line) + text : text).toStdString()),
      line_(line), text_(text)
{
}

QString decode_calibration_text(const QByteArray &bytes)
{
    // Any invalid UTF-8 sequence sends the whole file through Windows-1251 instead.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return from_cp1251(bytes);
    // A byte-order mark is removed only on the UTF-8 path.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

namespace {

// One parsed line. In a top row (height 0), litres holds the top height in centimetres, which
// check_type compares with the last row's height.
struct Row {
    int cm = 0;
    qint32 litres = 0;
    int line = 0;
};

QString unquoted(QString field)
{
    field = field.trimmed();
    // Example: "A""B" with its outer quotes becomes A"B. A quote at one end only is kept.
    if (field.size() >= 2 && field.startsWith(QLatin1Char('"')) && field.endsWith(QLatin1Char('"')))
        field = field.mid(1, field.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\"")).trimmed();
    return field;
}

// A whole, non-negative number that fits GTAB's integer columns.
qint32 whole_number(const QString &field, const QString &what, int line)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    bool ok = false;
    const qlonglong n = field.toLongLong(&ok);
    // The pattern turns away signs, blanks and decimals such as "12.5" or "-3", and the bound
    // keeps the cast to qint32 exact.
    if (!digits.match(field).hasMatch() || !ok || n > std::numeric_limits<qint32>::max())
        throw CalibrationFileError(line, QStringLiteral("%1 \"%2\" is not a whole non-negative number").arg(what, field));
    return static_cast<qint32>(n);
}

bool looks_like_data(const QStringList &fields)
{
    static const QRegularExpression number(QStringLiteral("^[-+]?[0-9.,]+$"));
    // Only the first non-blank line is tested. A numeric second field makes it data, so a header
    // such as type;height_cm;litres is skipped but a first data row is kept.
    return fields.size() >= 2 && number.match(unquoted(fields[1])).hasMatch();
}

CalibrationTable check_type(const QString &name, const QVector<Row> &rows, const Row *top_row)
{
    CalibrationTable t;
    t.name = name;
    QMap<int, Row> by_cm;
    // Rows may come in any order; the map sorts them by height.
    for (const Row &r : rows) {
        if (by_cm.contains(r.cm))
            throw CalibrationFileError(r.line, QStringLiteral("centimetre %1 of type %2 doubled (first on line %3)")
                                                   .arg(r.cm).arg(name).arg(by_cm[r.cm].line));
        by_cm.insert(r.cm, r);
    }
    // An empty map is reached only for a type that had a top row alone, since every name in order
    // came from a row or a top, so top_row is set here.
    if (by_cm.isEmpty())
        throw CalibrationFileError(top_row->line, QStringLiteral("type %1 has no centimetre rows").arg(name));
    // Heights must run 1, 2, 3 without a gap. For example, rows at 1, 2 and 4 stop at 4, reporting
    // 3 missing.
    int expected = 1;
    for (const Row &r : std::as_const(by_cm)) {
        if (r.cm != expected)
            throw CalibrationFileError(r.line, QStringLiteral("centimetre %1 of type %2 missing (the table goes on at %3)")
                                                   .arg(expected).arg(name).arg(r.cm));
        // The volume may stay level from one centimetre to the next but never fall.
        if (!t.litres.isEmpty() && r.litres < t.litres.last())
            throw CalibrationFileError(r.line, QStringLiteral("volume of type %1 falls from %2 l at %3 cm to %4 l at %5 cm")
                                                   .arg(name).arg(t.litres.last()).arg(r.cm - 1).arg(r.litres).arg(r.cm));
        t.litres.append(r.litres);
        t.lines.append(r.line);
        ++expected;
    }
    // rows is not empty past this point, which rows.first() below also relies on.
    const int last = by_cm.lastKey();
    t.top_cm = last;
    t.top_line = t.lines.last();
    if (top_row) {
        // The top row must name exactly the last height. With rows up to 150 cm, a top of 149 or
        // 151 is refused.
        if (top_row->litres > last)
            throw CalibrationFileError(top_row->line, QStringLiteral("top %1 cm of type %2 lies beyond the table's rows (last %3 cm)")
                                                          .arg(top_row->litres).arg(name).arg(last));
        if (top_row->litres < last)
            throw CalibrationFileError(top_row->line, QStringLiteral("top %1 cm of type %2 lies below the table's last row (%3 cm)")
                                                          .arg(top_row->litres).arg(name).arg(last));
        t.top_line = top_row->line;
    }
    // first_line is the earliest line of the type, top row included, whatever order the lines came
    // in.
    t.first_line = std::min(rows.first().line, top_row ? top_row->line : rows.first().line);
    for (const Row &r : rows)
        t.first_line = std::min(t.first_line, r.line);
    return t;
}

} // namespace

QVector<CalibrationTable> read_calibration_csv(const QByteArray &bytes, std::optional<double> nominal_litres, bool force)
{
    // Splitting on \n alone keeps line numbers matching the file's. The \r of CRLF endings is
    // removed per line below.
    const QStringList lines = decode_calibration_text(bytes).split(QLatin1Char('\n'));
    QChar separator;
    QStringList order;                 // type names in the order they first appear
    QMap<QString, QVector<Row>> rows;  // by type name
    QMap<QString, Row> tops;           // the height-0 rows
    bool header_seen = false;
    QStringEncoder cp1251("windows-1251");

    for (int i = 0; i < lines.size(); ++i) {
        const int line_no = i + 1;
        const QString line = QString(lines[i]).remove(QLatin1Char('\r'));
        if (line.trimmed().isEmpty())
            continue;
        // The first non-blank line fixes the separator: a semicolon anywhere in it chooses ';',
        // otherwise ','. Every later line is split with that choice.
        if (separator.isNull())
            separator = line.contains(QLatin1Char(';')) ? QLatin1Char(';') : QLatin1Char(',');
        const QStringList fields = line.split(separator);
        if (!header_seen) {
            header_seen = true;
            if (!looks_like_data(fields))
                continue; // the header line
        }
        // split ignores quotes, so a separator inside a quoted name also fails here.
        if (fields.size() != 3)
            throw CalibrationFileError(line_no, QStringLiteral("expected type%1height_cm%1litres").arg(separator));
        const QString name = unquoted(fields[0]);
        if (name.isEmpty())
            throw CalibrationFileError(line_no, QStringLiteral("type name missing"));
        if (name.size() > 4)
            throw CalibrationFileError(line_no, QStringLiteral("type name \"%1\" is longer than 4 characters").arg(name));
        const QByteArray console_bytes = cp1251.encode(name);
        // Each character must become one byte, so a name of at most four characters stays within
        // four bytes.
        if (cp1251.hasError() || console_bytes.size() != name.size())
            throw CalibrationFileError(line_no, QStringLiteral("type name \"%1\" has a character the console cannot carry").arg(name));
        const Row row{whole_number(unquoted(fields[1]), QStringLiteral("height"), line_no),
                      whole_number(unquoted(fields[2]), QStringLiteral("litres"), line_no), line_no};
        // order keeps each type's first appearance, whether by a row or by a top.
        if (!rows.contains(name) && !tops.contains(name))
            order.append(name);
        // Height 0 holds no volume. It is the type's top marker, allowed at most once per type.
        if (row.cm == 0) {
            if (tops.contains(name))
                throw CalibrationFileError(line_no, QStringLiteral("top of type %1 doubled (first on line %2)")
                                                        .arg(name).arg(tops[name].line));
            tops.insert(name, row);
        } else {
            rows[name].append(row);
        }
    }
    if (order.isEmpty())
        throw CalibrationFileError(0, QStringLiteral("no calibration rows in the file"));

    QVector<CalibrationTable> tables;
    for (const QString &name : order) {
        const auto top = tops.constFind(name);
        // rows.value gives an empty list to a type seen only in its top row.
        CalibrationTable t = check_type(name, rows.value(name), top == tops.cend() ? nullptr : &*top);
        if (nominal_litres && !force) {
            // The miss is relative, in percent. For example, a full volume of 61000 l against a
            // nominal 60000 l gives about 1.67. With force set, this check is skipped.
            const double off = (t.full() - *nominal_litres) / *nominal_litres * 100;
            if (std::fabs(off) > nominal_tolerance_pct)
                throw CalibrationFileError(t.top_line, QStringLiteral("full volume of type %1, %2 l, misses the nominal %3 l by %4 % "
                                                                      "(more than %5 %); --force imports it all the same")
                                                           .arg(name).arg(t.full()).arg(*nominal_litres, 0, 'f', 0)
                                                           .arg(off, 0, 'f', 2).arg(nominal_tolerance_pct));
        }
        tables.append(t);
    }
    return tables;
}

} // namespace zire::measure
