// Console simulator process control for tests.
#include "simsupport.h"

#include "testsupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace zire::test {

ConsoleSim::ConsoleSim(const QStringList &args, const QString &port)
{
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start(build_dir() + QStringLiteral("/zire-console-sim"),
                   QStringList{QStringLiteral("--port"), port} + args);
    if (!process_.waitForStarted(10000))
        return;
    const QString line = readLine(10000);
    ready_ = line.startsWith(QStringLiteral("ready ") + port);
    device_ = line.section(QLatin1Char(' '), 2);
}

ConsoleSim::~ConsoleSim()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.write("quit\n");
    if (!process_.waitForFinished(3000)) {
        process_.kill();
        process_.waitForFinished(3000);
    }
}

QString ConsoleSim::readLine(int timeout_ms)
{
    QDeadlineTimer deadline(timeout_ms);
    while (!process_.canReadLine() && !deadline.hasExpired())
        process_.waitForReadyRead(50);
    return QString::fromUtf8(process_.readLine()).trimmed();
}

QString ConsoleSim::command(const QString &line)
{
    process_.write(line.toUtf8() + '\n');
    process_.waitForBytesWritten(3000);
    return readLine(5000);
}

bool wait_until(const std::function<bool()> &done, int timeout_ms)
{
    QDeadlineTimer deadline(timeout_ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

} // namespace zire::test
