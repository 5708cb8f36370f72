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

} // namespace zire::reports
