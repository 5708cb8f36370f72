// Windows-1251 conversions: the code page of the log, the INI file and the console.
#pragma once
#include <QByteArray>
#include <QString>

namespace zire {
QByteArray to_cp1251(const QString &text);
QString from_cp1251(const QByteArray &bytes);
// The characters of `text` that Windows-1251 cannot hold ("é", "ß"), each once, in order.
QString outside_cp1251(const QString &text);
} // namespace zire
