// Reading and writing of the fixed-layout settings files.
#include "settings_files.h"

#include "paths.h"
#include "text1251.h"

#include <QFile>
#include <QtEndian>

namespace zire {

namespace {
constexpr int password_offset = 17;
constexpr int password_file_size = 10;
}

std::optional<QByteArray> read_settings_bytes(const QString &name, int size)
{
    QFile f(data_file(name));
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = f.read(size);
    if (bytes.size() < size)
        return std::nullopt;
    return bytes;
}

bool write_settings_bytes(const QString &name, const QByteArray &bytes)
{
    QFile f(data_file(name));
    // ReadWrite keeps the file's tail: settings are replaced in place.
    if (!f.open(QIODevice::ReadWrite))
        return false;
    const bool ok = f.write(bytes) == bytes.size();
    return f.flush() && ok;
}

QByteArray pack_int32(const QVector<qint32> &values)
{
    QByteArray out(values.size() * 4, '\0');
    for (int i = 0; i < values.size(); ++i)
        qToLittleEndian<qint32>(values[i], out.data() + 4 * i);
    return out;
}

qint32 int32_at(const QByteArray &bytes, int index)
{
    return qFromLittleEndian<qint32>(bytes.constData() + 4 * index);
}

std::optional<QVector<qint32>> read_settings_ints(const QString &name, int count)
{
    auto bytes = read_settings_bytes(name, 4 * count);
    if (!bytes)
        return std::nullopt;
    QVector<qint32> values;
    for (int i = 0; i < count; ++i)
        values.append(int32_at(*bytes, i));
    return values;
}

bool write_settings_ints(const QString &name, const QVector<qint32> &values)
{
    return write_settings_bytes(name, pack_int32(values));
}

QByteArray scramble_password(const QString &password)
{
    QByteArray plain = to_cp1251(password).left(password_file_size);
    QByteArray out(password_file_size, '\0');
    for (int i = 0; i < plain.size(); ++i)
        out[i] = char(quint8(quint8(plain[i]) - password_offset));
    return out;
}

QString unscramble_password(const QByteArray &bytes)
{
    QByteArray plain;
    for (int i = 0; i < bytes.size() && i < password_file_size && bytes[i] != '\0'; ++i)
        plain.append(char(quint8(quint8(bytes[i]) + password_offset)));
    return from_cp1251(plain);
}

} // namespace zire
