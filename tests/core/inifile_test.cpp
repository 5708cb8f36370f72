// The INI file: Zire rewrites only its own keys and keeps every other line.
#include "inifile.h"
#include "testsupport.h"
#include "text1251.h"

#include <QFile>

#include <sys/stat.h>

using namespace zire;
using namespace zire::test;

namespace {

QString path_in(const TempHome &home) { return home.path() + "/zire.ini"; }

} // namespace

TEST(IniFile, KeepsEveryLineItDoesNotOwnAndTrimsValues)
{
    TempHome home;
    const QByteArray before = to_cp1251(
        "; written by hand\r\n"
        "Owner=depot\r\n"
        "\r\n"
        "[Параметры]\r\n"
        "SkinName= Air (internal) \r\n"
        "; the operator's note\r\n"
        "Other = 5\r\n"
        "\r\n"
        "[Печать]\r\n"
        "Printer=HP\r\n");
    write_file(path_in(home), before);

    IniFile ini(path_in(home));
    ini.load();
    EXPECT_EQ(ini.value(ini_section, "SkinName"), QString("Air (internal)"));
    EXPECT_EQ(ini.intValue(ini_section, "Other", 0), 5);
    EXPECT_EQ(ini.value("Печать", "Printer"), QString("HP"));
    EXPECT_EQ(ini.value(ini_section, "Owner", "none"), QString("none")) << "a line outside sections is no key";

    ASSERT_TRUE(ini.save());
    EXPECT_EQ(read_file(path_in(home)), before) << "nothing set, nothing changed";

    ini.setValue(ini_section, "SkinName", "WLM (internal)");
    ini.setValue(ini_section, "ErrDate", "1");
    ASSERT_TRUE(ini.save());
    EXPECT_EQ(from_cp1251(read_file(path_in(home))),
              "; written by hand\r\n"
              "Owner=depot\r\n"
              "\r\n"
              "[Параметры]\r\n"
              "SkinName=WLM (internal)\r\n"
              "; the operator's note\r\n"
              "Other = 5\r\n"
              "ErrDate=1\r\n"
              "\r\n"
              "[Печать]\r\n"
              "Printer=HP\r\n");
}

TEST(IniFile, AMissingFileGetsTheSectionAndNoExtraLines)
{
    TempHome home;
    IniFile ini(path_in(home));
    ini.load();
    ini.setValue(ini_section, "SkinName", "Acryl (internal)");
    ini.setValue(ini_section, "ErrDate", "0");
    ASSERT_TRUE(ini.save());
    EXPECT_EQ(from_cp1251(read_file(path_in(home))), "[Параметры]\r\nSkinName=Acryl (internal)\r\nErrDate=0\r\n");

    // Saved again unchanged, the file stays as it is.
    IniFile again(path_in(home));
    again.load();
    again.setValue(ini_section, "ErrDate", "0");
    ASSERT_TRUE(again.save());
    EXPECT_EQ(from_cp1251(read_file(path_in(home))), "[Параметры]\r\nSkinName=Acryl (internal)\r\nErrDate=0\r\n");
}

// The file holds the database password: only its owner reads it, whether
// Zire makes it or finds it readable by everyone.
TEST(IniFile, IsWrittenReadableByItsOwnerOnly)
{
    TempHome home;
    const QString path = path_in(home);
    const auto mode = [&] {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    };
    const QByteArray kept = to_cp1251("[Параметры]\r\nDbUser=ZIRE_YARD\r\nDbPassword=s3cret\r\n");
    struct Case {
        const char *what;
        int before; // -1: no file yet
    };
    for (const Case c : {Case{"new", -1}, Case{"world-readable", 0644}, Case{"group-writable", 0664}}) {
        SCOPED_TRACE(c.what);
        QFile::remove(path);
        if (c.before >= 0) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(kept);
            f.close();
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode_t(c.before)), 0);
        }
        IniFile ini(path);
        ini.load();
        if (c.before >= 0) {
            EXPECT_EQ(mode(), 0600) << "already when read";
        }
        ini.setValue(ini_section, "ErrDate", "0");
        ASSERT_TRUE(ini.save());
        EXPECT_EQ(mode(), 0600);
        if (c.before >= 0) {
            EXPECT_TRUE(read_file(path).startsWith(kept));
        }
    }
}
