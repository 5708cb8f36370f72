// zire-console-sim over its pseudo-terminal: exact frames in and out.
#include "simsupport.h"
#include "paths.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

using namespace zire::test;

namespace {

// One exchange of a table: its name, the request frame, and the exact reply, both written as
// spaced hex.
struct Row {
    const char *what;
    const char *request;
    const char *reply;
};

// Run in order on one fresh console: each row leaves the state the next one reads.
const Row kWithChecksum[] = {
    {"read parameters", "55 56 02 03 00 23 24 25 26 00 01 40 00 45 0D", "55 56 0B 03 00 23 24 25 26 00 01 40 00 00 01 05 02 00 BC 0D"},
    {"write parameters", "55 56 02 03 00 23 24 25 26 00 01 41 00 01 23 07 01 00 9F 0D", "55 56 0B 03 00 23 24 25 26 00 01 41 00 44 0D"},
    {"parameters read back", "55 56 02 03 00 23 24 25 26 00 01 40 00 45 0D", "55 56 0B 03 00 23 24 25 26 00 01 40 00 01 23 07 01 00 9E 0D"},
    {"no task held", "55 56 02 03 00 23 24 25 26 00 01 43 00 46 0D", "55 56 0B 03 00 23 24 25 26 00 01 43 00 00 00 00 00 46 0D"},
    {"write task attributes", "55 56 02 03 00 23 24 25 26 00 01 44 00 01 12 34 02 64 0D", "55 56 0B 03 00 23 24 25 26 00 01 44 00 41 0D"},
    {"write record 1", "55 56 02 03 00 23 24 25 26 00 01 47 00 01 00 00 00 00 00 00 00 31 32 33 34 35 36 37 38 36 36 20 20 30 30 39 35 47 0D", "55 56 0B 03 00 23 24 25 26 00 01 47 00 01 BC 0D"},
    {"task attributes", "55 56 02 03 00 23 24 25 26 00 01 43 00 46 0D", "55 56 0B 03 00 23 24 25 26 00 01 43 00 01 12 34 00 61 0D"},
    {"record not measured", "55 56 02 03 00 23 24 25 26 00 01 46 00 01 BD 0D", "55 56 0B 03 00 23 24 25 26 00 01 46 00 01 00 00 00 00 00 00 00 31 32 33 34 35 36 37 38 36 36 20 20 30 30 39 35 00 00 00 00 00 00 00 00 00 B9 0D"},
    {"set clock", "55 56 02 03 00 23 24 25 26 00 01 49 00 0A 1E 0D 0C 1A BC 0D", "55 56 0B 03 00 23 24 25 26 00 01 49 00 4C 0D"},
    {"read record out of range", "55 56 02 03 00 23 24 25 26 00 01 46 00 03 BF 0D", "55 56 0B 03 00 23 24 25 26 00 01 46 FE BD 0D"},
    {"write record out of range", "55 56 02 03 00 23 24 25 26 00 01 47 00 03 00 00 00 00 00 00 00 31 32 33 34 35 36 37 38 36 36 20 20 30 30 39 35 45 0D", "55 56 0B 03 00 23 24 25 26 00 01 47 FE BC 0D"},
    {"unknown command", "55 56 02 03 00 23 24 25 26 00 01 42 00 47 0D", "55 56 0B 03 00 23 24 25 26 00 01 42 FE B9 0D"},
    {"clock out of range", "55 56 02 03 00 23 24 25 26 00 01 49 00 18 00 01 01 1A B1 0D", "55 56 0B 03 00 23 24 25 26 00 01 49 FE B2 0D"},
    {"checksum does not match", "55 56 02 03 00 23 24 25 26 00 01 43 00 00 0D", "55 56 0B 03 00 23 24 25 26 00 01 43 FE B8 0D"},
    {"payload one byte long", "55 56 02 03 00 23 24 25 26 00 01 43 00 00 B9 0D", "55 56 0B 03 00 23 24 25 26 00 01 43 FE B8 0D"},
    {"clear the task", "55 56 02 03 00 23 24 25 26 00 01 44 00 00 00 00 00 41 0D", "55 56 0B 03 00 23 24 25 26 00 01 44 00 41 0D"},
    {"no task after clearing", "55 56 02 03 00 23 24 25 26 00 01 43 00 46 0D", "55 56 0B 03 00 23 24 25 26 00 01 43 00 00 00 00 00 46 0D"},
};

// The same sequence without trailing checksum bytes. Here a request that carries an extra checksum
// byte is refused with FE, and the one-byte-payload row has no counterpart.
const Row kWithoutChecksum[] = {
    {"read parameters", "55 56 02 03 00 23 24 25 26 00 01 40 00 0D", "55 56 0B 03 00 23 24 25 26 00 01 40 00 00 01 05 02 00 0D"},
    {"write parameters", "55 56 02 03 00 23 24 25 26 00 01 41 00 01 23 07 01 00 0D", "55 56 0B 03 00 23 24 25 26 00 01 41 00 0D"},
    {"parameters read back", "55 56 02 03 00 23 24 25 26 00 01 40 00 0D", "55 56 0B 03 00 23 24 25 26 00 01 40 00 01 23 07 01 00 0D"},
    {"no task held", "55 56 02 03 00 23 24 25 26 00 01 43 00 0D", "55 56 0B 03 00 23 24 25 26 00 01 43 00 00 00 00 00 0D"},
    {"write task attributes", "55 56 02 03 00 23 24 25 26 00 01 44 00 01 12 34 02 0D", "55 56 0B 03 00 23 24 25 26 00 01 44 00 0D"},
    {"write record 1", "55 56 02 03 00 23 24 25 26 00 01 47 00 01 00 00 00 00 00 00 00 31 32 33 34 35 36 37 38 36 36 20 20 30 30 39 35 0D", "55 56 0B 03 00 23 24 25 26 00 01 47 00 01 0D"},
    {"task attributes", "55 56 02 03 00 23 24 25 26 00 01 43 00 0D", "55 56 0B 03 00 23 24 25 26 00 01 43 00 01 12 34 00 0D"},
    {"record not measured", "55 56 02 03 00 23 24 25 26 00 01 46 00 01 0D", "55 56 0B 03 00 23 24 25 26 00 01 46 00 01 00 00 00 00 00 00 00 31 32 33 34 35 36 37 38 36 36 20 20 30 30 39 35 00 00 00 00 00 00 00 00 00 0D"},
    // Day 13 is 0x0D inside the payload: the frame is cut by its length.
    {"set clock", "55 56 02 03 00 23 24 25 26 00 01 49 00 0A 1E 0D 0C 1A 0D", "55 56 0B 03 00 23 24 25 26 00 01 49 00 0D"},
    {"read record out of range", "55 56 02 03 00 23 24 25 26 00 01 46 00 03 0D", "55 56 0B 03 00 23 24 25 26 00 01 46 FE 0D"},
    {"write record out of range", "55 56 02 03 00 23 24 25 26 00 01 47 00 03 00 00 00 00 00 00 00 31 32 33 34 35 36 37 38 36 36 20 20 30 30 39 35 0D", "55 56 0B 03 00 23 24 25 26 00 01 47 FE 0D"},
    {"unknown command", "55 56 02 03 00 23 24 25 26 00 01 42 00 0D", "55 56 0B 03 00 23 24 25 26 00 01 42 FE 0D"},
    {"clock out of range", "55 56 02 03 00 23 24 25 26 00 01 49 00 18 00 01 01 1A 0D", "55 56 0B 03 00 23 24 25 26 00 01 49 FE 0D"},
    {"a checksum byte it does not expect", "55 56 02 03 00 23 24 25 26 00 01 43 00 46 0D", "55 56 0B 03 00 23 24 25 26 00 01 43 FE 0D"},
    {"clear the task", "55 56 02 03 00 23 24 25 26 00 01 44 00 00 00 00 00 0D", "55 56 0B 03 00 23 24 25 26 00 01 44 00 0D"},
    {"no task after clearing", "55 56 02 03 00 23 24 25 26 00 01 43 00 0D", "55 56 0B 03 00 23 24 25 26 00 01 43 00 00 00 00 00 0D"},
};

// A data frame to console 1 with power byte 3, built the way the line wants it.
QByteArray data_frame(const QByteArray &body, bool with_checksum = true, int address = 1)
{
    // Every payload starts with these four bytes, then the address high byte first: address 1
    // gives 00 01 and address 258 gives 01 02.
    QByteArray payload = hex("23 24 25 26");
    payload += char(address >> 8);
    payload += char(address & 0xFF);
    payload += body;
    QByteArray f = hex("55 56 02 03 00") + payload;
    // The checksum XORs 0xFF − b over the payload only, leaving out the five header bytes. For
    // body 43 00 to address 1, the terms DC DB DA D9 FF FE BC FF XOR to 0x46, the checksum of the
    // "no task held" request.
    if (with_checksum) {
        unsigned char sum = 0;
        for (char b : payload)
            sum ^= static_cast<unsigned char>(0xFF - static_cast<unsigned char>(b));
        f += char(sum);
    }
    // Every frame ends in 0x0D, which follows the checksum when there is one.
    return f + '\x0D';
}

QByteArray record_request(int n, const char *car, const char *type, const char *code)
{
    // The body of a write-record command is the record number, seven zero bytes, the car (8 bytes,
    // NUL-padded), the type (4, space-padded) and the code (4, NUL-padded). Counted in the
    // payload, after the six bytes of prefix and address, these fields start at bytes 16, 24 and
    // 28.
    QByteArray body = hex("47 00");
    body += char(n);
    body += QByteArray(7, '\0');
    body += QByteArray(car).leftJustified(8, '\0');
    body += QByteArray(type).leftJustified(4, ' ');
    body += QByteArray(code).leftJustified(4, '\0');
    return body;
}

// Returns the byte at i as 0..255, since QByteArray's char may be signed.
int u8(const QByteArray &b, int i) { return static_cast<unsigned char>(b[i]); }

// Each test gets its own TempHome for the simulator's files and port links.
class Line : public ::testing::Test {
protected:
    TempHome home;
};

// The parameter is whether the simulator frames its answers with checksums.
class Table : public Line, public ::testing::WithParamInterface<bool> {};

} // namespace

