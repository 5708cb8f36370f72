// Port list from the ports folder, filled from the serial devices on first use.
#include "serial_ports.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>

namespace zire {

namespace {

// Orders names by their text prefix, then by their trailing number.
bool by_port_number(const QString &a, const QString &b)
{
    static const QRegularExpression tail(QStringLiteral("^(.*?)(\\d+)$"));
    const auto ma = tail.match(a), mb = tail.match(b);
    const QString pa = ma.hasMatch() ? ma.captured(1) : a;
    const QString pb = mb.hasMatch() ? mb.captured(1) : b;
    if (pa != pb)
        return pa < pb;
    if (ma.hasMatch() && mb.hasMatch())
        return ma.captured(2).toLongLong() < mb.captured(2).toLongLong();
    return a < b;
}

void fill_from_devices(const QString &ports_folder, const QString &dev_folder)
{
    QDir().mkpath(ports_folder);
    const QDir dev(dev_folder);
    int n = 0;
    for (const char *pattern : {"ttyS*", "ttyUSB*", "ttyACM*"}) {
        QStringList devices = dev.entryList({QString::fromLatin1(pattern)},
                                            QDir::System | QDir::Files | QDir::NoDotAndDotDot);
        std::sort(devices.begin(), devices.end(), by_port_number);
        for (const QString &d : devices)
            QFile::link(dev.filePath(d), QDir(ports_folder).filePath(QStringLiteral("COM%1").arg(++n)));
    }
}

} // namespace

QStringList serial_port_names(const QString &ports_folder, const QString &dev_folder)
{
    if (!QDir(ports_folder).exists())
        fill_from_devices(ports_folder, dev_folder);
    // System lists links whose device is gone too: the console may be plugged in later.
    QStringList names = QDir(ports_folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const QString &s) { return !s.startsWith(QLatin1String("COM")); }),
                names.end());
    std::sort(names.begin(), names.end(), by_port_number);
    return names;
}

} // namespace zire
