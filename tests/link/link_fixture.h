// Shared helpers of the link tests: reply frames, a clean link state, the simulator.
#pragma once
#include "exchange.h"
#include "state.h"
#include "protocol.h"
#include "simsupport.h"
#include "testsupport.h"
#include "text1251.h"

#include <QByteArray>
#include <QDateTime>
#include <QThread>

#include <functional>
#include <memory>

namespace zire::test {

inline std::string hex_of(const QByteArray &bytes) { return bytes.toHex(' ').toStdString(); }

// Checksum worked out here on its own, for building replies.
inline char xor_of_complements(const QByteArray &payload)
{
    quint8 sum = 0;
    for (char c : payload)
        sum ^= quint8(0xFF - quint8(c));
    return char(sum);
}

// A reply payload: header for console 1, command, status, then `body` from
// byte 8, zero-filled up to `length` bytes.
inline QByteArray reply_payload(quint8 command, quint8 status, const QByteArray &body, int length)
{
    QByteArray p = hex("23 24 25 26 00 01");
    p += char(command);
    p += char(status);
    p += body;
    p.resize(qMax<qsizetype>(length, p.size()), '\0');
    return p;
}

// The reply frame around a payload, with the checksum while `with_checksum`.
inline QByteArray reply_frame(const QByteArray &payload, bool with_checksum = true,
                              quint8 frame_code = 0x0B)
{
    QByteArray f = hex("55 56");
    f += char(frame_code);
    f += hex("00 00");
    f += payload;
    if (with_checksum)
        f += xor_of_complements(payload);
    f += '\x0d';
    return f;
}

// Puts the process-wide link state to known values and back again.
class LinkState : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_settings_ = settings;
        saved_state_ = state;
        settings.checksum_flag = 0;
        settings.trace_flag = 0;
        state.link.console.address = 1;
        state.link.console.power = 0;
        state.link.dipstick = {};
        exchange_status() = {};
        last_replies() = {};
        exchange_driver().close_port();
        exchange_driver().set_clock([] {
            return QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9, 123));
        });
    }
    void TearDown() override
    {
        exchange_driver().close_port();
        exchange_driver().set_clock({});
        exchange_status() = {};
        settings = saved_settings_;
        state = saved_state_;
    }
    // Timestamp line the fixed clock gives: hundredths of a second times 10.
    static constexpr const char *stamp = "05.03 14:07:09:120";

    TempHome home;

private:
    Settings saved_settings_;
    AppState saved_state_;
};

// The link state above, with the console simulator on ports/COM5 and the
// port open to it.
class LinkSimulator : public LinkState {
protected:
    void TearDown() override
    {
        sim_.reset();
        LinkState::TearDown();
    }

    // Starts the simulator and opens the port; false with a reason.
    ::testing::AssertionResult start(const QStringList &options = {})
    {
        // Shorter ticks than the window defaults keep the run brief; the
        // simulator answers well within them.
        settings.main_interval = 100;
        settings.poll_delay = 200;
        sim_ = std::make_unique<ConsoleSim>(options, QStringLiteral("COM5"));
        if (!sim_->ready())
            return ::testing::AssertionFailure() << sim_->error();
        if (!open_port(QStringLiteral("COM5")))
            return ::testing::AssertionFailure() << "cannot open COM5";
        return ::testing::AssertionSuccess();
    }

    QString command(const char *text) { return sim_->command(QString::fromUtf8(text)); }

    // Runs a request as a window's timer would, tick by tick; returns Err.
    static int run(const std::function<void()> &queue)
    {
        queue();
        int interval = settings.main_interval;
        for (int tick = 0; tick < 20; ++tick) {
            QThread::msleep(ulong(interval));
            const int r = exchange_step();
            if (r == 1)
                interval = settings.poll_delay;
            else if (interval == settings.poll_delay)
                interval = settings.main_interval;
            if (exchange_status().State == 3) {
                exchange_status().State = 0;
                return exchange_status().Err;
            }
        }
        return -99; // never finished
    }

    std::unique_ptr<ConsoleSim> sim_;
};

} // namespace zire::test
