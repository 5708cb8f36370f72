// Frames of every request and the decoding of every reply, byte for byte.
#include "link_fixture.h"

#include <cstring>
#include <deque>
#include <functional>

using namespace zire;
using namespace zire::test;

namespace {

// A port that hands out prepared answers, one per read, and keeps what was written.
class ScriptedPort : public SerialPort {
public:
    // Each deque element is exactly what one read call returns, so a test can split a reply across
    // steps or leave later reads empty.
    explicit ScriptedPort(std::deque<QByteArray> answers) : answers_(std::move(answers)) {}
    bool is_open() const override { return true; }
    void close() override {}
    void purge() override {}
    // Reports every byte as sent and stores none; the outgoing frame is read from the driver's
    // transmit buffer through pending_frame instead.
    int write(const quint8 *, int length, int) override { return length; }
    int read(quint8 *dest, int capacity) override
    {
        // Once the script is used up, each read returns 0, as a port with nothing pending would.
        if (answers_.empty())
            return 0;
        // Copied rather than referenced, because pop_front destroys the element a reference would
        // point at.
        const QByteArray a = answers_.front();
        answers_.pop_front();
        // An answer longer than the room the driver offers is cut to capacity. The whole answer
        // was already popped, so its tail is lost rather than kept for the next read.
        const int n = qMin(int(a.size()), capacity);
        std::memcpy(dest, a.constData(), size_t(n));
        return n;
    }

private:
    std::deque<QByteArray> answers_;
};

// Copies exactly TxLength bytes of the driver's transmit buffer, which is the frame as the last
// request queued it; anything past that length is left out of the comparison.
QByteArray pending_frame()
{
    return QByteArray(reinterpret_cast<const char *>(exchange_driver().transmit_buffer()),
                      exchange_status().TxLength);
}

// Runs one queued exchange to its end against answers given piece by piece;
// returns what the last step returned.
int run_exchange(const std::function<void()> &queue, std::deque<QByteArray> answers)
{
    // The port is swapped in before the request is queued, so every step of this exchange reads
    // from the script.
    exchange_driver().set_port(std::make_unique<ScriptedPort>(std::move(answers)));
    queue();
    int result = 0;
    // State 3 marks a finished exchange. Ten steps are only a cap: an exchange still unfinished
    // after them returns whatever its tenth step gave.
    for (int tick = 0; tick < 10 && exchange_status().State != 3; ++tick)
        result = exchange_step();
    return result;
}

using LinkProtocol = LinkState;

TEST_F(LinkProtocol, ChecksumIsXorOfComplementsOverPayloadOnly)
{
    const quint8 abc[] = {0x61, 0x62, 0x63};
    // The complements of 0x61, 0x62 and 0x63 are 0x9E, 0x9D and 0x9C; 0x9E ^ 0x9D = 0x03, and 0x03
    // ^ 0x9C = 0x9F.
    EXPECT_EQ(frame_checksum(abc, 3), 0x9F);
    settings.checksum_flag = 1;
    // With checksum_flag 1 the same bytes give 0, matching the frames below that carry no checksum
    // byte under that flag.
    EXPECT_EQ(frame_checksum(abc, 3), 0x00);
}

// One request case. The lambda queues it, frame is the expected bytes as hex text, and frame_code
// and command are what the status must hold after queuing.
struct RequestCase {
    const char *name;
    int checksum_flag;
    std::function<void()> queue;
    const char *frame;
    int frame_code;
    int command;
};

TEST_F(LinkProtocol, EveryRequestFrameByteForByte)
{
    // The seconds are set so the 0x49 case shows they never reach the frame: 14:07 on 05.03.2026
    // goes out as 0e 07 05 03 1a, that is hour, minute, day, month and the year's last two digits.
    const QDateTime clock(QDate(2026, 3, 5), QTime(14, 7, 9));
    // Under flag 0 a frame carries one byte before the closing 0d that flag 1 frames lack. That
    // byte covers the bytes from 23 up to it, with the header excluded. For 0x40, the eight bytes
    // 23 24 25 26 01 02 40 00 have complements that cancel in pairs, leaving their plain XOR, 47.
    // For 0x46, the nine bytes XOR to 42, whose complement is bd. Text fields are cut to widths of
    // 8, 4 and 4 bytes; shorter values are padded with zeros, or with spaces for the type.
    const RequestCase cases[] = {
        {"0x43 to console 1", 0, [] { state.link.console.address = 1; state.link.console.power = 0; request_task_attributes(); },
         "55 56 02 00 00 23 24 25 26 00 01 43 00 46 0d", 2, 0x43},
        {"0x43 to console 1", 1, [] { state.link.console.address = 1; state.link.console.power = 0; request_task_attributes(); },
         "55 56 02 00 00 23 24 25 26 00 01 43 00 0d", 2, 0x43},
        {"0x40", 0, [] { request_console_parameters(); }, "55 56 02 02 00 23 24 25 26 01 02 40 00 47 0d", 2, 0x40},
        {"0x40", 1, [] { request_console_parameters(); }, "55 56 02 02 00 23 24 25 26 01 02 40 00 0d", 2, 0x40},
        {"0x41", 0, [] { request_write_parameters(0x1234, 5, 3, 1); },
         "55 56 02 02 00 23 24 25 26 01 02 41 00 12 34 05 03 01 98 0d", 2, 0x41},
        {"0x41", 1, [] { request_write_parameters(0x1234, 5, 3, 1); },
         "55 56 02 02 00 23 24 25 26 01 02 41 00 12 34 05 03 01 0d", 2, 0x41},
        {"0x43", 0, [] { request_task_attributes(); }, "55 56 02 02 00 23 24 25 26 01 02 43 00 44 0d", 2, 0x43},
        {"0x44", 0, [] { request_write_task_attributes(2, 261, 7); },
         "55 56 02 02 00 23 24 25 26 01 02 44 00 02 01 05 07 42 0d", 2, 0x44},
        {"0x44", 1, [] { request_write_task_attributes(2, 261, 7); },
         "55 56 02 02 00 23 24 25 26 01 02 44 00 02 01 05 07 0d", 2, 0x44},
        {"0x44 clearing", 0, [] { request_write_task_attributes(0, 0, 0); },
         "55 56 02 02 00 23 24 25 26 01 02 44 00 00 00 00 00 43 0d", 2, 0x44},
        {"0x46", 0, [] { request_record(3); }, "55 56 02 02 00 23 24 25 26 01 02 46 00 03 bd 0d", 2, 0x46},
        {"0x46", 1, [] { request_record(3); }, "55 56 02 02 00 23 24 25 26 01 02 46 00 03 0d", 2, 0x46},
        {"0x47", 0, [] { request_write_record(4, QStringLiteral("7350123"), QStringLiteral("ЦС"), QStringLiteral("12")); },
         "55 56 02 02 00 23 24 25 26 01 02 47 00 04 00 00 00 00 00 00 00"
         " 37 33 35 30 31 32 33 00 d6 d1 20 20 31 32 00 00 71 0d", 2, 0x47},
        {"0x47 values cut to their fields", 1,
         [] { request_write_record(9, QStringLiteral("123456789"), QStringLiteral("ABCDE"), QStringLiteral("12345")); },
         "55 56 02 02 00 23 24 25 26 01 02 47 00 09 00 00 00 00 00 00 00"
         " 31 32 33 34 35 36 37 38 41 42 43 44 31 32 33 34 0d", 2, 0x47},
        {"0x49", 0, [clock] { request_set_clock(clock); },
         "55 56 02 02 00 23 24 25 26 01 02 49 00 0e 07 05 03 1a a4 0d", 2, 0x49},
        {"link check", 0, [] { request_link_check(); }, "55 56 07 02 00 0d", 7, 0},
        {"link check", 1, [] { request_link_check(); }, "55 56 07 02 00 0d", 7, 0},
    };
    for (const RequestCase &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " checksum flag " + std::to_string(c.checksum_flag));
        settings.checksum_flag = c.checksum_flag;
        // Reset before every case, because the first two cases set address 1 and power 0 inside
        // their own lambdas. The address goes out high byte first: 0x0102 as 01 02, and 1 as 00
        // 01.
        state.link.console.address = 0x0102;
        state.link.console.power = 0x0302; // only the low byte goes on the line
        // The status is preset to a finished exchange with an error. The checks below then prove
        // that queuing sets State 1, clears Err and restarts the driver at step 0.
        exchange_status() = {};
        exchange_status().Err = -3;
        exchange_status().ErrPO = 77;
        exchange_status().State = 3;
        c.queue();
        EXPECT_EQ(hex_of(pending_frame()), hex_of(hex(c.frame)));
        // TxLength counts the whole frame, the closing 0d included.
        EXPECT_EQ(exchange_status().TxLength, hex(c.frame).size());
        EXPECT_EQ(exchange_status().State, 1);
        EXPECT_EQ(exchange_status().FrameCode, c.frame_code);
        EXPECT_EQ(exchange_status().Command, c.command);
        EXPECT_EQ(exchange_status().Err, 0);
        EXPECT_EQ(exchange_status().ErrPO, 77); // kept until a reply brings a status byte
        EXPECT_EQ(exchange_driver().current_step(), 0);
    }
}

