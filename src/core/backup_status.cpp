// The status file of zire-backup and the backups it leaves, as start-up reads them.
#include "backup_status.h"

#include "paths.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

namespace zire {

QString default_backup_folder() { return data_folder() + QStringLiteral("backup/"); }
QString backup_status_path() { return data_file(QStringLiteral("zire-backup.status")); }

static const QString name_format = QStringLiteral("yyyy-MM-dd-HHmmss");

QString backup_file_name(const QDateTime &when)
{
    return QStringLiteral("Zire-") + when.toString(name_format) + QStringLiteral(".fbk");
}

std::optional<QDateTime> backup_file_time(const QString &file_name)
{
    static const QRegularExpression re(QStringLiteral("^Zire-(\\d{4}-\\d\\d-\\d\\d-\\d{6})\\.fbk$"));
    const QRegularExpressionMatch m = re.match(file_name);
    if (!m.hasMatch())
        return std::nullopt;
    const QDateTime t = QDateTime::fromString(m.captured(1), name_format);
    if (!t.isValid())
        return std::nullopt;
    return t;
}

std::optional<QDateTime> newest_backup_in(const QString &folder)
{
    std::optional<QDateTime> newest;
    const QStringList names = QDir(folder).entryList({QStringLiteral("Zire-*.fbk")}, QDir::Files);
    for (const QString &name : names) {
        const std::optional<QDateTime> t = backup_file_time(name);
        if (t && (!newest || *t > *newest))
            newest = t;
    }
    return newest;
}

static const QString time_format = QStringLiteral("yyyy-MM-ddTHH:mm:ss");

std::optional<BackupStatus> read_backup_status(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    BackupStatus s;
    bool has_result = false;
    // Bound the read: the file is ours, but a stray huge file must not stall start-up.
    const QList<QByteArray> lines = f.read(64 * 1024).split('\n');
    for (const QByteArray &line : lines) {
        const qsizetype eq = line.indexOf('=');
        if (eq <= 0)
            continue;
        const QByteArray key = line.left(eq).trimmed();
        const QString value = QString::fromUtf8(line.mid(eq + 1)).trimmed();
        if (key == "last_run")
            s.last_run = QDateTime::fromString(value, time_format);
        else if (key == "result") {
            s.succeeded = value == QLatin1String("ok");
            has_result = true;
        } else if (key == "last_good")
            s.last_good = QDateTime::fromString(value, time_format);
        else if (key == "file")
            s.file = value;
        else if (key == "message")
            s.message = value;
    }
    if (!has_result || !s.last_run.isValid())
        return std::nullopt;
    return s;
}

bool write_backup_status(const QString &path, const BackupStatus &s)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QString text = QStringLiteral("last_run=%1\nresult=%2\n")
                       .arg(s.last_run.toString(time_format), s.succeeded ? QStringLiteral("ok") : QStringLiteral("failed"));
    if (s.last_good.isValid())
        text += QStringLiteral("last_good=%1\n").arg(s.last_good.toString(time_format));
    if (!s.file.isEmpty())
        text += QStringLiteral("file=%1\n").arg(s.file);
    if (!s.message.isEmpty())
        text += QStringLiteral("message=%1\n").arg(QString(s.message).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    f.write(text.toUtf8());
    return f.commit();
}

QString backup_warning(const QDateTime &now)
{
    const std::optional<BackupStatus> status = read_backup_status(backup_status_path());
    if (status && !status->succeeded)
        return QStringLiteral("Последнее резервное копирование БД Zire.gdb не удалось.\n");
    std::optional<QDateTime> newest = newest_backup_in(default_backup_folder());
    if (status && status->last_good.isValid() && (!newest || status->last_good > *newest))
        newest = status->last_good;
    if (newest && newest->secsTo(now) > 7 * 24 * 3600)
        return QStringLiteral("Резервная копия БД Zire.gdb не делалась более 7 дней.\n");
    return {};
}

} // namespace zire