TEST_P(Table, EveryCommandAnswersByteForByte)
{
    const bool with_checksum = GetParam();
    ConsoleSim sim(with_checksum ? QStringList{} : QStringList{"--no-checksum"});
    ASSERT_TRUE(sim.openLine()) << sim.error();

    // The link check is echoed at once, without a poll; a poll before any
    // request finds nothing to answer.
    sim.send(ConsoleSim::link_check_frame);
    // The link-check echo is six bytes with no payload.
    EXPECT_EQ(spaced_hex(sim.receive(6)), "55 56 07 03 00 0D");
    sim.send(ConsoleSim::poll_frame);
    // Waits 300 ms for a single byte and expects none.
    EXPECT_EQ(sim.receive(1, 300), QByteArray());

    const auto rows = with_checksum ? std::vector<Row>(std::begin(kWithChecksum), std::end(kWithChecksum))
                                    : std::vector<Row>(std::begin(kWithoutChecksum), std::end(kWithoutChecksum));
    for (const Row &row : rows) {
        const QByteArray want = hex(row.reply);
        // exchange sends the request and reads as many bytes as the expected reply has. Comparing
        // spaced hex makes a failure show the differing bytes.
        EXPECT_EQ(spaced_hex(sim.exchange(hex(row.request), int(want.size()))), spaced_hex(want)) << row.what;
    }
    // The answer stays held until the next request: a repeated poll gets it again.
    const QByteArray last = hex(rows.back().reply);
    sim.send(ConsoleSim::poll_frame);
    // The repeated poll returns the reply of the table's last row.
    EXPECT_EQ(spaced_hex(sim.receive(int(last.size()))), spaced_hex(last));
}

