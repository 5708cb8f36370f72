// The general form of report numbers.
#include "number_text.h"

#include <QVariant>
#include <cmath>

namespace zire::reports {

QString general_number(double value, int decimals)
{
    static constexpr double powers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const double scale = decimals >= 0 && decimals <= 15 ? powers[decimals] : std::pow(10.0, decimals);
    const double scaled = std::round(value * scale);
    // A year's report prints half a million numbers: below 4e15 units of the
    // last place the double nearest to scaled/scale prints back as exactly
    // those digits, so they are written from the integer directly.
    if (decimals >= 0 && decimals <= 15 && std::fabs(scaled) < 4e15) {
        const qint64 units = qint64(std::fabs(scaled));
        if (units == 0)
            return QStringLiteral("0");
        char digits[40];
        int end = sizeof digits, places = decimals;
        qint64 rest = units;
        // The fraction, its trailing zeros left out.
        bool fraction = false;
        for (; places > 0; --places, rest /= 10) {
            const int d = int(rest % 10);
            if (d != 0 || fraction) {
                digits[--end] = char('0' + d);
                fraction = true;
            }
        }
        if (fraction)
            digits[--end] = '.';
        do {
            digits[--end] = char('0' + rest % 10);
            rest /= 10;
        } while (rest > 0);
        if (scaled < 0)
            digits[--end] = '-';
        return QString::fromLatin1(digits + end, qsizetype(sizeof digits) - end);
    }
    double r = scaled / scale;
    if (r == 0)
        r = 0; // no "-0"
    // Fixed form always: the shortest form would print round masses as "1e+05".
    QString s = QString::number(r, 'f', decimals);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    return s;
}

QString value_text(const QSqlRecord &row, const QString &column)
{
    const QVariant v = row.value(column);
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::Double)
        return general_number(v.toDouble(), 6);
    return v.toString().trimmed();
}

} // namespace zire::reports
