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
    return QVariant(r).toString();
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
