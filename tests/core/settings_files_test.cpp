// Settings files: exact bytes, in-place writes, short files, password scrambling.
#include "settings_files.h"
#include "testsupport.h"

using namespace zire;
using zire::test::TempHome;

TEST(SettingsFiles, IntsAreLittleEndianAndWrittenInPlace)
{
    TempHome home;
    test::write_file(home.data("TOUTN.dat"), QByteArray(12, '\x77'));
    ASSERT_TRUE(write_settings_ints("TOUTN.dat", {200, 800}));
    EXPECT_EQ(test::read_file(home.data("TOUTN.dat")),
              QByteArray::fromHex("c8000000200300007777777777"
                                  ).left(8) + QByteArray(4, '\x77'));
    auto values = read_settings_ints("TOUTN.dat", 2);
    ASSERT_TRUE(values);
    EXPECT_EQ(*values, (QVector<qint32>{200, 800}));
}

TEST(SettingsFiles, ShortOrMissingFileReadsAsMissing)
{
    TempHome home;
    EXPECT_FALSE(read_settings_ints("KS.dat", 1));
    test::write_file(home.data("FReadTTN.dat"), QByteArray(19, '\0'));
    EXPECT_FALSE(read_settings_ints("FReadTTN.dat", 5));
    test::write_file(home.data("FReadTTN.dat"), QByteArray(20, '\0'));
    EXPECT_TRUE(read_settings_ints("FReadTTN.dat", 5));
}

TEST(SettingsFiles, PasswordRoundTripsThroughTenScrambledBytes)
{
    for (const QString &pw : {QStringLiteral("PRIMUL"), QStringLiteral("зИр1"), QStringLiteral("a")}) {
        const QByteArray bytes = scramble_password(pw);
        ASSERT_EQ(bytes.size(), 10);
        EXPECT_FALSE(bytes.left(pw.size()).contains('\0'));
        EXPECT_EQ(bytes.mid(pw.size()), QByteArray(10 - pw.size(), '\0'));
        EXPECT_NE(bytes.left(pw.size()), pw.toLatin1());
        EXPECT_EQ(unscramble_password(bytes), pw);
    }
}
