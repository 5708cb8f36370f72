// What the benches print beside their figures about the machine they ran on,
// and the processor time they set beside the clock's.
#pragma once

#include <QFile>
#include <QString>

#include <sys/resource.h>
#include <time.h>

namespace zire::bench {

// The machine's load, where the system tells it: the figures of a busy machine wait for it.
inline QString load_average()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    return QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2);
}

// Processor seconds of the child processes waited for so far.
inline double children_cpu_seconds()
{
    rusage used{};
    getrusage(RUSAGE_CHILDREN, &used);
    return double(used.ru_utime.tv_sec + used.ru_stime.tv_sec) +
           double(used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e6;
}

// Processor seconds of this process, every thread (the embedded engine's too):
// on a machine shared with others they move less than the clock does.
inline double process_cpu_seconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

} // namespace zire::bench
