// The general form of report numbers.
#include "number_text.h"

#include <QVariant>
#include <cmath>

namespace zire::reports {

QString general_number(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    double r = std::round(value * scale) / scale;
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
