// The console simulator as a child process, for every test that talks to it.
#pragma once
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>

namespace zire::test {

// "55 56 02 ..." to bytes; blanks are skipped.
QByteArray hex(const char *text);
// Bytes as "55 56 02 ...", upper case.
QString spaced_hex(const QByteArray &bytes);

// Starts build/zire-console-sim on <data folder>/ports/<port> of the current
// XDG_DATA_HOME and talks to it through its standard input and output. A
// test that plays the program itself opens the line with openLine().
class ConsoleSim {
public:
    explicit ConsoleSim(const QStringList &args = {}, const QString &port = QStringLiteral("COM1"));
    ~ConsoleSim();

    bool ready() const { return ready_; }
    // Why the start failed, for the test's message.
    std::string error() const { return error_.toStdString(); }
    QString port() const { return port_; }
    QString device() const { return device_; }

    // Sends one command line and returns its one answer line.
    QString command(const QString &line);
    QString state() { return command(QStringLiteral("state")); }
    // How many data frames it took in since its start; -1 without an answer.
    int received();
    // Waits, without running the event loop, until it took in `total` data
    // frames. A frame on the line can reach it after a command sent later on
    // its standard input, so a test that changes the console once a frame is
    // judged waits for that frame first.
    bool waitReceived(int total, int timeout_ms = 5000);
    // Pulls the cable for `seconds` (its command "unplug"): the program's end
    // of the line is hung up, then the link leads to a new pseudo-terminal.
    bool unplug(double seconds);
    // The cable is in: the link leads to a line that answers.
    bool plugged() { return state().contains(QStringLiteral(" line=plugged ")); }
    // The next line of its output, or an empty string after timeout_ms.
    QString line(int timeout_ms = 5000);
    QProcess &process() { return process_; }

    // Opens the simulator's line raw, as the program would, closing the one
    // opened before; false with error().
    bool openLine();
    // Lets go of the line opened by openLine().
    void closeLine();
    void send(const QByteArray &bytes);
    // Reads until `count` bytes came or timeout_ms passed; returns what came.
    QByteArray receive(int count, int timeout_ms = 3000);
    // The data frame, then the poll; the answer as long as `expected_size`.
    QByteArray exchange(const QByteArray &frame, int expected_size, int timeout_ms = 3000);

    static const QByteArray poll_frame;
    static const QByteArray link_check_frame;

private:
    QProcess process_;
    bool ready_ = false;
    int fd_ = -1;
    QString port_, device_, error_;
};

// Runs the event loop until `done` holds or the time is up.
bool wait_until(const std::function<bool()> &done, int timeout_ms = 10000);

} // namespace zire::test
