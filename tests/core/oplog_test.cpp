// Operation log: exact line bytes and the monthly rotation.
#include "oplog.h"
#include "testsupport.h"
#include "text1251.h"

#include <QFile>
#include <QRegularExpression>

using namespace zire;
using zire::test::TempHome;

TEST(OpLog, WritesOneWindows1251LineWithSingleLineFeed)
{
    TempHome home;
    write_log(QStringLiteral("RudUvi.Начало работы.\n"));
    const QByteArray bytes = test::read_file(home.data("Prot.txt"));
    const QByteArray tail = to_cp1251(QStringLiteral(" RudUvi.Начало работы.\n"));
    ASSERT_TRUE(bytes.endsWith(tail)) << bytes.toStdString();
    const QByteArray stamp = bytes.left(bytes.size() - tail.size());
    EXPECT_TRUE(QRegularExpression("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d$").match(QString::fromLatin1(stamp)).hasMatch())
        << stamp.toStdString();
    EXPECT_FALSE(bytes.contains('\r'));
    EXPECT_EQ(bytes.count('\n'), 1);
}

struct RotationCase {
    QDate today;
    const char *previous_file;
    bool previous_kept;
};

class LogRotation : public ::testing::TestWithParam<RotationCase> {};

TEST_P(LogRotation, DeletesLastMonthOnlyAfterTheTenth)
{
    TempHome home;
    const RotationCase c = GetParam();
    test::write_file(home.data(c.previous_file), "old\n");
    test::write_file(home.data("Prot.txt"), "run\n");
    rotate_log(c.today);
    EXPECT_EQ(QFile::exists(home.data(c.previous_file)), c.previous_kept);
    EXPECT_FALSE(QFile::exists(home.data("Prot.txt")));
    const QString month = QStringLiteral("Prot%1.txt").arg(c.today.month(), 2, 10, QLatin1Char('0'));
    EXPECT_EQ(test::read_file(home.data(month)), QByteArray("run\n"));
}

INSTANTIATE_TEST_SUITE_P(Days, LogRotation,
    ::testing::Values(RotationCase{QDate(2026, 3, 11), "Prot02.txt", false},
                      RotationCase{QDate(2026, 3, 10), "Prot02.txt", true},
                      RotationCase{QDate(2027, 1, 11), "Prot12.txt", false}));

TEST(OpLog, TwoRunsOfOneMonthFollowEachOther)
{
    TempHome home;
    const QDate day(2026, 5, 3);
    rotate_log(day);
    write_log("first.\n");
    rotate_log(day);
    write_log("second.\n");
    rotate_log(day);
    const QByteArray month = test::read_file(home.data("Prot05.txt"));
    ASSERT_EQ(month.count('\n'), 2);
    EXPECT_LT(month.indexOf("first.\n"), month.indexOf("second.\n"));
    EXPECT_FALSE(QFile::exists(home.data("Prot.txt")));
}

TEST(OpLog, MissingRunLogAppendsNothing)
{
    TempHome home;
    rotate_log(QDate(2026, 7, 1));
    EXPECT_EQ(test::read_file(home.data("Prot07.txt")), QByteArray());
}