// Runs Table twice, once with checksums and once without, named On and Off.
INSTANTIATE_TEST_SUITE_P(Checksum, Table, ::testing::Values(true, false),
                         [](const auto &info) { return info.param ? "On" : "Off"; });

namespace {

// One simulator setting: whether it uses checksums and whether it has a density meter.
struct Variant {
    bool with_checksum;
    bool density_meter;
};

class FullTask : public Line, public ::testing::WithParamInterface<Variant> {};

} // namespace

TEST_P(FullTask, WrittenMeasuredAndReadBack)
{
    const Variant v = GetParam();
    QStringList args{"--seed", "7"};
    if (!v.with_checksum)
        args << "--no-checksum";
    if (!v.density_meter)
        args << "--no-density-meter";
    ConsoleSim sim(args);
    ASSERT_TRUE(sim.openLine()) << sim.error();
    // Replies end in a checksum and 0x0D, or in 0x0D alone.
    const int tail = v.with_checksum ? 2 : 1;
    // reply_payload is counted from the 23 24 25 26 prefix; ask adds the five header bytes and the
    // tail.
    auto ask = [&](const QByteArray &body, int reply_payload) {
        return sim.exchange(data_frame(body, v.with_checksum), 5 + reply_payload + tail);
    };

    // The command byte sits at reply offset 11, after 5 header bytes, 4 prefix bytes and 2 address
    // bytes. The parameters end in 00 with a density meter and 01 without.
    EXPECT_EQ(spaced_hex(ask(hex("40 00"), 13).mid(11, 7)), v.density_meter ? "40 00 00 01 05 02 00" : "40 00 00 01 05 02 01");
    // The clock set here comes back in every record measured afterwards.
    EXPECT_EQ(spaced_hex(ask(hex("49 00 0E 05 02 03 1B"), 8).mid(11, 2)), "49 00"); // 14:05 02.03.27
    // A task of kind 1, number 0x0102 = 258, with 3 records, which the state line later shows as
    // task=1,258,3.
    EXPECT_EQ(spaced_hex(ask(hex("44 00 01 01 02 03"), 8).mid(11, 2)), "44 00");
    // The third car has 7 characters and a 2-character code, so each field's padding is exercised.
    const char *cars[3][3] = {{"51234567", "66", "0001"}, {"51234568", "25", "0002"}, {"7345678", "82", "95"}};
    // Each write-record reply confirms with its own record number.
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(spaced_hex(ask(record_request(n, cars[n - 1][0], cars[n - 1][1], cars[n - 1][2]), 9).mid(11, 3)),
                  QString("47 00 0%1").arg(n));

    // Measures records 1 and 3 and reports that 2 were measured.
    EXPECT_EQ(sim.command("measure 1 3"), "ok measured 2");
    const QString state = sim.command("state");
    EXPECT_TRUE(state.contains(" task=1,258,3 measured=2 ")) << state.toStdString();
    EXPECT_TRUE(state.contains("; 2:51234568/25/0002; ")) << state.toStdString();

    // The task reads back as kind 01 and number 01 02. Its last byte is 02, matching measured=2,
    // not the 3 records written.
    EXPECT_EQ(spaced_hex(ask(hex("43 00"), 12).mid(11, 6)), "43 00 01 01 02 02");

    for (int n = 1; n <= 3; ++n) {
        // Record replies carry 41 payload bytes; with a checksum the frame is 5 + 41 + 2 = 48
        // bytes.
        const QByteArray r = ask(QByteArray(hex("46 00")) + char(n), 41);
        ASSERT_EQ(r.size(), 5 + 41 + tail) << n;
        const QByteArray p = r.mid(5, 41);
        if (v.with_checksum) {
            // Rebuilding a frame from the payload past its six-byte prefix and address recomputes
            // the checksum. The reply's payload and checksum byte must equal that rebuilt pair.
            EXPECT_EQ(r.mid(5, 42), data_frame(p.mid(6), true).mid(5, 42)) << "checksum of record " << n;
        }
        EXPECT_EQ(u8(p, 7), 0);
        // Car, type and code come back at the offsets record_request wrote them to, with the same
        // padding.
        EXPECT_EQ(p.mid(16, 8), QByteArray(cars[n - 1][0]).leftJustified(8, '\0'));
        EXPECT_EQ(p.mid(24, 4), QByteArray(cars[n - 1][1]).leftJustified(4, ' '));
        EXPECT_EQ(p.mid(28, 4), QByteArray(cars[n - 1][2]).leftJustified(4, '\0'));
        if (n == 2) {
            // An unmeasured record has a zero flag, zero time and date, and nine zero figure
            // bytes.
            EXPECT_EQ(spaced_hex(p.mid(9, 6)), "00 00 00 00 00 00") << "record 2 was not measured";
            EXPECT_EQ(p.mid(32), QByteArray(9, '\0'));
            continue;
        }
        // Byte 9 is 01 when the record is measured, followed by the clock as it was set.
        EXPECT_EQ(spaced_hex(p.mid(9, 6)), "01 0E 05 02 03 1B") << "measured at 14:05 02.03.27";
        // The level is a big-endian 16-bit value in bytes 32 and 33.
        const int hf = u8(p, 32) << 8 | u8(p, 33);
        ASSERT_LT(u8(p, 37), 10);
        // Temperature in tenths: byte 36 holds the tens and byte 37 the tenths digit, and the
        // value is negative when byte 35 is nonzero. For example, 0C 05 gives 125.
        const int t = (u8(p, 36) * 10 + u8(p, 37)) * (p[35] ? -1 : 1);
        ASSERT_LT(u8(p, 40), 10);
        // Density in tenths: bytes 38 and 39 form a 16-bit value whose high byte is signed, times
        // ten, plus the digit in byte 40. For example, 03 43 05 gives 835 × 10 + 5 = 8355.
        const int density = (int(static_cast<signed char>(p[38])) * 256 + u8(p, 39)) * 10 + u8(p, 40);
        EXPECT_GE(hf, 24000);
        EXPECT_LE(hf, 31100);
        EXPECT_GE(t, -300);
        EXPECT_LE(t, 350);
        // Without a density meter, density reads zero.
        if (v.density_meter) {
            EXPECT_GE(density, 6900);
            EXPECT_LE(density, 8900);
        } else {
            EXPECT_EQ(density, 0);
        }
        // The state line prints the same decoded figures for each measured record.
        const QString shown = QString("%1:%2/%3/%4 hf=%5 t=%6 p=%7 at=14:05 02.03.27")
                                  .arg(n).arg(cars[n - 1][0], cars[n - 1][1], cars[n - 1][2]).arg(hf).arg(t).arg(density);
        EXPECT_TRUE(state.contains(shown)) << shown.toStdString() << " in " << state.toStdString();
    }
}

