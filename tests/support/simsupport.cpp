// Console simulator process control for tests.
#include "simsupport.h"

#include "paths.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace zire::test {

const QByteArray ConsoleSim::poll_frame = hex("55 56 05 03 00 0D");
const QByteArray ConsoleSim::link_check_frame = hex("55 56 07 03 00 0D");

QByteArray hex(const char *text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

QString spaced_hex(const QByteArray &bytes) { return QString::fromLatin1(bytes.toHex(' ').toUpper()); }

ConsoleSim::ConsoleSim(const QStringList &args, const QString &port) : port_(port)
{
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start(build_dir() + QStringLiteral("/zire-console-sim"),
                   QStringList{QStringLiteral("--port"), port} + args);
    if (!process_.waitForStarted(10000)) {
        error_ = QStringLiteral("cannot start ") + process_.program();
        return;
    }
    const QString first = line(10000);
    ready_ = first.startsWith(QStringLiteral("ready ") + port + QLatin1Char(' '));
    if (!ready_) {
        error_ = QStringLiteral("no ready line but \"") + first + QStringLiteral("\": ")
            + QString::fromLocal8Bit(process_.readAllStandardError());
        return;
    }
    device_ = first.section(QLatin1Char(' '), 2);
}

ConsoleSim::~ConsoleSim()
{
    if (fd_ >= 0)
        ::close(fd_);
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.write("quit\n");
    if (!process_.waitForFinished(3000)) {
        process_.kill();
        process_.waitForFinished(3000);
    }
}

QString ConsoleSim::line(int timeout_ms)
{
    QDeadlineTimer deadline(timeout_ms);
    while (!process_.canReadLine() && !deadline.hasExpired() && process_.state() != QProcess::NotRunning)
        process_.waitForReadyRead(50);
    return QString::fromUtf8(process_.readLine()).trimmed();
}

QString ConsoleSim::command(const QString &text)
{
    process_.write(text.toUtf8() + '\n');
    process_.waitForBytesWritten(3000);
    return line(5000);
}

int ConsoleSim::received()
{
    const QString answer = command(QStringLiteral("received"));
    bool ok = false;
    const int n = answer.section(QLatin1Char(' '), 2, 2).toInt(&ok);
    return answer.startsWith(QLatin1String("ok received ")) && ok ? n : -1;
}

bool ConsoleSim::waitReceived(int total, int timeout_ms)
{
    QDeadlineTimer deadline(timeout_ms);
    while (received() < total) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(5);
    }
    return true;
}

bool ConsoleSim::unplug(double seconds)
{
    return command(QStringLiteral("unplug %1").arg(seconds)).startsWith(QLatin1String("ok unplug "));
}

void ConsoleSim::closeLine()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool ConsoleSim::openLine()
{
    if (!ready_)
        return false;
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    const QString link = ports_folder() + port_;
    fd_ = ::open(QFile::encodeName(link).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0) {
        error_ = QStringLiteral("cannot open ") + link;
        return false;
    }
    termios tio{};
    tcgetattr(fd_, &tio);
    cfmakeraw(&tio);
    cfsetispeed(&tio, B9600);
    cfsetospeed(&tio, B9600);
    tcsetattr(fd_, TCSANOW, &tio);
    return true;
}

void ConsoleSim::send(const QByteArray &bytes)
{
    ASSERT_EQ(::write(fd_, bytes.constData(), size_t(bytes.size())), bytes.size());
}

QByteArray ConsoleSim::receive(int count, int timeout_ms)
{
    QByteArray got;
    QDeadlineTimer deadline(timeout_ms);
    while (got.size() < count && !deadline.hasExpired()) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, int(qMax<qint64>(1, deadline.remainingTime()))) <= 0)
            continue;
        char buf[256];
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n > 0)
            got.append(buf, int(n));
    }
    return got;
}

QByteArray ConsoleSim::exchange(const QByteArray &frame, int expected_size, int timeout_ms)
{
    send(frame);
    send(poll_frame);
    return receive(expected_size, timeout_ms);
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
