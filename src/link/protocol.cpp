// Console protocol: building requests and decoding replies.
#include "protocol.h"

#include "exchange.h"
#include "state.h"
#include "text1251.h"

#include <cstring>

namespace zire {

namespace {

// Every frame opens with these five bytes, so a reply's payload starts at frame + header_length,
// as decode_reply reads it.
constexpr int header_length = 5;  // 55 56 code power 00
constexpr int request_header = 6; // 23 24 25 26 address-high address-low

// Payload length of the reply to each command; 0 for a command the console
// does not know.
int reply_payload_length(int command)
{
    // decode_reply uses this both as the span the checksum covers and as the offset of the
    // checksum byte, and reply_length builds the expected frame length from it.
    switch (command) {
    case 0x40: return 13;
    case 0x41: return 8;
    case 0x43: return 12;
    case 0x44: return 8;
    case 0x46: return 41;
    case 0x47: return 9;
    case 0x49: return 8;
    default: return 0;
    }
}

// Only the low byte of the configured power goes into byte 3 of every frame, queued or poll.
quint8 power_byte() { return quint8(state.link.console.power & 0xFF); }

// A request payload of `length` bytes: header, command code, status byte 0, the rest 0.
QByteArray request(quint8 command, int length)
{
    // Zero-filled, so byte 7 (the status byte) and any field a caller leaves unset go out as 0.
    // Every caller passes a length above 6, so index 6 exists.
    QByteArray p(length, '\0');
    p[0] = 0x23;
    p[1] = 0x24;
    p[2] = 0x25;
    p[3] = 0x26;
    p[4] = char((state.link.console.address >> 8) & 0xFF);
    p[5] = char(state.link.console.address & 0xFF);
    p[6] = char(command);
    return p;
}

void queue_data(const QByteArray &payload)
{
    queue_frame(frame_data, reinterpret_cast<const quint8 *>(payload.constData()),
                int(payload.size()));
}

// Copies text into a field of the payload, cut to the field, the rest left as `pad`.
void put_text(QByteArray &payload, int at, int width, const QString &value, char pad)
{
    // The cut is made after conversion, so the limit is in bytes. For example, "AB" in a 4-byte
    // field padded with spaces gives A, B, space, space.
    const QByteArray bytes = to_cp1251(value).left(width);
    for (int i = 0; i < width; ++i)
        payload[at + i] = i < bytes.size() ? bytes[i] : pad;
}

void copy_text(char *dest, const quint8 *src, int width)
{
    // Writes width + 1 bytes, so the destination must hold one more than the field. The record's
    // arrays of 9 and 5 do this for fields of 8 and 4.
    std::memcpy(dest, src, size_t(width));
    dest[width] = '\0';
}

} // namespace

quint8 frame_checksum(const quint8 *bytes, int count)
{
    // Callers test the flag themselves before using the checksum byte, so this 0 is never sent or
    // compared.
    if (settings.checksum_flag != 0)
        return 0;
    quint8 sum = 0;
    // Example: payload bytes 01 02 give FE XOR FD = 03.
    for (int i = 0; i < count; ++i)
        sum ^= quint8(0xFF - bytes[i]);
    return sum;
}

int reply_length(int command)
{
    // The link check reply carries no payload.
    if (command == 0)
        return 6;
    // Example: 0x40 gives 5 + 13 + 2 = 20 bytes, or 19 with the flag set. The dropped byte is the
    // checksum that follows the payload.
    const int length = header_length + reply_payload_length(command) + 2;
    return settings.checksum_flag != 0 ? length - 1 : length;
}

quint64 queued_exchange_count() { return exchange_driver().queued_count(); }

void queue_frame(quint8 frame_code, const quint8 *payload, int length)
{
    ExchangeDriver &driver = exchange_driver();
    ExchangeStatus &status = driver.status();
    quint8 *tx = driver.transmit_buffer();
    // Seven bytes are kept back for the five-byte header, the checksum and the closing 0x0D, so
    // the frame never passes the buffer. A negative length becomes 0.
    length = qBound(0, length, ExchangeDriver::buffer_size - 7);
    // Clears whatever a longer earlier frame left behind.
    std::memset(tx, 0, ExchangeDriver::buffer_size);
    tx[0] = 0x55;
    tx[1] = 0x56;
    tx[2] = frame_code;
    tx[3] = power_byte();
    tx[4] = 0x00;
    int total = header_length;
    if (length > 0) {
        std::memcpy(tx + header_length, payload, size_t(length));
        total += length;
        // Example: the 8-byte payload of request 0x40 makes 5 + 8 + 1 + 1 = 15 bytes, or 14
        // without the checksum.
        if (settings.checksum_flag == 0)
            tx[total++] = frame_checksum(payload, length);
    }
    tx[total++] = 0x0D;
    status.TxLength = total;
    status.State = 1;
    status.FrameCode = frame_code;
    // Byte 6 of a request payload is its command code. The link check has no payload and records
    // 0, which reply_length maps to its 6-byte reply.
    status.Command = length > 6 ? payload[6] : 0;
    status.Err = 0;
    driver.restart();
}

void poll_frame()
{
    ExchangeDriver &driver = exchange_driver();
    // Unlike queue_frame, this leaves State, FrameCode and Command alone and does not restart the
    // driver.
    const quint8 frame[6] = {0x55, 0x56, frame_poll, power_byte(), 0x00, 0x0D};
    std::memcpy(driver.transmit_buffer(), frame, sizeof frame);
    driver.status().TxLength = 6;
    driver.status().Err = 0;
}

std::optional<DecodedReply> decode_reply(int command, const quint8 *frame)
{
    const int length = reply_payload_length(command);
    const quint8 *p = frame + header_length;
    // The checksum covers the payload only and sits right after it. An unknown command has length
    // 0, so p[0] is compared with the checksum of no bytes, which is 0.
    if (settings.checksum_flag == 0 && frame_checksum(p, length) != p[length])
        return std::nullopt;
    DecodedReply reply;
    switch (command) {
    case 0x40: {
        ConsoleParameters par;
        // Two-byte fields are read high byte first.
        par.N_MS = (p[8] << 8) | p[9];
        par.N_KANAL = qint8(p[10]);
        par.POWER = qint8(p[11]);
        par.VERSPO = p[12];
        reply.value = par;
        break;
    }
    case 0x43: {
        TaskAttributes task;
        // The whole 12-byte payload is kept as received, alongside the fields picked out of it.
        std::memcpy(task.raw.data(), p, task.raw.size());
        task.SDB = qint8(p[8]);
        task.NTTN = (p[9] << 8) | p[10];
        task.NDB = qint8(p[11]);
        reply.value = task;
        break;
    }
    case 0x46: {
        MeasuredRecord r;
        r.Measured = p[9];
        r.HH = p[10];
        r.NN = p[11];
        r.DD = p[12];
        r.MM = p[13];
        r.YY = p[14];
        copy_text(r.NUM_TC, p + 16, 8);
        copy_text(r.TIP_TC, p + 24, 4);
        copy_text(r.CODENP, p + 28, 4);
        r.HF = (p[32] << 8) | p[33];
        r.HW = 0;
        // Bytes 36 and 37 give the magnitude and a nonzero byte 35 makes it negative. For example,
        // bytes 36, 37, 35 of 2, 5, 1 give -25, that is -2.5 degrees.
        r.T = qint8(p[36]) * 10 + qint8(p[37]);
        if (p[35] != 0)
            r.T = -r.T;
        // Example: bytes 38, 39, 40 of 3, 32, 4 give (768 + 32) * 10 + 4 = 8004.
        r.P = (qint8(p[38]) * 256 + p[39]) * 10 + p[40];
        reply.value = r;
        break;
    }
    // Write commands (0x41, 0x44, 0x47, 0x49) decode no record; only their status byte is taken
    // below.
    default:
        break;
    }
    // Every known reply carries its status byte at payload byte 7.
    if (length > 7)
        reply.status = p[7];
    return reply;
}

// With no payload, the frame is the header and 0x0D only: six bytes.
void request_link_check() { queue_frame(frame_link_check, nullptr, 0); }

void request_console_parameters() { queue_data(request(0x40, 8)); }

void request_write_parameters(quint16 dipstick_number, quint8 n_kanal, quint8 power, quint8 verspo)
{
    QByteArray p = request(0x41, 13);
    p[8] = char(dipstick_number >> 8);
    p[9] = char(dipstick_number & 0xFF);
    p[10] = char(n_kanal);
    p[11] = char(power);
    p[12] = char(verspo);
    queue_data(p);
}

void request_task_attributes() { queue_data(request(0x43, 8)); }

void request_write_task_attributes(quint8 tip_bd, quint16 task_number, quint8 kol_tc)
{
    QByteArray p = request(0x44, 12);
    p[8] = char(tip_bd);
    p[9] = char(task_number >> 8);
    p[10] = char(task_number & 0xFF);
    p[11] = char(kol_tc);
    queue_data(p);
}

void request_record(quint8 n)
{
    QByteArray p = request(0x46, 9);
    p[8] = char(n);
    queue_data(p);
}

void request_write_record(quint8 n, const QString &num_tc, const QString &tip_tc, const QString &codenp)
{
    QByteArray p = request(0x47, 32);
    p[8] = char(n);
    put_text(p, 16, 8, num_tc, '\0');
    put_text(p, 24, 4, tip_tc, ' ');
    put_text(p, 28, 4, codenp, '\0');
    queue_data(p);
}

void request_set_clock() { request_set_clock(QDateTime::currentDateTime()); }

void request_set_clock(const QDateTime &now)
{
    QByteArray p = request(0x49, 13);
    p[8] = char(now.time().hour());
    p[9] = char(now.time().minute());
    p[10] = char(now.date().day());
    p[11] = char(now.date().month());
    // Only the last two digits of the year fit the byte.
    p[12] = char(now.date().year() % 100);
    queue_data(p);
}

} // namespace zire