// Covers two of the four combinations: checksum with a density meter, and neither.
INSTANTIATE_TEST_SUITE_P(Settings, FullTask,
                         ::testing::Values(Variant{true, true}, Variant{false, false}),
                         [](const auto &info) { return info.param.with_checksum ? "ChecksumDensity" : "NoChecksumNoDensity"; });

TEST_F(Line, OperatorTaskGetsTheCarsMeasuredInTheYard)
{
    ConsoleSim sim;
    ASSERT_TRUE(sim.openLine()) << sim.error();
    // Commands on the simulator's control channel answer "ok" or "error", followed by a text.
    EXPECT_EQ(sim.command("measure"), "error the console holds no task");
    EXPECT_EQ(sim.command("add 50123456 66 0001"), "error add needs an operator task (type 2)");
    EXPECT_EQ(sim.command("frobnicate 1"), "error unknown command: frobnicate 1");

    // Sets a kind-2 (operator) task with number 0x0009 and a last byte of 00; only after this does
    // add accept cars.
    EXPECT_EQ(spaced_hex(sim.exchange(hex("55 56 02 03 00 23 24 25 26 00 01 44 00 02 00 09 00 4A 0D"), 15)),
              "55 56 0B 03 00 23 24 25 26 00 01 44 00 41 0D");
    EXPECT_EQ(sim.command("add 50123456 66 0001"), "ok added 1");
    EXPECT_EQ(sim.command("add 50123457 25 0002"), "ok added 2");
    // After two added cars, the task's last byte reads 02.
    EXPECT_EQ(spaced_hex(sim.exchange(data_frame(hex("43 00")), 19).mid(11, 6)), "43 00 02 00 09 02");
    const QByteArray r = sim.exchange(data_frame(hex("46 00 02")), 48);
    ASSERT_EQ(r.size(), 48);
    // Cars added by the operator come back already measured, with flag 01.
    EXPECT_EQ(u8(r, 5 + 9), 1);
    // Car, type and code sit together at payload bytes 16 to 31; type "25" is padded with two
    // spaces.
    EXPECT_EQ(r.mid(5 + 16, 16), QByteArray("50123457" "25  " "0002"));
    // An operator task lists no records, so none can be written.
    EXPECT_EQ(u8(sim.exchange(data_frame(record_request(1, "1", "66", "0001")), 15), 12), 0xFE);
}

