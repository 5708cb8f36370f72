// The console simulator as a child process for end-to-end tests.
#pragma once
#include <QProcess>
#include <QString>
#include <QStringList>

namespace zire::test {

// Starts build/zire-console-sim on <data folder>/ports/<port> of the current
// XDG_DATA_HOME and talks to it through its standard input and output.
class ConsoleSim {
public:
    explicit ConsoleSim(const QStringList &args = {}, const QString &port = QStringLiteral("COM1"));
    ~ConsoleSim();
    bool ready() const { return ready_; }
    QString device() const { return device_; }
    // Sends one command line and returns its one answer line.
    QString command(const QString &line);
    QString state() { return command(QStringLiteral("state")); }

private:
    QString readLine(int timeout_ms);
    QProcess process_;
    bool ready_ = false;
    QString device_;
};

// Runs the event loop until `done` holds or the time is up.
bool wait_until(const std::function<bool()> &done, int timeout_ms = 10000);

} // namespace zire::test
