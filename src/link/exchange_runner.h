// ExchangeRunner: drives one console request of a window to its end on the
// window's timer and hands the window the result.
#pragma once
#include "protocol.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

namespace zire {

// How an exchange ended: the driver's error and status byte and the replies
// decoded up to then.
struct ExchangeResult {
    int err = 0;         // 0 done, -1 no/malformed/refused answer, -2 no data, -3 checksum
    int status_byte = 0; // ErrPO: 255 wrong mode, 254 bad format
    int frame_code = 0;  // of the request
    int command = 0;     // of the request; 0 for the link check
    ConsoleReplies replies;

    bool ok() const { return err == 0 && status_byte == status_done; }
    // The console answered that it is in the wrong mode or got a bad frame.
    bool refused() const { return status_byte == status_wrong_mode || status_byte == status_bad_format; }
};

// What the operator is told of a failed exchange: the console's refusals
// have fixed texts, any other failure is the caller's own text.
// (An ok result is the caller's to tell.)
QString failure_message(const ExchangeResult &result, const QString &otherwise);

// Steps the driver for the request it queued, one step a tick: the poll
// delay after a data frame, the main interval otherwise. It never steps or
// takes a request that another runner queued over its own.
class ExchangeRunner : public QObject {
    Q_OBJECT
public:
    // Ticks on `timer`, which the window owns and tests find by its name.
    explicit ExchangeRunner(QTimer *timer, QObject *parent = nullptr);

    // Queues a request (a request routine of protocol.h) and starts the timer.
    void run(const std::function<void()> &queue_request);
    // The request's frame goes out inside run() itself instead of a main
    // interval later, so that a window that queues its next request as soon
    // as an answer is judged waits only for the line. The result still comes
    // on a tick, never from inside run().
    void setSendAtOnce(bool at_once) { send_at_once_ = at_once; }
    // One tick; the timer calls it.
    void tick();
    bool running() const { return timer_->isActive(); }
    QTimer *timer() const { return timer_; }

signals:
    void finished(const zire::ExchangeResult &result);

private:
    // One step of the driver and the wait before the next; true once the exchange has finished.
    bool step();

    QTimer *timer_;
    quint64 own_request_ = 0; // queue count of the request this runner drives
    bool send_at_once_ = false;
};

} // namespace zire
