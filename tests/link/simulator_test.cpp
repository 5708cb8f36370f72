// The driver and the request routines against the console simulator, end to end.
#include "link_fixture.h"

#include <QFile>

#include <functional>

using namespace zire;
using namespace zire::test;

namespace {

TEST_F(LinkSimulator, WholeDialogueWithTheConsole)
{
    // Every exchange below talks to the simulator started here, so a failed start ends the test at
    // once.
    ASSERT_TRUE(start());

    EXPECT_EQ(run(request_link_check), 0);

    EXPECT_EQ(run([] { request_write_parameters(0x1234, 5, 3, 1); }), 0);
    EXPECT_EQ(exchange_status().ErrPO, 0);
    // Reads back the values that 0x41 just wrote, one per field of the parameter reply.
    EXPECT_EQ(run(request_console_parameters), 0);
    EXPECT_EQ(last_replies().parameters.N_MS, 0x1234);
    EXPECT_EQ(last_replies().parameters.N_KANAL, 5);
    EXPECT_EQ(last_replies().parameters.POWER, 3);
    EXPECT_EQ(last_replies().parameters.VERSPO, 1);
    EXPECT_EQ(state.link.dipstick.number, 0) << "the caller assigns the number, not the decoder";

    // SDB and NTTN are read back as written, but NDB does not echo the third value: it reads 0
    // until the simulator measures, and 2 afterwards.
    EXPECT_EQ(run([] { request_write_task_attributes(1, 261, 2); }), 0);
    EXPECT_EQ(run([] { request_write_record(1, QStringLiteral("7350123"), QStringLiteral("ЦС"), QStringLiteral("12")); }), 0);
    EXPECT_EQ(run([] { request_write_record(2, QStringLiteral("51234567"), QStringLiteral("15"), QStringLiteral("1234")); }), 0);
    EXPECT_EQ(run(request_task_attributes), 0);
    EXPECT_EQ(last_replies().task.SDB, 1);
    EXPECT_EQ(last_replies().task.NTTN, 261);
    EXPECT_EQ(last_replies().task.NDB, 0);

    EXPECT_TRUE(command("measure").startsWith(QStringLiteral("ok")));
    EXPECT_EQ(run(request_task_attributes), 0);
    EXPECT_EQ(last_replies().task.NDB, 2);
    EXPECT_EQ(run([] { request_record(1); }), 0);
    EXPECT_EQ(exchange_status().ErrPO, 0);
    EXPECT_EQ(last_replies().record.Measured, 1);
    // Record 1 comes back with the values 0x47 wrote for it: the type padded with spaces to four
    // characters, the others as given. HF is only checked to be positive.
    EXPECT_STREQ(last_replies().record.NUM_TC, "7350123");
    EXPECT_EQ(from_cp1251(QByteArray(last_replies().record.TIP_TC)), QStringLiteral("ЦС  "));
    EXPECT_STREQ(last_replies().record.CODENP, "12");
    EXPECT_GT(last_replies().record.HF, 0);
    EXPECT_EQ(last_replies().record.HW, 0);

    EXPECT_EQ(run([] { request_set_clock(QDateTime(QDate(2026, 3, 5), QTime(14, 7))); }), 0);
    EXPECT_EQ(exchange_status().ErrPO, 0);

    // After mode wrong, each reply carries status 0xFF, so run returns -1 and ErrPO reads 255.
    EXPECT_TRUE(command("mode wrong").startsWith(QStringLiteral("ok")));
    EXPECT_EQ(run(request_task_attributes), -1);
    EXPECT_EQ(exchange_status().ErrPO, 255);
}

TEST_F(LinkSimulator, FramesWithoutChecksum)
{
    // Both sides must drop the checksum byte: the driver through checksum_flag 1, and the
    // simulator through its option, both set before it starts.
    settings.checksum_flag = 1;
    ASSERT_TRUE(start({QStringLiteral("--no-checksum")}));
    EXPECT_EQ(run([] { request_write_task_attributes(2, 7, 1); }), 0);
    EXPECT_EQ(run(request_task_attributes), 0);
    EXPECT_EQ(last_replies().task.SDB, 2);
    EXPECT_EQ(last_replies().task.NTTN, 7);
}

} // namespace

namespace {

// Each fault of the simulator as the driver sees it, at the window's own intervals.
TEST_F(LinkSimulator, FaultsAsTheDriverSeesThem)
{
    ASSERT_TRUE(start());
    // trace_flag 1 has each exchange logged to protPO.txt in the home data directory, which the
    // cases read back.
    settings.main_interval = 200;
    settings.poll_delay = 800;
    settings.trace_flag = 1;
    // A task with one record, written and measured, so that record 1 can be read under each fault.
    EXPECT_EQ(run([] { request_write_task_attributes(1, 9, 1); }), 0);
    EXPECT_EQ(run([] { request_write_record(1, QStringLiteral("51234567"), QStringLiteral("66"), QStringLiteral("0001")); }), 0);
    EXPECT_EQ(command("measure"), QStringLiteral("ok measured 1"));

    // in_entries counts IN: lines in the trace: a split reply logs two pieces and a dropped one
    // none. A checksum fault leaves ErrPO at 99 because a rejected reply's status byte is not
    // taken. A wrong-mode reply sets ErrPO yet still fails with -1.
    const struct { const char *fault; int err, errpo, in_entries; const char *last_line; } cases[] = {
        {"fault split", 0, 0, 2, nullptr},
        {"fault checksum", -3, 99, 1, "Не совпали контрольные суммы"},
        {"fault drop 1", -1, 99, 0, "TIMEOUT"},
        {"mode wrong", -1, 255, 1, "ОШИБКА РЕЖИМА ff "},
        {"mode bad-format", -1, 254, 1, "ОШИБКА РЕЖИМА fe "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fault);
        EXPECT_TRUE(command(c.fault).startsWith(QStringLiteral("ok")));
        // Removed before each exchange so the trace holds only this exchange's lines.
        QFile::remove(home.data("protPO.txt"));
        last_replies().record = {};
        exchange_status().ErrPO = 99;
        EXPECT_EQ(run([] { request_record(1); }), c.err);
        EXPECT_EQ(exchange_status().ErrPO, c.errpo);
        // The record counts as read only when the exchange succeeded.
        EXPECT_EQ(last_replies().record.Measured, c.err == 0 ? 1 : 0);
        const QByteArray trace = read_file(home.data("protPO.txt"));
        EXPECT_EQ(trace.count("\nIN: "), c.in_entries) << trace.toStdString();
        if (c.last_line) {
            // The trace is written in Windows-1251, so the expected line is converted before its
            // end is compared.
            EXPECT_TRUE(trace.endsWith(to_cp1251(QString::fromUtf8(c.last_line)) + '\n')) << trace.toStdString();
        }
        // Restores normal replies for the next case.
        EXPECT_TRUE(command("mode normal").startsWith(QStringLiteral("ok")));
    }
}

} // namespace
