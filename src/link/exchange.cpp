// Exchange driver: steps 0..4 of one request and its answer, and the trace protPO.txt.
#include "exchange.h"

#include "oplog.h"
#include "paths.h"
#include "state.h"
#include "protocol.h"
#include "text1251.h"

#include <QFile>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace zire {

// printf into bytes; every trace line is far below the buffer.
Q_ATTRIBUTE_FORMAT_PRINTF(1, 2) static QByteArray format(const char *fmt, ...)
{
    char buf[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, args);
    va_end(args);
    return QByteArray(buf);
}

ExchangeDriver::ExchangeDriver() = default;
ExchangeDriver::~ExchangeDriver() = default;

bool ExchangeDriver::open_port(const QString &port_name)
{
    close_port();
    if (!TermiosPort::valid_name(port_name))
        return false;
    port_name_ = port_name;
    auto port = std::make_unique<TermiosPort>();
    if (!port->open(port_name)) {
        // The caller reports this failure; the log says only when it opens.
        line_lost_ = true;
        return false;
    }
    port_ = std::move(port);
    return true;
}

void ExchangeDriver::check_line()
{
    if (!port_ || !port_->gone())
        return;
    // The dead descriptor goes at once: a USB adapter plugged in again gets
    // its old device name only once nobody holds the old one.
    port_->close();
    port_.reset();
    if (port_name_.isEmpty())
        return;
    line_lost_ = true;
    if (!loss_logged_) {
        write_log(QStringLiteral("Потеряна связь с портом %1.\n").arg(port_name_));
        loss_logged_ = true;
    }
}

void ExchangeDriver::take_line()
{
    check_line();
    if (!line_lost_)
        return;
    auto port = std::make_unique<TermiosPort>();
    if (!port->open(port_name_))
        return;
    port_ = std::move(port);
    line_lost_ = false;
    loss_logged_ = false;
    write_log(QStringLiteral("Связь с портом %1 восстановлена.\n").arg(port_name_));
}

void ExchangeDriver::set_port(std::unique_ptr<SerialPort> port)
{
    close_port();
    port_ = std::move(port);
}

void ExchangeDriver::close_port()
{
    if (port_)
        port_->close();
    port_.reset();
    port_name_.clear();
    line_lost_ = false;
    loss_logged_ = false;
}

bool ExchangeDriver::port_is_open() const { return port_ && port_->is_open(); }

int ExchangeDriver::port_write(const quint8 *bytes, int length, int wait_ms)
{
    if (!port_is_open())
        return 0;
    return port_->write(bytes, length, wait_ms);
}

int ExchangeDriver::port_read(quint8 *dest, int capacity)
{
    if (!port_is_open())
        return 0;
    return port_->read(dest, capacity);
}

void ExchangeDriver::set_clock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }

// Reads what waits after `offset` bytes of the answer; a line error counts as nothing.
int ExchangeDriver::read_into(int offset)
{
    const int n = port_read(rx_ + offset, buffer_size - offset);
    check_line();
    return n > 0 ? n : 0;
}

// Reads the first bytes of an answer into a cleared buffer; none at all ends
// the exchange as a timeout. Returns the count read.
int ExchangeDriver::read_answer()
{
    std::memset(rx_, 0, sizeof rx_);
    const int n = read_into(0);
    if (n == 0) {
        status_.State = 3;
        status_.Err = -1;
        trace("TIMEOUT\n");
        return 0;
    }
    trace_bytes("IN: ", rx_, n, true);
    return n;
}

void ExchangeDriver::trace(const QByteArray &line, bool in_entry)
{
    if (settings.trace_flag == 0)
        return;
    QFile f(data_file(QStringLiteral("protPO.txt")));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    const QDateTime now = clock_ ? clock_() : QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    QByteArray stamp = format("%02d.%02d %02d:%02d:%02d:%03d", d.day(), d.month(),
                                            t.hour(), t.minute(), t.second(), t.msec() / 10 * 10);
    if (in_entry)
        stamp += format(" Err=%d", int(status_.Err));
    f.write(stamp + '\n' + line);
}

void ExchangeDriver::trace_bytes(const char *prefix, const quint8 *bytes, int count, bool in_entry)
{
    if (settings.trace_flag == 0)
        return;
    QByteArray line(prefix);
    for (int i = 0; i < qMin(count, trace_max_bytes); ++i)
        line += format("%02x ", unsigned(bytes[i]));
    trace(line + '\n', in_entry);
}

static QByteArray text(const QString &message) { return to_cp1251(message); }

