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

QString outside_cp1251(const QString &text)
{
    // The encoder puts a substitute in place of what it cannot hold: a
    // character that does not come back is one of them.
    QString outside;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype width = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString ch = text.mid(i, width);
        if (from_cp1251(to_cp1251(ch)) != ch && !outside.contains(ch))
            outside += ch;
        i += width;
    }
    return outside;
}

} // namespace zire
