// Windows-1251 through Qt's string converters (ICU behind them).
#include "text1251.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace zire {

QByteArray to_cp1251(const QString &text)
{
    QStringEncoder enc("windows-1251");
    return enc.encode(text);
}

QString from_cp1251(const QByteArray &bytes)
{
    QStringDecoder dec("windows-1251");
    return dec.decode(bytes);
}

} // namespace zire
