// Temporary homes and file helpers for the tests.
#include "testsupport.h"

#include <QDir>
#include <QFile>

namespace zire::test {

TempHome::TempHome()
    : old_data_(qgetenv("XDG_DATA_HOME")), old_config_(qgetenv("XDG_CONFIG_HOME"))
{
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir_.path() + "/data"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir_.path() + "/config"));
    QDir().mkpath(dir_.path() + "/data/Zire");
    QDir().mkpath(dir_.path() + "/config/Zire");
}

TempHome::~TempHome()
{
    qputenv("XDG_DATA_HOME", old_data_);
    qputenv("XDG_CONFIG_HOME", old_config_);
}

QString TempHome::data(const QString &name) const
{
    return dir_.path() + "/data/Zire/" + name;
}

QByteArray read_file(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void write_file(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

QString build_dir() { return qEnvironmentVariable("ZIRE_BUILD_DIR", QStringLiteral(ZIRE_BUILD_DIR)); }
QString source_dir() { return qEnvironmentVariable("ZIRE_SOURCE_DIR", QStringLiteral(ZIRE_SOURCE_DIR)); }

} // namespace zire::test
