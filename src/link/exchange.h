// The exchange driver: the one serial port of the process and the step-wise
// request-and-answer exchange with the console, one step per timer tick.
//
// A caller queues a request (protocol.h), then on every tick of its timer:
//   timer.stop();
//   const int r = exchange_step();
//   if (r == 1) timer.setInterval(settings.poll_delay);
//   else if (timer.interval() == settings.poll_delay) timer.setInterval(settings.main_interval);
//   if (exchange_status().State != 3) { timer.start(); return; }
//   exchange_status().State = 0;  // then judge Err, ErrPO and the decoded reply
// ExchangeRunner (exchange_runner.h) does exactly this for a window.
#pragma once
#include "protocol.h"
#include "serial_port.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>

namespace zire {

class ExchangeDriver {
public:
    static constexpr int buffer_size = 1024;
    static constexpr int frame_wait_ms = 400;  // wait after each write
    static constexpr int trace_max_bytes = 83; // bytes listed on one trace line

    ExchangeDriver();
    ~ExchangeDriver();

    // Opens the port by its name and keeps the name: a port that cannot be
    // opened now, or whose line goes away later, is opened again before each
    // exchange until it succeeds.
    bool open_port(const QString &port_name);
    // Puts another port in place of the current one (test doubles).
    void set_port(std::unique_ptr<SerialPort> port);
    // Closes the port and forgets its name: nothing is opened again.
    void close_port();
    bool port_is_open() const;
    // A port is open, or its name is kept to be opened again.
    bool holds_port() const { return port_is_open() || line_lost_; }
    // The kept port is not open: its line went away or it never opened.
    // Exchanges meanwhile end as if the console did not answer.
    bool line_lost() const { return line_lost_; }
    int port_write(const quint8 *bytes, int length, int wait_ms);
    int port_read(quint8 *dest, int capacity);

    int step();

    // Start the exchange afresh: used when a new request is queued.
    void restart() { step_ = 0; received_ = 0; ++queued_; }
    // How many requests were queued so far.
    quint64 queued_count() const { return queued_; }

    ExchangeStatus &status() { return status_; }
    // The last decoded reply of each command.
    ConsoleReplies &replies() { return replies_; }
    int current_step() const { return step_; }

    quint8 *transmit_buffer() { return tx_; }
    const quint8 *receive_buffer() const { return rx_; }

    // Clock of the trace timestamps; the local clock unless a test sets one.
    void set_clock(std::function<QDateTime()> clock);

private:
    // Gives up a port whose line has gone away; the log says so once.
    void check_line();
    // Before each exchange: opens a port given up again by its name.
    void take_line();
    int judge(int count, bool piecewise);
    // Decodes the complete answer and keeps it; false on a checksum mismatch.
    bool take_reply();
    // One trace entry: a timestamp line (with Err for what came in), then the line.
    void trace(const QByteArray &line, bool in_entry = false);
    void trace_bytes(const char *prefix, const quint8 *bytes, int count, bool in_entry = false);
    int read_into(int offset);
    int read_answer();

    std::unique_ptr<SerialPort> port_;
    QString port_name_;        // of the port opened by name; empty after close_port()
    bool line_lost_ = false;   // port_name_ is kept but no port is open
    bool loss_logged_ = false; // the log said the line was lost; it says when it is back
    quint8 tx_[buffer_size] = {};
    quint8 rx_[buffer_size] = {};
    int step_ = 0;
    int received_ = 0;
    quint64 queued_ = 0;
    ExchangeStatus status_;
    ConsoleReplies replies_;
    std::function<QDateTime()> clock_;
};

// The driver of the process: one port, one exchange.
ExchangeDriver &exchange_driver();

// Opens the port named COMn (<data folder>/ports/COMn), closing any port open
// before. false when it cannot be opened; it is then tried again before each
// exchange, and an exchange that finds it still closed ends without answer.
bool open_port(const QString &port_name);
void close_port();
// Writes a frame with a bounded wait; the count written, 0 with no port.
int port_write(const quint8 *bytes, int length, int wait_ms);
// Takes what waits in the input queue into dest (at most capacity bytes);
// 0 when nothing waits or no port is open, -1 on a line error.
int port_read(quint8 *dest, int capacity);
// One step of the current exchange: 1 = wait the poll delay before the next
// tick, 0 = wait the main interval, -1 = the exchange failed. Does nothing and
// returns 0 while the exchange is idle or finished (State 0 or 3).
int exchange_step();
// The state of the exchange and the last replies, held by the driver.
ExchangeStatus &exchange_status();
ConsoleReplies &last_replies();

} // namespace zire
