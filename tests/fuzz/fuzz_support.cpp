#include "fuzz_support.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

namespace zire::fuzz {

void use_private_folders()
{
    static QTemporaryDir *dir = [] {
        // In memory where there is such a folder: the file targets write files on every input.
        const QString base = QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm")
                                                                              : QDir::tempPath();
        auto *d = new QTemporaryDir(base + QStringLiteral("/zire-fuzz-XXXXXX"));
        qputenv("XDG_DATA_HOME", (d->path() + QStringLiteral("/data")).toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (d->path() + QStringLiteral("/config")).toLocal8Bit());
        std::atexit([] { delete dir; });
        return d;
    }();
    (void)dir;
}

void fail(const char *what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

} // namespace zire::fuzz
