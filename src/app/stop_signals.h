// SIGTERM, SIGINT and SIGHUP end Zire through its own closing.
#pragma once
#include <QObject>

class QSocketNotifier;

namespace zire {

// Turns the stop signals into a Qt signal on the event loop: the handler only
// writes a byte into a pipe. A second stop signal ends the process at once.
class StopSignals : public QObject {
    Q_OBJECT
public:
    explicit StopSignals(QObject *parent = nullptr);
    ~StopSignals() override;

    // (Re)installs the handlers once an object exists. The embedded database
    // engine puts its own in place when it loads, so start-up calls this
    // again after opening it.
    static void install();

signals:
    void stopRequested(int signal_number);

private:
    void readPipe();
    QSocketNotifier *notifier_ = nullptr;
};

} // namespace zire
