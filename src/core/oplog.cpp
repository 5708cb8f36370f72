// Operation log writing and monthly rotation.
#include "oplog.h"

#include "paths.h"
#include "text1251.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>

namespace zire {

static QString month_file(int month)
{
    return data_file(QStringLiteral("Prot%1.txt").arg(month, 2, 10, QLatin1Char('0')));
}

void write_log(const QString &message)
{
    QFile f(data_file(QStringLiteral("Prot.txt")));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    const QDateTime now = QDateTime::currentDateTime();
    const QString line = now.toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char(' ')
        + now.toString(QStringLiteral("hh:mm:ss")) + QLatin1Char(' ') + message;
    f.write(to_cp1251(line));
}

void rotate_log(const QDate &today)
{
    if (today.day() > 10) {
        const int previous = today.month() == 1 ? 12 : today.month() - 1;
        QFile::remove(month_file(previous));
    }
    const QString current = data_file(QStringLiteral("Prot.txt"));
    QFile run(current);
    if (run.open(QIODevice::ReadOnly)) {
        QFile month(month_file(today.month()));
        if (month.open(QIODevice::WriteOnly | QIODevice::Append)) {
            char block[512];
            qint64 n;
            while ((n = run.read(block, sizeof block)) > 0)
                month.write(block, n);
        }
        run.close();
    }
    QFile::remove(current);
}

} // namespace zire