TEST_F(Line, OperatorTextsAreUtf8AndLineTextsWindows1251)
{
    ConsoleSim sim;
    ASSERT_TRUE(sim.openLine()) << sim.error();
    // A status byte of 00 at offset 12 means the request was accepted.
    EXPECT_EQ(u8(sim.exchange(data_frame(hex("44 00 02 00 09 00")), 15), 12), 0);
    // Three letters are three bytes on the line, not the six of UTF-8.
    EXPECT_EQ(sim.command("add 50123456 ЦСВ 0001"), "ok added 1");
    // ЦСВЖД has five letters, one more than the type field's four.
    EXPECT_EQ(sim.command("add 50123457 ЦСВЖД 0001"), "error CAR has at most 8 characters, TYPE and CODE at most 4");
    // 漢 has no Windows-1251 byte.
    EXPECT_EQ(sim.command("add 50123457 漢 0001"), "error CAR, TYPE and CODE take only letters of Windows-1251");
    const QByteArray r = sim.exchange(data_frame(hex("46 00 01")), 48);
    ASSERT_EQ(r.size(), 48);
    // The three letters in Windows-1251, padded with one space.
    EXPECT_EQ(spaced_hex(r.mid(5 + 24, 4)), "D6 D1 C2 20");
    EXPECT_TRUE(sim.command("state").contains("records=1:50123456/ЦСВ/0001 hf="));

    // A record written in Windows-1251 shows in the state line as the operator reads it.
    EXPECT_EQ(u8(sim.exchange(data_frame(hex("44 00 01 00 0A 01")), 15), 12), 0);
    QByteArray record = record_request(1, "51234567", "", "0002");
    // Body offset 18 is payload byte 24, because the body starts after the six bytes of prefix and
    // address.
    record.replace(24 - 6, 4, hex("d6 d1 20 20")); // the type field, from payload byte 24
    EXPECT_EQ(u8(sim.exchange(data_frame(record), 16), 12), 0);
    EXPECT_TRUE(sim.command("state").contains("records=1:51234567/ЦС/0002")) << "state line";
}

TEST_F(Line, ModesRefuseEveryRequestWithTheirStatus)
{
    ConsoleSim sim;
    ASSERT_TRUE(sim.openLine()) << sim.error();
    // The same write-task request is sent in both modes: "wrong" answers with status FF and
    // "bad-format" with FE, each with its own checksum.
    const Row modes[] = {
        {"wrong", "55 56 02 03 00 23 24 25 26 00 01 44 00 01 00 05 01 4E 0D", "55 56 0B 03 00 23 24 25 26 00 01 44 FF BE 0D"},
        {"bad-format", "55 56 02 03 00 23 24 25 26 00 01 44 00 01 00 05 01 4E 0D", "55 56 0B 03 00 23 24 25 26 00 01 44 FE BF 0D"},
    };
    for (const Row &m : modes) {
        EXPECT_EQ(sim.command(QString("mode ") + m.what), QString("ok mode ") + m.what);
        EXPECT_EQ(spaced_hex(sim.exchange(hex(m.request), 15)), m.reply) << m.what;
        // A long reply is refused short, as the program expects a refusal.
        EXPECT_EQ(sim.exchange(data_frame(hex("46 00 01")), 48, 500).size(), 15) << m.what;
        // Link checks are still echoed in each mode.
        sim.send(ConsoleSim::link_check_frame);
        EXPECT_EQ(spaced_hex(sim.receive(6)), "55 56 07 03 00 0D") << m.what;
    }
    EXPECT_EQ(sim.command("mode normal"), "ok mode normal");
    // The refused task was never taken.
    EXPECT_EQ(spaced_hex(sim.exchange(data_frame(hex("43 00")), 19)),
              "55 56 0B 03 00 23 24 25 26 00 01 43 00 00 00 00 00 46 0D");
}

TEST_F(Line, FaultDropLeavesTheNextPollsAndLinkChecksUnanswered)
{
    ConsoleSim sim;
    ASSERT_TRUE(sim.openLine()) << sim.error();
    const QString answer = "55 56 0B 03 00 23 24 25 26 00 01 43 00 00 00 00 00 46 0D";
    // "fault drop 2" swallows the next two answers: the data reply and the link-check echo.
    EXPECT_EQ(sim.command("fault drop 2"), "ok fault drop 2");
    EXPECT_EQ(sim.exchange(data_frame(hex("43 00")), 1, 300), QByteArray());
    sim.send(ConsoleSim::link_check_frame);
    EXPECT_EQ(sim.receive(1, 300), QByteArray());
    // The poll after the drops still finds the answer to the dropped request.
    sim.send(ConsoleSim::poll_frame);
    EXPECT_EQ(spaced_hex(sim.receive(19)), answer);
    sim.send(ConsoleSim::link_check_frame);
    EXPECT_EQ(spaced_hex(sim.receive(6)), "55 56 07 03 00 0D");
}

