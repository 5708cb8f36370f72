// The console's replies as the exchange driver meets them: a request of any
// command, then whatever the line brings, in pieces of any size, with and
// without checksums; and every reply layout decoded straight from raw bytes.
#include "exchange.h"
#include "fuzz_support.h"
#include "paths.h"
#include "protocol.h"
#include "state.h"

#include <QFile>
#include <QString>
#include <cstring>
#include <memory>

using namespace zire;
using zire::fuzz::Input;

namespace {

// The line: each read hands over the next piece of the input, its size taken
// from the input too; a piece of size 0 is a quiet line.
class Line final : public SerialPort {
public:
    explicit Line(Input &in) : in_(in) {}
    bool is_open() const override { return true; }
    void close() override {}
    void purge() override {}
    int write(const quint8 *, int length, int) override { return length; }
    int read(quint8 *dest, int capacity) override
    {
        std::size_t got = 0;
        const quint8 *piece = in_.take(in_.byte() % 80, &got);
        const int n = qMin(int(got), capacity);
        if (n > 0)
            std::memcpy(dest, piece, size_t(n));
        return n;
    }

private:
    Input &in_;
};

const int commands[] = {0x40, 0x41, 0x43, 0x44, 0x46, 0x47, 0x49};

void request(int command, Input &in)
{
    switch (command) {
    case 0x40: request_console_parameters(); break;
    case 0x41: request_write_parameters(quint16(in.byte() << 8 | in.byte()), in.byte(), in.byte(), in.byte()); break;
    case 0x43: request_task_attributes(); break;
    case 0x44: request_write_task_attributes(in.byte(), quint16(in.byte() << 8 | in.byte()), in.byte()); break;
    case 0x46: request_record(in.byte()); break;
    case 0x47: {
        std::size_t n = 0;
        const quint8 *t = in.take(in.byte() % 24, &n);
        const QString text = QString::fromLatin1(reinterpret_cast<const char *>(t), qsizetype(n));
        request_write_record(in.byte(), text.left(10), text.mid(10, 6), text.mid(16));
        break;
    }
    case 0x49: request_set_clock(QDateTime(QDate(2000 + in.byte() % 100, 1 + in.byte() % 12, 1 + in.byte() % 28),
                                           QTime(in.byte() % 24, in.byte() % 60, in.byte() % 60)));
        break;
    default: request_link_check(); break;
    }
}

// Every reply layout straight from the bytes: texts always end in a zero
// within their fields, the checksum decides alone whether there is a reply.
void decode_raw(const std::uint8_t *data, std::size_t size)
{
    quint8 frame[ExchangeDriver::buffer_size] = {};
    std::memcpy(frame, data, qMin(size, sizeof frame));
    for (int command : commands) {
        const auto reply = decode_reply(command, frame);
        const int length = reply_length(command) - 7;
        const bool sum_holds = settings.checksum_flag != 0 || frame_checksum(frame + 5, length) == frame[5 + length];
        ZIRE_FUZZ_CHECK(reply.has_value() == sum_holds);
        if (const auto *r = reply ? std::get_if<MeasuredRecord>(&reply->value) : nullptr) {
            ZIRE_FUZZ_CHECK(std::memchr(r->NUM_TC, 0, sizeof r->NUM_TC) != nullptr);
            ZIRE_FUZZ_CHECK(std::memchr(r->TIP_TC, 0, sizeof r->TIP_TC) != nullptr);
            ZIRE_FUZZ_CHECK(std::memchr(r->CODENP, 0, sizeof r->CODENP) != nullptr);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::use_private_folders();
    Input in(data, size);
    const quint8 mode = in.byte();
    settings.checksum_flag = mode & 1;
    // The trace file is opened and written on every step: one input in 128,
    // and only a short one, writes it, or file work would be most of the run.
    settings.trace_flag = (mode & 0xFE) == 0xFE && size <= 256 ? 1 : 0;
    decode_raw(data, size);

    ExchangeDriver &driver = exchange_driver();
    driver.set_port(std::make_unique<Line>(in));
    const quint8 pick = in.byte();
    request(pick < 0xF0 ? commands[pick % 7] : 0, in);
    ExchangeStatus &status = exchange_status();
    // Every step either reads a piece or ends the exchange: the input runs out.
    for (int steps = 0; status.State != 3; ++steps) {
        ZIRE_FUZZ_CHECK(steps < 100000);
        const int r = exchange_step();
        ZIRE_FUZZ_CHECK(r == -1 || r == 0 || r == 1);
    }
    ZIRE_FUZZ_CHECK(status.Err == 0 || status.Err == -1 || status.Err == -2 || status.Err == -3);
    status.State = 0;
    driver.set_port(nullptr);
    if (settings.trace_flag)
        QFile::remove(data_file(QStringLiteral("protPO.txt")));
    return 0;
}
