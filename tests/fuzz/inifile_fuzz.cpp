// zire.ini as a person or another program may leave it: any bytes. Reading
// never fails; a file without CR is written back byte for byte; a value set
// reads back as set and leaves every other key as it was. One input in 16
// goes through the file itself, the others through the same text in memory.
#include "fuzz_support.h"
#include "inifile.h"
#include "paths.h"

#include <QFile>

using namespace zire;
using zire::fuzz::Input;

namespace {

void put(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        fuzz::fail("cannot write the INI file");
}

QByteArray get(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        fuzz::fail("cannot read the INI file back");
    return f.readAll();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::use_private_folders();
    Input in(data, size);
    const std::uint8_t mode = in.byte();
    std::size_t got = 0;
    const std::uint8_t *rest = in.take(size, &got);
    const QByteArray file(reinterpret_cast<const char *>(rest), qsizetype(got));
    const bool through_file = (mode & 0xF0) == 0xF0;
    const QString path = ini_path();
    IniFile ini(path);
    if (through_file) {
        put(path, file);
        ini.load();
    } else {
        ini.parse(file);
    }
    const QString keys[] = {QStringLiteral("Database"), QStringLiteral("DbUser"), QStringLiteral("Left"),
                            QStringLiteral("Top")};
    const QString sections[] = {ini_section, QStringLiteral("Main"), QString()};
    for (const QString &s : sections)
        for (const QString &k : keys) {
            const QString v = ini.value(s, k, QStringLiteral("\n"));
            ZIRE_FUZZ_CHECK(v == QLatin1String("\n") || v == v.trimmed());
            ini.intValue(s, k, -1);
        }

    if (!(mode & 1)) {
        // Nothing set: nothing changes, as long as the file's line ends are plain LF.
        if (through_file)
            ZIRE_FUZZ_CHECK(ini.save());
        if (!file.contains('\r'))
            ZIRE_FUZZ_CHECK((through_file ? get(path) : ini.bytes()) == file);
        return 0;
    }
    const QString section = sections[mode / 2 % 2];
    const QString key = keys[mode / 4 % 4];
    const QString value = QString::number(int(mode) * 37 - 2000);
    ini.setValue(section, key, value);
    ZIRE_FUZZ_CHECK(ini.value(section, key) == value);
    IniFile again(path);
    if (through_file) {
        ZIRE_FUZZ_CHECK(ini.save());
        again.load();
    } else {
        again.parse(ini.bytes());
    }
    ZIRE_FUZZ_CHECK(again.value(section, key) == value);
    // Every other key of the checked ones reads as before.
    for (const QString &s : sections)
        for (const QString &k : keys)
            if (s.compare(section, Qt::CaseInsensitive) != 0 || k.compare(key, Qt::CaseInsensitive) != 0)
                ZIRE_FUZZ_CHECK(again.value(s, k, QStringLiteral("\n")) == ini.value(s, k, QStringLiteral("\n")));
    return 0;
}