TEST_F(Line, FaultSplitSendsTheNextAnswerInTwoPieces)
{
    ConsoleSim sim;
    ASSERT_TRUE(sim.openLine()) << sim.error();
    const QString answer = "55 56 0B 03 00 23 24 25 26 00 01 43 00 00 00 00 00 46 0D";
    EXPECT_EQ(sim.command("fault split 1000"), "ok fault split 1000");
    // Waiting 400 ms for 19 bytes yields only the first piece; the rest comes after the split's
    // pause, with up to 5000 ms allowed.
    const QByteArray first = sim.exchange(data_frame(hex("43 00")), 19, 400);
    ASSERT_FALSE(first.isEmpty());
    EXPECT_LT(first.size(), 19);
    // The first piece does not end in 0x0D, so a reader that closes frames on 0x0D cannot take it
    // for a whole answer.
    EXPECT_NE(first.back(), '\x0D');
    const QByteArray rest = sim.receive(19 - int(first.size()), 5000);
    EXPECT_EQ(spaced_hex(first + rest), answer);
    EXPECT_EQ(spaced_hex(sim.exchange(data_frame(hex("43 00")), 19, 400)), answer) << "only the next answer";
}

TEST_F(Line, FaultSplitNeverEndsTheFirstPieceWithCarriageReturn)
{
    // A tank-car number of carriage returns puts 0x0D around the middle of the
    // record's answer, where the cut falls.
    ConsoleSim sim;
    ASSERT_TRUE(sim.openLine()) << sim.error();
    // Sets a one-record task, then writes a record whose car number is eight 0x0D bytes; status 00
    // at offset 12 shows it was written.
    sim.exchange(data_frame(hex("44 00 01 00 05 01")), 15);
    EXPECT_EQ(u8(sim.exchange(data_frame(record_request(1, "\r\r\r\r\r\r\r\r", "66", "0001")), 16), 12), 0);
    EXPECT_EQ(sim.command("fault split 1000"), "ok fault split 1000");
    const QByteArray first = sim.exchange(data_frame(hex("46 00 01")), 48, 400);
    ASSERT_FALSE(first.isEmpty());
    EXPECT_NE(first.back(), '\x0D') << spaced_hex(first).toStdString();
    const QByteArray whole = first + sim.receive(48 - int(first.size()), 5000);
    ASSERT_EQ(whole.size(), 48);
    // The car number arrives whole, as eight carriage returns.
    EXPECT_EQ(whole.mid(5 + 16, 8), QByteArray(8, '\r'));
}

TEST_F(Line, FaultChecksumSpoilsOnlyTheNextAnswer)
{
    {
        ConsoleSim sim;
        ASSERT_TRUE(sim.openLine()) << sim.error();
        EXPECT_EQ(sim.command("fault checksum"), "ok fault checksum");
        EXPECT_EQ(spaced_hex(sim.exchange(data_frame(hex("43 00")), 19)),
                  "55 56 0B 03 00 23 24 25 26 00 01 43 00 00 00 00 00 B9 0D");
        EXPECT_EQ(spaced_hex(sim.exchange(data_frame(hex("43 00")), 19)),
                  "55 56 0B 03 00 23 24 25 26 00 01 43 00 00 00 00 00 46 0D");
    }
    ConsoleSim plain({"--no-checksum"});
    ASSERT_TRUE(plain.openLine()) << plain.error();
    // Without checksums the fault has nothing to spoil, so it is refused.
    EXPECT_EQ(plain.command("fault checksum"), "error answers carry no checksum (--no-checksum)");
}

TEST_F(Line, ClockInvalidGivesMeasurementsAnImpossibleDate)
{
    ConsoleSim sim;
    ASSERT_TRUE(sim.openLine()) << sim.error();
    sim.exchange(data_frame(hex("44 00 01 00 05 01")), 15);
    sim.exchange(data_frame(record_request(1, "51234567", "66", "0001")), 16);
    EXPECT_EQ(sim.command("clock invalid"), "ok clock invalid");
    EXPECT_EQ(sim.command("measure"), "ok measured 1");
    QByteArray r = sim.exchange(data_frame(hex("46 00 01")), 48);
    ASSERT_EQ(r.size(), 48);
    EXPECT_EQ(u8(r, 5 + 9), 1);
    // The measured flag is set, but day, month and year are zero.
    EXPECT_EQ(spaced_hex(r.mid(5 + 12, 3)), "00 00 00") << "day, month, year";

    // Setting the clock brings the date back.
    sim.exchange(data_frame(hex("49 00 08 00 1F 0C 1A")), 15); // 08:00 31.12.26
    EXPECT_EQ(sim.command("measure"), "ok measured 1");
    r = sim.exchange(data_frame(hex("46 00 01")), 48);
    EXPECT_EQ(spaced_hex(r.mid(5 + 9, 6)), "01 08 00 1F 0C 1A");
}

TEST_F(Line, OnlyFramesToItsOwnAddressAreAnswered)
{
    // Address 258 goes on the line as 01 02.
    ConsoleSim sim({"--address", "258"});
    ASSERT_TRUE(sim.openLine()) << sim.error();
    EXPECT_EQ(sim.exchange(data_frame(hex("43 00"), true, 1), 1, 300), QByteArray());
    // The checksum differs from address 1's 0x46 only through the address bytes. They contribute
    // 0xFE ^ 0xFD = 03 here against 0xFF ^ 0xFE = 01 there, and 0x46 ^ 0x01 ^ 0x03 = 0x44.
    EXPECT_EQ(spaced_hex(sim.exchange(data_frame(hex("43 00"), true, 258), 19)),
              "55 56 0B 03 00 23 24 25 26 01 02 43 00 00 00 00 00 44 0D");
    // A frame for another console takes away the answer held for the poll.
    sim.send(data_frame(hex("43 00"), true, 258));
    EXPECT_EQ(sim.exchange(data_frame(hex("43 00"), true, 1), 1, 300), QByteArray());
    // Tests wait on this count: every data frame, also another console's, and no poll.
    EXPECT_EQ(sim.command("received"), "ok received 4");
}

