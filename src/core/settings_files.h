// Small settings files of little-endian 32-bit integers in the data folder.
#pragma once
#include <QByteArray>
#include <QString>
#include <QVector>
#include <optional>

namespace zire {

// The first `size` bytes of a data-folder file; nothing when the file is
// missing or shorter (a write cut short by a power failure).
std::optional<QByteArray> read_settings_bytes(const QString &name, int size);
// Writes the bytes over the start of the file, creating it when missing;
// the rest of a longer file stays as it was.
bool write_settings_bytes(const QString &name, const QByteArray &bytes);

QByteArray pack_int32(const QVector<qint32> &values);
qint32 int32_at(const QByteArray &bytes, int index);

std::optional<QVector<qint32>> read_settings_ints(const QString &name, int count);
bool write_settings_ints(const QString &name, const QVector<qint32> &values);

// Password file h2009.dat: 10 bytes, each character lowered by a fixed offset.
QByteArray scramble_password(const QString &password);
QString unscramble_password(const QByteArray &bytes);

} // namespace zire
