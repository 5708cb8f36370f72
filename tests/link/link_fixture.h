// Shared helpers of the link tests: hex bytes, reply frames, a clean link state.
#pragma once
#include "exchange.h"
#include "state.h"
#include "protocol.h"
#include "testsupport.h"
#include "text1251.h"

#include <QByteArray>
#include <QDateTime>

namespace zire::test {

// "55 56 0d" -> bytes.
inline QByteArray hex(const char *text) { return QByteArray::fromHex(QByteArray(text)); }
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

} // namespace zire::test
