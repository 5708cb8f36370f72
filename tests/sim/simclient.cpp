#include "simclient.h"

#include "paths.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QFile>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace zire::test {

const QByteArray SimClient::poll_frame = hex("55 56 05 03 00 0D");
const QByteArray SimClient::link_check_frame = hex("55 56 07 03 00 0D");

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

QString spaced_hex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

SimClient::SimClient(const QStringList &args)
{
    // The simulator is built beside the test program.
    QString program = build_dir() + "/zire-console-sim";
    if (!QFileInfo::exists(program))
        program = QCoreApplication::applicationDirPath() + "/zire-console-sim";
    proc_.setProgram(program);
    proc_.setArguments(args);
    proc_.start();
    if (!proc_.waitForStarted(5000)) {
        error_ = "cannot start " + proc_.program();
        return;
    }
    const QString first = line(10000);
    const QStringList ready = first.split(' ');
    if (ready.size() != 3 || ready[0] != "ready") {
        error_ = "no ready line but \"" + first + "\": " + QString::fromLocal8Bit(proc_.readAllStandardError());
        return;
    }
    port_ = ready[1];
    device_ = ready[2];
    link_ = zire::ports_folder() + port_;
    fd_ = ::open(QFile::encodeName(link_).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0) {
        error_ = "cannot open " + link_;
        return;
    }
    termios tio{};
    tcgetattr(fd_, &tio);
    cfmakeraw(&tio);
    cfsetispeed(&tio, B9600);
    cfsetospeed(&tio, B9600);
    tcsetattr(fd_, TCSANOW, &tio);
}

SimClient::~SimClient()
{
    if (fd_ >= 0)
        ::close(fd_);
    if (proc_.state() != QProcess::NotRunning) {
        proc_.write("quit\n");
        if (!proc_.waitForFinished(3000)) {
            proc_.kill();
            proc_.waitForFinished(3000);
        }
    }
}

QString SimClient::line(int timeout_ms)
{
    QDeadlineTimer deadline(timeout_ms);
    for (;;) {
        out_ += proc_.readAllStandardOutput();
        const int eol = out_.indexOf('\n');
        if (eol >= 0) {
            const QString l = QString::fromUtf8(out_.left(eol));
            out_.remove(0, eol + 1);
            return l;
        }
        if (deadline.hasExpired() || proc_.state() == QProcess::NotRunning)
            return {};
        proc_.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
}

QString SimClient::command(const QString &text)
{
    proc_.write((text + "\n").toUtf8());
    proc_.waitForBytesWritten(1000);
    return line();
}

void SimClient::send(const QByteArray &bytes)
{
    ASSERT_EQ(::write(fd_, bytes.constData(), size_t(bytes.size())), bytes.size());
}

QByteArray SimClient::receive(int count, int timeout_ms)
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

QByteArray SimClient::exchange(const QByteArray &frame, int expected_size, int timeout_ms)
{
    send(frame);
    send(poll_frame);
    return receive(expected_size, timeout_ms);
}

} // namespace zire::test
