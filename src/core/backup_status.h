// Where zire-backup keeps its backups and the result of its last run, and
// the start-up's judgement of them.
#pragma once
#include <QDateTime>
#include <QString>
#include <optional>

namespace zire {

// <data folder>/backup/, with a trailing '/': where backups go without --to.
QString default_backup_folder();
// <data folder>/zire-backup.status: the last run of zire-backup by this user,
// wherever its backups went.
QString backup_status_path();

// "Zire-YYYY-MM-DD-HHMMSS.fbk", the name of a checked backup made at `when`.
QString backup_file_name(const QDateTime &when);
// The time in such a name; nothing for any other name.
std::optional<QDateTime> backup_file_time(const QString &file_name);
// The time of the newest checked backup in a folder, if there is one.
std::optional<QDateTime> newest_backup_in(const QString &folder);

struct BackupStatus {
    QDateTime last_run;
    bool succeeded = false;
    QDateTime last_good;  // the last run that left a checked backup, if any
    QString file;         // that run's backup, or the failed run's target
    QString message;      // what failed
};

// A missing or unreadable file gives nothing.
std::optional<BackupStatus> read_backup_status(const QString &path);
// Written beside and renamed, so a reader never sees half a file.
bool write_backup_status(const QString &path, const BackupStatus &status);

// The operation log's line at start-up, or an empty text: the last run
// failed, or the newest backup (in the default folder or by the status file)
// is older than seven days. A PC that never made a backup gets no line: its
// database may well be backed up on the server.
QString backup_warning(const QDateTime &now);

} // namespace zire
