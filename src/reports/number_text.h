// Numbers as the reports print them: the general form, zero as "0".
#pragma once
#include <QString>

namespace zire::reports {

// `value` rounded to `decimals` places, without trailing zeros ("260.5", "-100", "0").
QString general_number(double value, int decimals);

} // namespace zire::reports