TEST_F(LinkProtocol, PollFrameIsSixBytesWithEitherChecksumFlag)
{
    // The poll frame stays six bytes, with no checksum byte under either flag; power 3 shows in it
    // as 03.
    state.link.console.power = 3;
    for (int flag : {0, 1}) {
        settings.checksum_flag = flag;
        exchange_status().Err = -1;
        poll_frame();
        EXPECT_EQ(hex_of(pending_frame()), "55 56 05 03 00 0d");
        EXPECT_EQ(exchange_status().Err, 0);
    }
}

TEST_F(LinkProtocol, ExpectedReplyLengths)
{
    // with_checksum is the length under checksum_flag 0 and is one byte longer, for the checksum.
    // Command 0, the link check reply, is 6 bytes either way.
    const struct { int command, with_checksum, without; } table[] = {
        {0x40, 20, 19}, {0x41, 15, 14}, {0x43, 19, 18}, {0x44, 15, 14},
        {0x46, 48, 47}, {0x47, 16, 15}, {0x49, 15, 14}, {0, 6, 6},
    };
    for (const auto &row : table) {
        settings.checksum_flag = 0;
        EXPECT_EQ(reply_length(row.command), row.with_checksum) << row.command;
        settings.checksum_flag = 1;
        EXPECT_EQ(reply_length(row.command), row.without) << row.command;
    }
}

