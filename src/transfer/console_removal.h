// Taking the task off the console after a reading: one 0x44 with zeros,
// repeated after a failure up to five attempts in all.
#pragma once
#include "exchange_runner.h"

#include <QObject>

#include <functional>

namespace zire::transfer {

class ConsoleRemoval : public QObject {
    Q_OBJECT
public:
    // Runs on `timer` (the reading window's Timer2); `show_status` sets the
    // window's status line.
    ConsoleRemoval(QTimer *timer, std::function<void(const QString &)> show_status, QObject *parent = nullptr);

    // Clears the console's task: the status line, the log entry, the request.
    void start();
    // The window closes: the removal is abandoned without a message.
    void stop();
    bool running() const { return runner_.running(); }
    // Failed exchanges of this removal so far.
    int failures() const { return failures_; }

    static constexpr int attempts = 5;

signals:
    // The removal is done: cleared, refused by the console, or given up.
    void ended();

private:
    void exchangeFinished(const ExchangeResult &result);
    void send();

    ExchangeRunner runner_;
    std::function<void(const QString &)> show_status_;
    int failures_ = 0;
};

} // namespace zire::transfer