TEST_F(Line, FramesInPiecesAndAfterNoiseAreAssembled)
{
    ConsoleSim sim({"--no-checksum"});
    ASSERT_TRUE(sim.openLine()) << sim.error();
    // Noise, then a set-clock frame whose day 13 puts a 0x0D in the payload,
    // cut right behind that byte.
    sim.send(hex("00 0D 55 FF"));
    // The first piece is the header and the payload prefix.
    sim.send(hex("55 56 02 03 00 23 24 25 26"));
    // The pauses make the pieces arrive separately.
    QThread::msleep(30);
    // This piece ends right after the day byte 0x0D, which is not the end of the frame.
    sim.send(hex("00 01 49 00 0A 1E 0D"));
    QThread::msleep(30);
    sim.send(hex("0C 1A 0D"));
    // The poll fetches the held answer: 14 bytes, with no checksum.
    sim.send(ConsoleSim::poll_frame);
    EXPECT_EQ(spaced_hex(sim.receive(14)), "55 56 0B 03 00 23 24 25 26 00 01 49 00 0D");
}

namespace {
class Lifecycle : public Line, public ::testing::WithParamInterface<const char *> {};
} // namespace

TEST_P(Lifecycle, StaleLinkReplacedAndLinkRemovedAtTheEnd)
{
    // A stale COM7 link points at a device that does not exist.
    const QString link = zire::ports_folder() + "COM7";
    QDir().mkpath(zire::ports_folder());
    ASSERT_TRUE(QFile::link("/nonexistent/pts/99", link));

    ConsoleSim sim({}, "COM7");
    ASSERT_TRUE(sim.openLine()) << sim.error();
    EXPECT_EQ(sim.port(), "COM7");
    // The simulator has replaced the stale link with one to its own pseudo-terminal.
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), sim.device());

    // The simulator is ended in one of three ways: the quit command, SIGTERM, or end of input on
    // stdin. Each must exit with code 0 and remove the link.
    const QString how = GetParam();
    if (how == "quit")
        EXPECT_EQ(sim.command("quit"), "ok quit");
    else if (how == "SIGTERM")
        ::kill(pid_t(sim.process().processId()), SIGTERM);
    else
        sim.process().closeWriteChannel();
    ASSERT_TRUE(sim.process().waitForFinished(5000));
    EXPECT_EQ(sim.process().exitCode(), 0);
    EXPECT_FALSE(QFileInfo(link).isSymLink());
}

INSTANTIATE_TEST_SUITE_P(Ending, Lifecycle, ::testing::Values("quit", "SIGTERM", "EOF"));

TEST_F(Line, ScriptRunsItsCommandsWithWaits)
{
    const QString script = home.path() + "/demo.txt";
    // The comment line and the blank line print nothing; each command prints its own ok line, wait
    // included.
    write_file(script, "# a demonstration\nmode wrong\nwait 50\n\nstate\n");
    ConsoleSim sim({"--script", script});
    ASSERT_TRUE(sim.openLine()) << sim.error();
    EXPECT_EQ(sim.line(), "ok mode wrong");
    EXPECT_EQ(sim.line(), "ok wait 50");
    // The state line shows the mode the script set.
    EXPECT_TRUE(sim.line().startsWith("state mode=wrong "));
}

TEST_F(Line, AResultWithExactFiguresGoesOutAsTheRecord)
{
    ConsoleSim sim;
    ASSERT_TRUE(sim.openLine()) << sim.error();
    // result needs a task first.
    EXPECT_EQ(sim.command("result 1 23456 125 8355"), "error the console holds no task");
    EXPECT_EQ(spaced_hex(sim.exchange(data_frame(hex("44 00 01 00 07 02")), 15).mid(11, 2)), "44 00");
    EXPECT_EQ(spaced_hex(sim.exchange(data_frame(record_request(1, "51234567", "869", "0092")), 16).mid(11, 3)),
              "47 00 01");
    // result accepts only a record that has been written.
    EXPECT_EQ(sim.command("result 2 23456 125 8355"), "error record 2 not written");
    // 1x5 is not a number. The ranges in the message are 65535, the 16-bit maximum, 2559 = 255 ×
    // 10 + 9, and 655359 = 65535 × 10 + 9.
    EXPECT_EQ(sim.command("result 1 23456 1x5 8355"),
              "error LEVEL 0..65535, TEMP -2559..2559 and DENSITY 0..655359, in tenths");
    // In the first figures, 5B A0 is 23456, sign byte 00 with 0C 05 gives 125, and 03 43 05 gives
    // 8355. In the second, 01 2C is 300, sign byte 01 with 05 07 gives -57, and 02 B1 09 gives 689
    // × 10 + 9 = 6899.
    for (const auto &[command, figures] : {std::pair{"result 1 23456 125 8355", "5B A0 00 00 0C 05 03 43 05"},
                                           std::pair{"result 1 300 -57 6899", "01 2C 00 01 05 07 02 B1 09"}}) {
        EXPECT_EQ(sim.command(command), "ok result 1");
        const QByteArray r = sim.exchange(data_frame(hex("46 00 01")), 48);
        ASSERT_EQ(r.size(), 48) << command;
        EXPECT_EQ(u8(r, 5 + 9), 1) << "measured";
        EXPECT_EQ(spaced_hex(r.mid(5 + 32, 9)), figures) << command;
    }
    // The state line shows the last result.
    EXPECT_TRUE(sim.state().contains(" hf=300 t=-57 p=6899 ")) << sim.state().toStdString();
}

