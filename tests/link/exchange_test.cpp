// The exchange driver step by step against a console played on a pseudo-terminal.
#include "link_fixture.h"
#include "serial_port.h"
#include "text1251.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace zire;
using namespace zire::test;

namespace {

// The console's end of a pseudo-terminal whose other end is linked as ports/COM7.
// The peer takes each frame off the line before the next step, as a console
// does: the purge before every write would drop a frame still in the pty.
class LinkExchange : public LinkState {
protected:
    // Turning tracing on makes every step append to protPO.txt. grantpt and unlockpt must succeed
    // before the slave can be opened. The ports/COM7 link lets open_port find the pty by name.
    void SetUp() override
    {
        LinkState::SetUp();
        settings.trace_flag = 1;
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(master_, 0);
        ASSERT_EQ(::grantpt(master_), 0);
        ASSERT_EQ(::unlockpt(master_), 0);
        const QByteArray slave = ::ptsname(master_);
        // A second handle on the line lets the test see what waits for the driver.
        watch_ = ::open(slave.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(watch_, 0);
        QDir().mkpath(home.data("ports"));
        ASSERT_TRUE(QFile::link(QString::fromLocal8Bit(slave), home.data("ports/COM7")));
        ASSERT_TRUE(open_port(QStringLiteral("COM7")));
    }
    // LinkState::TearDown closes the driver's port before the pty descriptors go.
    void TearDown() override
    {
        LinkState::TearDown();
        if (watch_ >= 0)
            ::close(watch_);
        if (master_ >= 0)
            ::close(master_);
    }

    // What the driver put on the line: `count` bytes, or fewer after two seconds.
    QByteArray peer_receive(int count)
    {
        QByteArray got;
        QDeadlineTimer deadline(2000);
        while (got.size() < count && !deadline.hasExpired()) {
            pollfd p {master_, POLLIN, 0};
            // The timeout is kept at least 1 ms, so an expiring deadline does not turn into a
            // zero-wait poll. A timeout or error just loops back to the deadline check.
            if (::poll(&p, 1, int(qMax<qint64>(deadline.remainingTime(), 1))) <= 0)
                continue;
            char buf[256];
            // A read can take more than `count` bytes if more were on the line; all of them are
            // returned.
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n > 0)
                got.append(buf, n);
        }
        return got;
    }

    // Plays bytes of the console and waits until the driver's side holds them.
    void peer_send(const QByteArray &bytes)
    {
        // The wait exists because exchange_step reads only what is already there. A piece still in
        // transit would be missed, and the step would judge a shorter answer.
        ASSERT_EQ(::write(master_, bytes.constData(), size_t(bytes.size())), bytes.size());
        QDeadlineTimer deadline(2000);
        int waiting = 0;
        while (::ioctl(watch_, FIONREAD, &waiting) == 0 && waiting < bytes.size()
               && !deadline.hasExpired())
            QThread::usleep(200);
        // This also fails if ioctl itself failed, since the loop then stops early.
        ASSERT_EQ(waiting, bytes.size());
    }

    std::string trace_file() const { return read_file(home.data("protPO.txt")).toStdString(); }

    // One trace entry as the driver writes it.
    static QByteArray entry(const QString &line, bool in_entry = false)
    {
        // For example, out_entry(poll_bytes) gives "05.03 14:07:09:120\nOUT: 55 56 05 00 00 0d
        // \n". Only IN entries carry " Err=0" after the stamp.
        return QByteArray(stamp) + (in_entry ? " Err=0" : "") + "\n" + to_cp1251(line) + "\n";
    }
    static QByteArray out_entry(const QByteArray &frame)
    {
        return entry(QStringLiteral("OUT: ") + QString::fromStdString(hex_of(frame)) + QLatin1Char(' '));
    }
    static QByteArray in_entry(const QByteArray &bytes)
    {
        return entry(QStringLiteral("IN: ") + QString::fromStdString(hex_of(bytes)) + QLatin1Char(' '), true);
    }

