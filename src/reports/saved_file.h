// Writing a saved file whole or not at all.
#pragma once
#include <QString>

#include <functional>

class QIODevice;

namespace zire::reports {

// Writes the file at `path` through `write`. A regular file (or a new one)
// is written beside its old self and put in its place only when every byte
// went down: a full disk or a dropped share leaves the old file whole. A
// device or a pipe has no beside and is written directly. False when the
// file could not be written whole (or `write` returned false).
bool write_whole_file(const QString &path, const std::function<bool(QIODevice &)> &write);

} // namespace zire::reports