// Body of a 0x46 reply from byte 8 on: measured 13:45 28.02.26, tank car
// 73501234 of type "ЦС" with product 1234, HF 3000, T -1.5, P 762.5.
QByteArray record_body(const char *temperature_and_density = "01 01 05 02 fa 05")
{
    // The last six bytes, the temperature and density fields, come from the default argument; the
    // decode cases replace them to test signed and unsigned reading.
    QByteArray b = hex("99 01 0d 2d 1c 02 1a 77");
    b += "73501234";
    b += hex("d6 d1 20 20");
    b += "1234";
    b += hex("0b b8 55");
    b += hex(temperature_and_density);
    return b;
}

struct DecodeCase {
    const char *name;
    int checksum_flag;
    std::function<void()> queue;
    QByteArray reply;
    std::function<void()> check;
};

TEST_F(LinkProtocol, RepliesDecodedByTheCommandQueued)
{
    const DecodeCase cases[] = {
        {"0x46 whole record", 0, [] { request_record(1); },
         reply_frame(reply_payload(0x46, 0, record_body(), 41)),
         [] {
             // HF 3000 is 0b b8 read high byte first.
             const MeasuredRecord &r = last_replies().record;
             EXPECT_EQ(r.Measured, 1);
             EXPECT_EQ(r.HH, 13);
             EXPECT_EQ(r.NN, 45);
             EXPECT_EQ(r.DD, 28);
             EXPECT_EQ(r.MM, 2);
             EXPECT_EQ(r.YY, 26);
             EXPECT_STREQ(r.NUM_TC, "73501234");
             EXPECT_EQ(from_cp1251(QByteArray(r.TIP_TC)), QStringLiteral("ЦС  "));
             EXPECT_STREQ(r.CODENP, "1234");
             EXPECT_EQ(r.HF, 3000);
             EXPECT_EQ(r.HW, 0);
             // T and P are in tenths. The default temperature bytes 01 01 05 give -15, with the
             // first byte acting as a sign.
             EXPECT_EQ(r.T, -15);
             EXPECT_EQ(r.P, 7625);
             EXPECT_EQ(exchange_status().ErrPO, 0);
         }},
        {"0x46 without checksum is complete at 47 bytes", 1, [] { request_record(1); },
         reply_frame(reply_payload(0x46, 0, record_body(), 41), false),
         [] {
             EXPECT_STREQ(last_replies().record.NUM_TC, "73501234");
             EXPECT_EQ(last_replies().record.HF, 3000);
             EXPECT_EQ(last_replies().record.P, 7625);
         }},
        {"0x46 signed temperature bytes, signed high density byte", 0, [] { request_record(1); },
         reply_frame(reply_payload(0x46, 0, record_body("00 ff fb ff 38 09"), 41)),
         [] {
             // Here the temperature bytes themselves are signed: 00 ff fb gives -1 * 10 - 5 = -15.
             EXPECT_EQ(last_replies().record.T, -15);
             // Density is (high * 256 + low) * 10 + tenth, with the high byte signed: ff 38 09
             // gives (-256 + 56) * 10 + 9 = -1991.
             EXPECT_EQ(last_replies().record.P, -1991);
         }},
        {"0x46 unsigned low and tenth density bytes", 0, [] { request_record(1); },
         reply_frame(reply_payload(0x46, 0, record_body("00 0c 03 03 f2 09"), 41)),
         [] {
             EXPECT_EQ(last_replies().record.T, 123);
             // With the low byte unsigned, 03 f2 09 gives (768 + 242) * 10 + 9 = 10109; the
             // default 02 fa 05 likewise gives (512 + 250) * 10 + 5 = 7625.
             EXPECT_EQ(last_replies().record.P, 10109);
         }},
        {"0x43 task held", 0, [] { request_task_attributes(); },
         reply_frame(reply_payload(0x43, 0, hex("02 01 05 03"), 12)),
         [] {
             // NTTN is 01 05 read high byte first, 261.
             EXPECT_EQ(last_replies().task.SDB, 2);
             EXPECT_EQ(last_replies().task.NTTN, 261);
             EXPECT_EQ(last_replies().task.NDB, 3);
             // raw keeps the first 12 bytes of the reply payload exactly as received, next to the
             // decoded fields.
             const QByteArray raw(reinterpret_cast<const char *>(last_replies().task.raw.data()), 12);
             EXPECT_EQ(hex_of(raw), "23 24 25 26 00 01 43 00 02 01 05 03");
         }},
        {"0x43 no task, signed bytes", 0, [] { request_task_attributes(); },
         reply_frame(reply_payload(0x43, 0, hex("00 ff ff 80"), 12)),
         [] {
             EXPECT_EQ(last_replies().task.SDB, 0);
             // NTTN reads ff ff as unsigned 65535, while NDB reads 80 as signed -128.
             EXPECT_EQ(last_replies().task.NTTN, 65535);
             EXPECT_EQ(last_replies().task.NDB, -128);
         }},
        {"0x40 parameters", 0, [] { request_console_parameters(); },
         reply_frame(reply_payload(0x40, 0, hex("12 34 fe 03 80"), 13)),
         [] {
             // N_MS is 12 34 read high byte first. N_KANAL and POWER are signed bytes, so fe gives
             // -2; VERSPO is unsigned, so 80 gives 128.
             EXPECT_EQ(last_replies().parameters.N_MS, 0x1234);
             EXPECT_EQ(last_replies().parameters.N_KANAL, -2);
             EXPECT_EQ(last_replies().parameters.POWER, 3);
             EXPECT_EQ(last_replies().parameters.VERSPO, 128);
             EXPECT_EQ(state.link.dipstick.number, 0) << "decoding changes no state";
         }},
        {"0x40 signed power, parameters cleared first", 0, [] { last_replies().parameters.VERSPO = 9; request_console_parameters(); },
         reply_frame(reply_payload(0x40, 0, hex("00 07 05 ff 00"), 13)),
         [] {
             EXPECT_EQ(last_replies().parameters.N_MS, 7);
             EXPECT_EQ(last_replies().parameters.N_KANAL, 5);
             EXPECT_EQ(last_replies().parameters.POWER, -1);
             EXPECT_EQ(last_replies().parameters.VERSPO, 0);
             EXPECT_EQ(state.link.dipstick.number, 0) << "decoding changes no state";
         }},
        {"0x44 full length, wrong mode", 0, [] { request_write_task_attributes(1, 2, 3); },
         reply_frame(reply_payload(0x44, 0xFF, {}, 8)),
         [] { EXPECT_EQ(exchange_status().ErrPO, 255); }},
        {"0x47 bad format", 1, [] { request_write_record(1, "1", "2", "3"); },
         reply_frame(reply_payload(0x47, 0xFE, hex("00"), 9), false),
         [] { EXPECT_EQ(exchange_status().ErrPO, 254); }},
        {"0x49 done", 0, [] { request_set_clock(); },
         reply_frame(reply_payload(0x49, 0, {}, 8)),
         [] { EXPECT_EQ(exchange_status().ErrPO, 0); }},
    };
    for (const DecodeCase &c : cases) {
        SCOPED_TRACE(c.name);
        settings.checksum_flag = c.checksum_flag;
        // ErrPO starts at 99 so that each check of it proves the reply's status byte replaced it.
        // Result 0, State 3 and Err 0 are expected for every case, including those whose status
        // byte is nonzero.
        exchange_status().ErrPO = 99;
        // Each reply is a single answer, so one read brings the whole frame.
        EXPECT_EQ(run_exchange(c.queue, {c.reply}), 0);
        EXPECT_EQ(exchange_status().State, 3);
        EXPECT_EQ(exchange_status().Err, 0);
        c.check();
    }
}

