// Saved files written beside their old selves and moved into place whole.
#include "saved_file.h"

#include <QFile>
#include <QSaveFile>

#include <sys/stat.h>

namespace zire::reports {

bool write_whole_file(const QString &path, const std::function<bool(QIODevice &)> &write)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || S_ISREG(st.st_mode)) {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        // The last bytes wait in the file's buffer: commit() would put a file
        // whose flush failed (a full disk) in place all the same.
        if (!write(file) || !file.flush() || file.error() != QFileDevice::NoError) {
            file.cancelWriting();
            return false;
        }
        return file.commit();
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !write(file) || !file.flush())
        return false;
    file.close();
    return file.error() == QFileDevice::NoError;
}

} // namespace zire::reports
