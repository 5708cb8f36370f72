// Numbers as the reports print them: the general form, zero as "0".
#pragma once
#include <QSqlRecord>
#include <QString>

namespace zire::reports {

// `value` rounded to `decimals` places, without trailing zeros ("260.5", "-100", "0").
QString general_number(double value, int decimals);

// A column's value as the reports show it: numbers in their general form
// (the driver's binary doubles carry noise below the sixth decimal), texts
// without char padding, NULL blank.
QString value_text(const QSqlRecord &row, const QString &column);

} // namespace zire::reports