bool ExchangeDriver::take_reply()
{
    const int command = status_.Command;
    // The raw 0x43 record is cleared even when the checksum then fails.
    if (command == 0x43)
        replies_.task.raw.fill(0);
    const std::optional<DecodedReply> reply = decode_reply(command, rx_);
    if (!reply)
        return false;
    if (const auto *task = std::get_if<TaskAttributes>(&reply->value))
        replies_.task = *task;
    else if (const auto *par = std::get_if<ConsoleParameters>(&reply->value))
        replies_.parameters = *par;
    else if (const auto *record = std::get_if<MeasuredRecord>(&reply->value))
        replies_.record = *record;
    if (reply->status)
        status_.ErrPO = *reply->status;
    return true;
}

// Judges a complete answer of `count` bytes (ending in 0x0D). `piecewise` is
// set when it was gathered over several ticks.
int ExchangeDriver::judge(int count, bool piecewise)
{
    // Bytes past the answer read as 0, not as leftovers of an older one.
    const int frame_code = count > 2 ? rx_[2] : 0;
    if (count >= status_.RxExpected) {
        if (frame_code > 0x0A) {
            if (!take_reply()) {
                status_.State = 3;
                status_.Err = -3;
                if (piecewise)
                    return 0;
                trace(text(QStringLiteral("Не совпали контрольные суммы\n")));
                return -1;
            }
            status_.Err = 0;
        } else {
            status_.Err = -2;
        }
        status_.State = 3;
        return 0;
    }
    const int status = count > 12 ? rx_[12] : 0;
    if (status != 0) {
        trace(text(QString::asprintf("ОШИБКА РЕЖИМА %x \n", status)));
        status_.State = 3;
        status_.Err = -1;
        status_.ErrPO = status;
        return 0;
    }
    if (frame_code > 0x0A)
        trace(text(QString::asprintf("НЕВЕРНЫЙ ФОРМАТ ПОСЫЛКИ принято байтов %d ожидалось %d\n",
                                     count, int(status_.RxExpected))));
    else
        trace(text(QString::asprintf("Нет ожидаемых данных в ответе. Принято байтов %d ожидалось %d\n",
                                     count, int(status_.RxExpected))));
    status_.State = 3;
    status_.Err = -1;
    return -1;
}

int ExchangeDriver::step()
{
    if (status_.State == 0 || status_.State == 3)
        return 0;
    switch (step_) {
    case 0: { // send the request
        take_line();
        const int length = qBound(0, int(status_.TxLength), buffer_size);
        const int written = port_write(tx_, length, frame_wait_ms);
        check_line();
        // With the line gone the frame goes nowhere and the exchange runs on
        // as one whose answer is lost: the caller's tries then wait as long
        // as for a silent console, and a line back meanwhile is used.
        if (length == 0 || (!line_lost_ && (!port_is_open() || written < length))) {
            status_.State = 3;
            status_.Err = -1;
            return -1;
        }
        if (!line_lost_)
            trace_bytes("OUT: ", tx_, length);
        status_.RxExpected = reply_length(status_.FrameCode == frame_data ? status_.Command : 0);
        step_ = 1;
        status_.State = 2;
        if (status_.FrameCode != frame_data)
            return 0;
        step_ = 2;
        trace(format("step=%d return 1\n", step_));
        return 1;
    }
    case 1: { // the answer to the link check: any bytes will do
        if (read_answer() == 0)
            return -1;
        status_.State = 3;
        status_.Err = 0;
        return 0;
    }
    case 2: { // poll; a lost poll shows as no answer at the next step
        poll_frame();
        if (port_write(tx_, status_.TxLength, frame_wait_ms) == status_.TxLength)
            trace_bytes("OUT: ", tx_, status_.TxLength);
        check_line();
        step_ = 3;
        return 0;
    }
    case 3: { // read the answer
        received_ = 0;
        const int n = read_answer();
        if (n == 0)
            return -1;
        if (rx_[n - 1] != 0x0D) {
            received_ = n;
            step_ = 4;
            return 0;
        }
        return judge(n, false);
    }
    case 4: { // the rest of an answer that came in pieces
        const int n = read_into(received_);
        if (n == 0) {
            status_.State = 3;
            status_.Err = -1;
            return -1;
        }
        const int total = received_ + n;
        trace_bytes("IN: ", rx_, total, true);
        if (rx_[total - 1] != 0x0D) {
            received_ = total;
            return 0;
        }
        return judge(total, true);
    }
    default:
        return 0;
    }
}

ExchangeDriver &exchange_driver()
{
    static ExchangeDriver driver;
    return driver;
}

bool open_port(const QString &port_name) { return exchange_driver().open_port(port_name); }
void close_port() { exchange_driver().close_port(); }
int port_write(const quint8 *bytes, int length, int wait_ms)
{
    return exchange_driver().port_write(bytes, length, wait_ms);
}
int port_read(quint8 *dest, int capacity) { return exchange_driver().port_read(dest, capacity); }
int exchange_step() { return exchange_driver().step(); }
ExchangeStatus &exchange_status() { return exchange_driver().status(); }
ConsoleReplies &last_replies() { return exchange_driver().replies(); }

} // namespace zire