TEST_F(LinkProtocol, RejectedRepliesDecodeNothing)
{
    QByteArray bad_sum = reply_frame(reply_payload(0x46, 0xFF, record_body(), 41));
    // Flips the low bit of the checksum byte, the one just before the closing 0d.
    bad_sum[bad_sum.size() - 2] = char(bad_sum[bad_sum.size() - 2] ^ 0x01);
    // The same reply, sent under frame code 0x0A instead.
    const QByteArray no_data = reply_frame(reply_payload(0x46, 0xFF, record_body(), 41), true, 0x0A);
    // A mismatched checksum fails the step with -1 and sets Err -3. Frame code 0x0A ends the
    // exchange with result 0 but sets Err -2.
    const struct { const char *name; QByteArray reply; int result, err; } cases[] = {
        {"checksum mismatch", bad_sum, -1, -3},
        {"frame code 0x0A", no_data, 0, -2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // HF 42 and ErrPO 7 act as markers. Both replies carry status 0xFF and a full record, so a
        // change to either value would show that a rejected reply was decoded.
        last_replies().record = {};
        last_replies().record.HF = 42;
        exchange_status().ErrPO = 7;
        EXPECT_EQ(run_exchange([] { request_record(1); }, {c.reply}), c.result);
        EXPECT_EQ(exchange_status().Err, c.err);
        EXPECT_EQ(exchange_status().ErrPO, 7);
        EXPECT_EQ(last_replies().record.HF, 42);
    }
}

TEST_F(LinkProtocol, AnswerWithoutEndStopsAtTheFullReceiveBuffer)
{
    // 600 + 424 bytes fill the buffer; the step after finds no room and fails
    // instead of writing past it.
    const QByteArray junk(600, '\x01');
    // The second 600-byte answer is cut to the 424 bytes of room left. With 1024 bytes taken in,
    // the 0d in the third answer can no longer end the frame.
    const int result = run_exchange([] { request_record(1); }, {junk, junk, hex("0d")});
    EXPECT_EQ(result, -1);
    EXPECT_EQ(exchange_status().State, 3);
    EXPECT_EQ(exchange_status().Err, -1);
}

TEST_F(LinkProtocol, WithoutPortEveryExchangeFailsAtItsFirstStep)
{
    // Nothing here sets a port, so the very first step fails with -1, sets Err -1 and finishes the
    // exchange with State 3.
    request_console_parameters();
    EXPECT_EQ(exchange_step(), -1);
    EXPECT_EQ(exchange_status().State, 3);
    EXPECT_EQ(exchange_status().Err, -1);
    EXPECT_EQ(exchange_step(), 0); // finished: nothing more happens
}

} // namespace
