// Runs zire-console-sim in the test's data folder and talks to it like the
// program does: frames on its pseudo-terminal, commands on its standard input.
#pragma once
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace zire::test {

// "55 56 02 ..." to bytes.
QByteArray hex(const char *text);
QString spaced_hex(const QByteArray &bytes);

class SimClient {
public:
    explicit SimClient(const QStringList &args = {});
    ~SimClient();

    bool ok() const { return fd_ >= 0; }
    // Why the start failed, for the test's message.
    std::string error() const { return error_.toStdString(); }
    QString port() const { return port_; }
    QString device() const { return device_; }
    QString link() const { return link_; }
    QProcess &process() { return proc_; }

    // One command line; its one answer line.
    QString command(const QString &line);
    // The next line of standard output, or an empty string after timeout_ms.
    QString line(int timeout_ms = 5000);

    void send(const QByteArray &bytes);
    // Reads until `count` bytes came or timeout_ms passed; returns what came.
    QByteArray receive(int count, int timeout_ms = 3000);
    // The data frame, then the poll; the answer as long as `expected_size`.
    QByteArray exchange(const QByteArray &frame, int expected_size, int timeout_ms = 3000);

    static const QByteArray poll_frame;
    static const QByteArray link_check_frame;

private:
    QProcess proc_;
    QByteArray out_;
    int fd_ = -1;
    QString port_, device_, link_, error_;
};

} // namespace zire::test