TEST_F(Line, UnplugHangsUpTheLineAndComesBackOnANewOneKeepingTheTask)
{
    ConsoleSim sim({}, "COM4");
    ASSERT_TRUE(sim.openLine()) << sim.error();
    EXPECT_EQ(u8(sim.exchange(data_frame(hex("44 00 01 00 07 02")), 15), 12), 0);
    EXPECT_EQ(u8(sim.exchange(data_frame(record_request(1, "51234567", "66", "0001")), 16), 12), 0);
    EXPECT_EQ(sim.command("result 1 23456 125 8355"), "ok result 1");
    // One dropped answer is queued before the unplug, to check afterwards that it was kept.
    EXPECT_EQ(sim.command("fault drop 1"), "ok fault drop 1");
    const QString link = zire::ports_folder() + "COM4";

    // unplug takes exactly one number of seconds; -1 and 3601 are out of range, while 0.4 below is
    // accepted.
    for (const char *bad : {"unplug", "unplug x", "unplug -1", "unplug 1 2", "unplug 3601"})
        EXPECT_EQ(sim.command(bad), "error usage: unplug SECONDS") << bad;
    EXPECT_EQ(sim.command("unplug 0.4"), "ok unplug 0.4");
    // The number of the closed pseudo-terminal goes to the next one opened
    // anywhere; the link must not lead the program to that stranger's line.
    sim.closeLine();
    // A new pseudo-terminal is opened at once, so it may take the freed number.
    const int stranger = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(stranger, 0);
    ASSERT_EQ(::grantpt(stranger), 0);
    ASSERT_EQ(::unlockpt(stranger), 0);
    // The program's end is hung up at once, as by a pulled USB adapter.
    pollfd p{::open(QFile::encodeName(link).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK), 0, 0};
    EXPECT_LT(p.fd, 0) << "the old line cannot be opened again";
    if (p.fd >= 0)
        ::close(p.fd);
    // While unplugged, the state line shows line=unplugged, with the record and its result kept.
    EXPECT_TRUE(sim.state().contains(" line=unplugged records=1:51234567/66/0001 hf=23456 "))
        << sim.state().toStdString();
    ::close(stranger);

    // plugged() turns true once the simulator has come back, within 5 s.
    ASSERT_TRUE(wait_until([&] { return sim.plugged(); }, 5000));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    ASSERT_TRUE(sim.openLine()) << sim.error();
    // Task, record, result, parameters and the queued fault are all kept.
    EXPECT_EQ(sim.exchange(data_frame(hex("43 00")), 1, 300), QByteArray()) << "the dropped answer";
    sim.send(ConsoleSim::poll_frame);
    // The poll gets that answer: kind 01, number 00 07, and a last byte of 01 for the one record
    // measured by result.
    EXPECT_EQ(spaced_hex(sim.receive(19)), "55 56 0B 03 00 23 24 25 26 00 01 43 00 01 00 07 01 41 0D");
    const QByteArray r = sim.exchange(data_frame(hex("46 00 01")), 48);
    ASSERT_EQ(r.size(), 48);
    // The result's figures survived the unplug.
    EXPECT_EQ(spaced_hex(r.mid(5 + 32, 9)), "5B A0 00 00 0C 05 03 43 05");
    EXPECT_TRUE(sim.command("help").contains(", unplug SECONDS, "));
    EXPECT_EQ(sim.command("quit"), "ok quit");
    ASSERT_TRUE(sim.process().waitForFinished(5000));
    EXPECT_FALSE(QFileInfo(link).isSymLink()) << "the link to the new line goes at the end";
}

TEST_F(Line, ThePortOpenAcrossAnUnplugIsHungUp)
{
    ConsoleSim sim;
    ASSERT_TRUE(sim.openLine()) << sim.error();
    // The program side opens the port through its link before the unplug.
    const int program = ::open(QFile::encodeName(zire::ports_folder() + "COM1").constData(),
                               O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(program, 0);
    EXPECT_EQ(sim.command("unplug 0.2"), "ok unplug 0.2");
    pollfd p{program, POLLIN, 0};
    // The unplug hangs up the open descriptor: poll reports POLLHUP and writes fail.
    ASSERT_EQ(::poll(&p, 1, 2000), 1);
    EXPECT_TRUE(p.revents & POLLHUP);
    EXPECT_EQ(::write(program, "x", 1), -1);
    ::close(program);
    // Quitting with the cable out leaves no link behind.
    EXPECT_EQ(sim.command("unplug 60"), "ok unplug 60");
    EXPECT_EQ(sim.command("quit"), "ok quit");
    ASSERT_TRUE(sim.process().waitForFinished(5000));
    EXPECT_FALSE(QFileInfo(zire::ports_folder() + "COM1").isSymLink());
}