    int master_ = -1;
    int watch_ = -1;
};

// The frame request_task_attributes should produce for console address 1, which LinkState sets.
// Command 0x43 is byte 11.
const QByteArray request43 = hex("55 56 02 00 00 23 24 25 26 00 01 43 00 46 0d");
// The six-byte poll the driver sends on the step after a data frame.
const QByteArray poll_bytes = hex("55 56 05 00 00 0d");

TEST_F(LinkExchange, AnswerInTwoPiecesIsGatheredAndDecoded)
{
    // Step one sends the request and returns 1 (poll delay next). Step two sends the poll and
    // returns 0.
    request_task_attributes();
    EXPECT_EQ(exchange_step(), 1);
    EXPECT_EQ(exchange_status().State, 2);
    // 19 = 5 bytes of start, code and two zeros, plus a 12-byte payload, checksum byte and 0x0D.
    // This is exactly the answer built below.
    EXPECT_EQ(exchange_status().RxExpected, 19);
    EXPECT_EQ(hex_of(peer_receive(request43.size())), hex_of(request43));
    EXPECT_EQ(exchange_step(), 0);
    EXPECT_EQ(hex_of(peer_receive(6)), hex_of(poll_bytes));

    const QByteArray answer = reply_frame(reply_payload(0x43, 0, hex("02 01 05 03"), 12));
    peer_send(answer.left(10));
    EXPECT_EQ(exchange_step(), 0);
    // After the first 10 bytes the exchange still waits. The second piece completes it, and State
    // becomes 3.
    EXPECT_EQ(exchange_status().State, 2);
    peer_send(answer.mid(10));
    EXPECT_EQ(exchange_step(), 0);

    EXPECT_EQ(exchange_status().State, 3);
    EXPECT_EQ(exchange_status().Err, 0);
    EXPECT_EQ(exchange_status().ErrPO, 0);
    EXPECT_EQ(last_replies().task.SDB, 2);
    // The body bytes 01 05 give 0x0105 = 261.
    EXPECT_EQ(last_replies().task.NTTN, 261);
    EXPECT_EQ(last_replies().task.NDB, 3);
    // The second IN entry holds the whole answer gathered so far, not only the second piece.
    // "step=2 return 1" is logged after the request frame only.
    EXPECT_EQ(trace_file(), (out_entry(request43) + entry("step=2 return 1") + out_entry(poll_bytes)
                             + in_entry(answer.left(10)) + in_entry(answer)).toStdString());
}

TEST_F(LinkExchange, NoAnswerEndsWithTimeout)
{
    const QByteArray frame = hex("55 56 02 00 00 23 24 25 26 00 01 40 00 45 0d");
    request_console_parameters();
    EXPECT_EQ(exchange_step(), 1);
    EXPECT_EQ(hex_of(peer_receive(frame.size())), hex_of(frame));
    EXPECT_EQ(exchange_step(), 0);
    EXPECT_EQ(hex_of(peer_receive(6)), hex_of(poll_bytes));
    // A third step with nothing on the line ends the exchange at once with -1 and a TIMEOUT entry.
    EXPECT_EQ(exchange_step(), -1);
    EXPECT_EQ(exchange_status().State, 3);
    EXPECT_EQ(exchange_status().Err, -1);
    EXPECT_EQ(trace_file(), (out_entry(frame) + entry("step=2 return 1") + out_entry(poll_bytes)
                             + entry("TIMEOUT")).toStdString());

    QFile::remove(home.data("protPO.txt"));
    exchange_status().ErrPO = 5;
    // A link check has no poll step: its first step sends the 07 frame and returns 0, the next
    // times out. ErrPO keeps its earlier value.
    request_link_check();
    EXPECT_EQ(exchange_step(), 0);
    EXPECT_EQ(exchange_step(), -1);
    EXPECT_EQ(exchange_status().Err, -1);
    EXPECT_EQ(exchange_status().ErrPO, 5);
    EXPECT_EQ(trace_file(), (out_entry(hex("55 56 07 00 00 0d")) + entry("TIMEOUT")).toStdString());
}

TEST_F(LinkExchange, LinkCheckTakesAnyBytesAsAnswer)
{
    exchange_status().ErrPO = 254;
    state.link.console.power = 1;
    request_link_check();
    EXPECT_EQ(exchange_step(), 0);
    EXPECT_EQ(exchange_status().State, 2);
    // Console power 1 shows up as the fourth byte of the link-check frame.
    EXPECT_EQ(hex_of(peer_receive(6)), "55 56 07 01 00 0d");
    // Any bytes at all complete a link check with Err 0, and ErrPO is left as it was.
    peer_send(hex("ff 00"));
    EXPECT_EQ(exchange_step(), 0);
    EXPECT_EQ(exchange_status().State, 3);
    EXPECT_EQ(exchange_status().Err, 0);
    EXPECT_EQ(exchange_status().ErrPO, 254);
    EXPECT_EQ(trace_file(), (out_entry(hex("55 56 07 01 00 0d")) + in_entry(hex("ff 00"))).toStdString());
}

// With nothing queued, a step sends nothing and creates no trace file, although tracing is on.
TEST_F(LinkExchange, NothingQueuedDoesNothing)
{
    EXPECT_EQ(exchange_step(), 0);
    EXPECT_EQ(exchange_status().State, 0);
    EXPECT_EQ(exchange_status().Err, 0);
    int waiting = -1;
    ASSERT_EQ(::ioctl(master_, FIONREAD, &waiting), 0);
    EXPECT_EQ(waiting, 0);
    EXPECT_FALSE(QFile::exists(home.data("protPO.txt")));
}

// How the driver judges a complete answer to 0x46 (48 bytes expected).
struct Judgement {
    const char *name;
    QList<QByteArray> pieces;
    int result;  // of the last step
    int err;
    // Each case sets ErrPO to 99 first, so 99 means the judgement did not touch it.
    int errpo;   // 99 = kept
    QString message; // trace line after the last IN entry, empty for none
};

QByteArray with_bad_checksum(QByteArray frame)
{
    // In reply_frame the byte before the final 0x0D is the checksum; flipping bit 0x40 makes it
    // wrong.
    frame[frame.size() - 2] = char(frame[frame.size() - 2] ^ 0x40);
    return frame;
}

TEST_F(LinkExchange, JudgingTheAnswer)
{
    // 48 = 5 + 41-byte payload + checksum + 0x0D. The short replies use 8-byte payloads: 5 + 8 + 2
    // = 15 bytes, the count quoted in their messages.
    const QByteArray record = reply_frame(reply_payload(0x46, 0, QByteArray(33, '\x01'), 41));
    const QByteArray bad = with_bad_checksum(record);
    // A nonzero status in a short reply is stored in ErrPO and traced in hex without a leading
    // zero. Status 0 in a short reply is a format error instead. A checksum mismatch is reported
    // with a message only when the answer came in one piece. A longer answer is accepted.
    const Judgement cases[] = {
        {"short reply, wrong mode", {reply_frame(reply_payload(0x46, 0xFF, {}, 8))}, 0, -1, 255,
         QStringLiteral("ОШИБКА РЕЖИМА ff ")},
        {"short reply, other failure", {reply_frame(reply_payload(0x46, 0x03, {}, 8))}, 0, -1, 3,
         QStringLiteral("ОШИБКА РЕЖИМА 3 ")},
        {"short reply, status 0", {reply_frame(reply_payload(0x46, 0, {}, 8))}, -1, -1, 99,
         QStringLiteral("НЕВЕРНЫЙ ФОРМАТ ПОСЫЛКИ принято байтов 15 ожидалось 48")},
        {"short reply without data", {reply_frame(reply_payload(0x46, 0, {}, 8), true, 0x04)}, -1, -1, 99,
         QStringLiteral("Нет ожидаемых данных в ответе. Принято байтов 15 ожидалось 48")},
        {"too short to hold a status byte", {hex("55 0d")}, -1, -1, 99,
         QStringLiteral("Нет ожидаемых данных в ответе. Принято байтов 2 ожидалось 48")},
        {"checksum mismatch", {bad}, -1, -3, 99, QStringLiteral("Не совпали контрольные суммы")},
        {"checksum mismatch in pieces", {bad.left(20), bad.mid(20)}, 0, -3, 99, {}},
        {"full length without data", {reply_frame(reply_payload(0x46, 0, {}, 41), true, 0x0A)}, 0, -2, 99, {}},
        {"longer than expected", {record + QByteArray(60, '\x0d')}, 0, 0, 0, {}},
    };
    for (const Judgement &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(home.data("protPO.txt"));
        exchange_status().ErrPO = 99;
        request_record(1);
        // request_record sends a 16-byte frame and returns 1; the next step sends the poll.
        EXPECT_EQ(exchange_step(), 1);
        EXPECT_EQ(peer_receive(16).size(), 16);
        EXPECT_EQ(exchange_step(), 0);
        EXPECT_EQ(peer_receive(6).size(), 6);
        QByteArray gathered;
        int result = 0;
        for (const QByteArray &piece : c.pieces) {
            peer_send(piece);
            gathered += piece;
            result = exchange_step();
        }
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(exchange_status().State, 3);
        EXPECT_EQ(exchange_status().Err, c.err);
        EXPECT_EQ(exchange_status().ErrPO, c.errpo);
        const std::string trace = trace_file();
        // Only the last IN entry is compared, clipped to trace_max_bytes. It holds every piece
        // gathered, so the 108-byte case is cut short there.
        const std::string tail = (in_entry(gathered.left(ExchangeDriver::trace_max_bytes))
                                  + (c.message.isEmpty() ? QByteArray() : entry(c.message))).toStdString();
        EXPECT_TRUE(trace.ends_with(tail)) << trace;
    }
}

TEST_F(LinkExchange, TraceOnlyWhileTracingIsOn)
{
    // With tracing off, no file is created even though a frame goes out.
    settings.trace_flag = 0;
    request_link_check();
    exchange_step();
    EXPECT_EQ(peer_receive(6).size(), 6);
    EXPECT_FALSE(QFile::exists(home.data("protPO.txt")));
}

TEST_F(LinkExchange, TraceThatCannotBeOpenedIsSkipped)
{
    // A directory at the trace path makes opening it fail. The exchange still runs and decodes
    // normally.
    ASSERT_TRUE(QDir().mkpath(home.data("protPO.txt")));
    request_task_attributes();
    EXPECT_EQ(exchange_step(), 1);
    EXPECT_EQ(hex_of(peer_receive(request43.size())), hex_of(request43));
    EXPECT_EQ(exchange_step(), 0);
    EXPECT_EQ(peer_receive(6).size(), 6);
    peer_send(reply_frame(reply_payload(0x43, 0, hex("01 00 09 00"), 12)));
    EXPECT_EQ(exchange_step(), 0);
    EXPECT_EQ(exchange_status().State, 3);
    EXPECT_EQ(exchange_status().Err, 0);
    // Body bytes 00 09 give 9.
    EXPECT_EQ(last_replies().task.NTTN, 9);
}

TEST(LinkSerialPort, NamesThatCannotBeOpened)
{
    TempHome home;
    QDir().mkpath(home.data("ports"));
    write_file(home.data("ports/COM3"), "not a tty");
    // These are, in order: a port that does not exist, a regular file that is no tty, an empty
    // name, a name leading out of the ports folder, and an overlong name.
    const char *names[] = {"COM9", "COM3", "", "../COM3", "COM12345678"};
    for (const char *name : names) {
        TermiosPort port;
        EXPECT_FALSE(port.open(QString::fromLatin1(name))) << name;
        EXPECT_FALSE(port.is_open());
        // A port that never opened writes and reads nothing, returning 0.
        EXPECT_EQ(port.write(reinterpret_cast<const quint8 *>("x"), 1, 10), 0);
        quint8 buf[4];
        EXPECT_EQ(port.read(buf, 4), 0);
    }
}

TEST_F(LinkExchange, PortIsNotShared)
{
    TermiosPort second;
    // While the driver holds COM7, a second port on the same name fails to open. Once the driver
    // closes it, the same object opens it.
    EXPECT_FALSE(second.open(QStringLiteral("COM7")));
    close_port();
    EXPECT_TRUE(second.open(QStringLiteral("COM7")));
}

} // namespace
