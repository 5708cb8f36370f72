// The settings files as start-up finds them: any bytes, any length, in any of
// the files; what is read must be usable or replaced by the defaults. Inputs
// that start with F0 go through the files and start-up's loading, the others
// through the decoding of their contents in memory.
#include "fuzz_support.h"
#include "paths.h"
#include "settings_files.h"
#include "startup_files.h"
#include "state.h"

#include <QFile>

using namespace zire;
using zire::fuzz::Input;

namespace {

const char *const files[] = {"h2009.dat", "TOUTN.dat", "KS.dat", "FWrTTN.dat", "FReadTTN.dat", "VP.dat", "TFD.dat"};

void put(const QString &name, const std::uint8_t *bytes, std::size_t size)
{
    QFile f(data_file(name));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fuzz::fail("cannot write a settings file");
    f.write(reinterpret_cast<const char *>(bytes), qint64(size));
}

} // namespace

namespace {

void decode_in_memory(Input &in)
{
    std::size_t got = 0;
    const std::uint8_t *p = in.take(in.left(), &got);
    const QByteArray bytes(reinterpret_cast<const char *>(p), qsizetype(got));
    // The password file: what is read back is what the scrambling wrote.
    const QString password = unscramble_password(bytes);
    ZIRE_FUZZ_CHECK(password.size() <= 10);
    const QByteArray again = scramble_password(password);
    ZIRE_FUZZ_CHECK(again.size() == 10);
    ZIRE_FUZZ_CHECK(unscramble_password(again) == password);
    // The integer files: every whole number in the bytes, packed back, is the same bytes.
    QVector<qint32> values;
    for (int i = 0; i < bytes.size() / 4; ++i)
        values.append(int32_at(bytes, i));
    ZIRE_FUZZ_CHECK(pack_int32(values) == bytes.left(values.size() * 4));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::use_private_folders();
    Input in(data, size);
    if (in.byte() != 0xF0) {
        decode_in_memory(in);
        return 0;
    }
    // Each file: missing, or the next piece of the input (its size from the input).
    const std::uint8_t present = in.byte();
    for (int i = 0; i < 7; ++i) {
        const QString name = QString::fromLatin1(files[i]);
        QFile::remove(data_file(name));
        if (present & (1 << i)) {
            std::size_t got = 0;
            const std::uint8_t *bytes = in.take(in.byte() % 2 ? in.byte() % 32 : 258 + in.byte() % 8, &got);
            put(name, bytes, got);
        }
    }
    load_password_file();
    load_timer_file();
    load_checksum_file();
    load_resume_files();
    load_trace_file();
    load_export_file();

    ZIRE_FUZZ_CHECK(settings.main_interval >= 200 && settings.main_interval <= 5000);
    ZIRE_FUZZ_CHECK(settings.poll_delay >= 200 && settings.poll_delay <= 5000);
    ZIRE_FUZZ_CHECK(settings.export_path.size() == 250);
    ZIRE_FUZZ_CHECK(settings.current_password.size() <= 10);
    // A file that was missing or cut short is there again, whole, for the next start.
    for (const char *name : files)
        ZIRE_FUZZ_CHECK(name == QLatin1String("VP.dat") || name == QLatin1String("TFD.dat")
                        || QFile::exists(data_file(QString::fromLatin1(name))));
    // The password that start-up took reads back the same from its file.
    if (const auto bytes = read_settings_bytes(QStringLiteral("h2009.dat"), 10))
        ZIRE_FUZZ_CHECK(unscramble_password(*bytes) == settings.current_password);
    else
        fuzz::fail("h2009.dat unreadable after start-up");

    QFile::remove(data_file(QStringLiteral("Prot.txt")));
    return 0;
}
