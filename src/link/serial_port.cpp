// Serial port on POSIX termios.
#include "serial_port.h"

#include "paths.h"

#include <QDeadlineTimer>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/serial.h>
#endif

namespace zire {

TermiosPort::~TermiosPort() { close(); }

QString TermiosPort::device_path(const QString &port_name)
{
    return ports_folder() + port_name;
}

bool TermiosPort::valid_name(const QString &port_name)
{
    // A name is one entry of the ports folder, never a path of its own.
    return !port_name.isEmpty() && port_name.size() <= max_name_length
        && !port_name.contains(QLatin1Char('/'));
}

bool TermiosPort::open(const QString &port_name)
{
    close();
    if (!valid_name(port_name))
        return false;
    const QByteArray path = QFile::encodeName(device_path(port_name));
    const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Not shared: a second program on the same console would steal its answers.
    // An advisory lock goes away with its holder, so a crash leaves no stale lock.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    ::tcflush(fd, TCIOFLUSH);
    termios tio {};
    if (::tcgetattr(fd, &tio) != 0) {
        ::close(fd);
        return false;
    }
    tio.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL
                             | IXON | IXOFF | IXANY | INPCK);
    tio.c_oflag &= ~tcflag_t(OPOST);
    tio.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    tio.c_cflag &= ~tcflag_t(CSIZE | PARENB | CSTOPB);
#ifdef CRTSCTS
    tio.c_cflag &= ~tcflag_t(CRTSCTS);
#endif
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    ::cfsetispeed(&tio, B9600);
    ::cfsetospeed(&tio, B9600);
    // A port that refuses the settings stays open with the ones it has.
    ::tcsetattr(fd, TCSANOW, &tio);
    // DTR and RTS are held low, as the console expects no modem handshake;
    // a pseudo-terminal has no such lines and refuses, which is harmless.
    int lines = TIOCM_DTR | TIOCM_RTS;
    ::ioctl(fd, TIOCMBIC, &lines);
    fd_ = fd;
    gone_ = false;
    error_count_ = 0;
    line_error(); // take the counters as they stand now
    return true;
}

void TermiosPort::close()
{
    if (fd_ < 0)
        return;
    ::close(fd_);
    fd_ = -1;
    gone_ = false;
}

void TermiosPort::purge()
{
    if (fd_ >= 0 && ::tcflush(fd_, TCIOFLUSH) != 0)
        note_failure(errno);
}

bool TermiosPort::note_failure(int error)
{
    // What a pulled USB adapter or a closed pseudo-terminal answers; a
    // busy or interrupted line is no reason to give the device up.
    if (error == EIO || error == ENXIO || error == ENODEV)
        gone_ = true;
    return gone_;
}

bool TermiosPort::gone()
{
    if (fd_ < 0 || gone_)
        return gone_;
    // A hung-up tty reports POLLHUP whatever was asked for.
    pollfd p {fd_, 0, 0};
    if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLNVAL)))
        gone_ = true;
    return gone_;
}

int TermiosPort::write(const quint8 *bytes, int length, int wait_ms)
{
    if (fd_ < 0 || length <= 0 || gone())
        return 0;
    purge();
    QDeadlineTimer deadline(qMax(wait_ms, 0));
    int done = 0;
    while (done < length) {
        const ssize_t n = ::write(fd_, bytes + done, size_t(length - done));
        if (n > 0) {
            done += int(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const qint64 left = deadline.remainingTime();
            if (left <= 0)
                break;
            pollfd p {fd_, POLLOUT, 0};
            ::poll(&p, 1, int(left));
            continue;
        }
        if (n < 0)
            note_failure(errno);
        break;
    }
    // Bounded drain: tcdrain itself could wait without limit on a stuck line.
    if (wait_ms > 0 && !gone_) {
        int queued = 0;
        while (::ioctl(fd_, TIOCOUTQ, &queued) == 0 && queued > 0) {
            const qint64 left = deadline.remainingTime();
            if (left <= 0)
                break;
            // About one millisecond per byte at 9600 baud.
            ::usleep(useconds_t(qMin<qint64>(left, qMax(queued, 1)) * 1000));
        }
    }
    return done;
}

bool TermiosPort::line_error()
{
#if defined(__linux__) && defined(TIOCGICOUNT)
    serial_icounter_struct c {};
    if (::ioctl(fd_, TIOCGICOUNT, &c) != 0)
        return false; // not a UART (a pseudo-terminal, say): no counters to watch
    const quint64 total = quint64(c.frame) + quint64(c.overrun) + quint64(c.parity)
        + quint64(c.brk) + quint64(c.buf_overrun);
    const bool grown = total != error_count_;
    error_count_ = total;
    return grown;
#else
    return false;
#endif
}

int TermiosPort::read(quint8 *dest, int capacity)
{
    if (fd_ < 0)
        return 0;
    if (gone())
        return -1;
    const bool error = line_error();
    int waiting = 0;
    if (::ioctl(fd_, FIONREAD, &waiting) != 0) {
        note_failure(errno);
        return -1;
    }
    const int want = qMin(waiting, qMax(capacity, 0));
    int count = 0;
    while (count < want) {
        const ssize_t n = ::read(fd_, dest + count, size_t(want - count));
        if (n > 0)
            count += int(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            note_failure(errno);
            return -1;
        } else if (n == 0) {
            gone_ = true; // end of file on a tty: it was hung up
            return -1;
        } else {
            break;
        }
    }
    return error ? -1 : count;
}

} // namespace zire
