// zire-backup: backups of Zire's database made with Firebird's gbak, each
// restored into a scratch database and compared with its source before it
// counts, and a restore that checks a backup before it replaces anything.
#include "backup_status.h"
#include "database.h"
#include "database_settings.h"
#include "paths.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTextStream>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

using namespace zire;

namespace {

QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

// What went wrong, as the administrator reads it; the run ends with it.
struct Failure {
    QString text;
};

// The tables gbak must bring back for a file to be a backup of Zire's database.
const QStringList zire_tables = {"ADDRPULT", "MSHTOK", "NP",  "OPERATOR", "POSTAV", "XRAN", "STN",    "TIPTC",
                                 "TTN",      "TTN_TC", "TTN_Y", "TTN_TCY", "NUMTTN", "GTAB"};
// The calibration tables, compared row by row through a digest.
const QStringList digest_tables = {"GTAB", "TIPTC"};

// ---- the database's name ----

// A Firebird connection string taken apart: "host[/port]:path" or a local path.
struct DatabaseName {
    QString name;
    QString host;  // empty for a local file
    QString path;  // the file on the host (or an alias)
};

DatabaseName parse_name(const QString &name)
{
    static const QRegularExpression remote(QStringLiteral("^([^:/\\\\]{2,}(?:/[0-9A-Za-z]+)?):(.+)$"));
    const QRegularExpressionMatch m = remote.match(name);
    if (m.hasMatch())
        return {name, m.captured(1), m.captured(2)};
    return {name, {}, name};
}

QString this_host_name()
{
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return QString::fromLocal8Bit(name).toLower();
}

bool is_this_host(const QString &host)
{
    const QString h = host.section(QLatin1Char('/'), 0, 0).toLower();
    return h == QLatin1String("localhost") || h == QLatin1String("127.0.0.1") || h == QLatin1String("::1")
        || h == this_host_name();
}

// Opens the database as Zire does (the tools' shared opening). Returns the name that opened.
QString open_source(Database &db, const QString &name, const DbCredentials &credentials)
{
    try {
        return open_tool_database(db, name, credentials);
    } catch (const ToolOpenError &e) {
        throw Failure{e.text()};
    }
}

// ---- what a database holds ----

struct Figures {
    QMap<QString, qint64> rows;      // every table with data of its own
    QMap<QString, QByteArray> digest;  // SHA-256 of the rows of GTAB and TIPTC
};

QString sql_error(const QSqlQuery &q)
{
    const QSqlError e = q.lastError();
    return e.databaseText().isEmpty() ? e.text() : e.databaseText();
}

QString quoted(const QString &table)
{
    return QLatin1Char('"') + QString(table).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// Rows as text, sorted, so the order a table's pages come back in does not matter.
QByteArray table_digest(QSqlQuery &q, const QString &table)
{
    if (!q.exec(QStringLiteral("select * from ") + quoted(table)))
        throw DbError(sql_error(q));
    QList<QByteArray> rows;
    // The driver asks the system tables each time it builds a record: once is enough.
    const int columns = q.record().count();
    while (q.next()) {
        QByteArray row;
        for (int i = 0; i < columns; ++i) {
            row += q.isNull(i) ? QByteArray("\x01") : q.value(i).toString().toUtf8();
            row += '\x1f';
        }
        rows.append(row);
    }
    std::sort(rows.begin(), rows.end());
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QByteArray &row : rows) {
        hash.addData(row);
        hash.addData(QByteArrayView("\x1e"));
    }
    return hash.result();
}

// Every count and digest in one snapshot transaction, so they all describe
// the database at one moment even while Zire writes on other PCs.
Figures read_figures(Database &db)
{
    Figures f;
    SqlTransaction tr(db);
    {
        QSqlQuery q(db.connection());
        q.setForwardOnly(true);
        // Tables, not views or external tables. Global temporary tables (4, 5)
        // are listed too: gbak names them with 0 records, and their rows, which
        // belong to each connection, count 0 here and in the restored copy.
        if (!q.exec(QStringLiteral("select trim(RDB$RELATION_NAME) from RDB$RELATIONS where coalesce(RDB$SYSTEM_FLAG,0)=0 "
                                   "and RDB$VIEW_BLR is null and coalesce(RDB$RELATION_TYPE,0) in (0,4,5)")))
            throw DbError(sql_error(q));
        QStringList tables;
        while (q.next())
            tables << q.value(0).toString().trimmed();
        for (const QString &table : tables) {
            if (!q.exec(QStringLiteral("select count(*) from ") + quoted(table)) || !q.next())
                throw DbError(sql_error(q));
            f.rows[table] = q.value(0).toLongLong();
        }
        for (const QString &table : digest_tables)
            if (f.rows.contains(table))
                f.digest[table] = table_digest(q, table);
    }
    tr.commit();
    return f;
}

Figures figures_of(const QString &name, const DbCredentials &credentials)
{
    Database &db = Database::current();
    try {
        db.open(name, credentials);
        Figures f = read_figures(db);
        db.close();
        return f;
    } catch (const DbError &e) {
        db.close();
        throw Failure{QStringLiteral("cannot read %1:\n%2").arg(name, e.text())};
    }
}

// ---- gbak ----

QString gbak_program;

struct GbakRun {
    bool ok = false;
    QString output;
};

// gbak started and not yet waited for, so the tool can read a database meanwhile.
class Gbak {
public:
    // The login reaches gbak through its environment, never its command
    // line, where any user of the machine could read it.
    Gbak(const QStringList &args, const DbCredentials &credentials)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ISC_USER"), credentials.user);
        env.insert(QStringLiteral("ISC_PASSWORD"), credentials.password);
        p_.setProcessEnvironment(env);
        p_.setProcessChannelMode(QProcess::MergedChannels);
        // At the end of a cut backup, or on a full disk, gbak asks for the
        // name of its next volume: with nothing to read it gives up instead.
        p_.setStandardInputFile(QProcess::nullDevice());
        p_.start(gbak_program, args);
    }
    GbakRun finish()
    {
        if (!p_.waitForStarted(30000))
            return {false, QStringLiteral("cannot start %1: %2").arg(gbak_program, p_.errorString())};
        p_.waitForFinished(-1);
        GbakRun run;
        run.output = QString::fromLocal8Bit(p_.readAll());
        run.ok = p_.exitStatus() == QProcess::NormalExit && p_.exitCode() == 0;
        return run;
    }
private:
    QProcess p_;
};

GbakRun run_gbak(const QStringList &args, const DbCredentials &credentials)
{
    return Gbak(args, credentials).finish();
}

// gbak's own error lines, without its verbose report.
QString gbak_errors(const GbakRun &run)
{
    QStringList lines;
    for (const QString &line : run.output.split(QLatin1Char('\n'))) {
        if (line.contains(QLatin1String("ERROR:")))
            lines << line.section(QStringLiteral("ERROR:"), 1).trimmed();
        else if (line.startsWith(QLatin1String("cannot start")))
            lines << line;
    }
    if (lines.isEmpty()) {
        const QStringList all = run.output.trimmed().split(QLatin1Char('\n'));
        lines = all.mid(std::max<qsizetype>(0, all.size() - 3));
    }
    return lines.join(QLatin1Char('\n'));
}

// The rows gbak reports per table with -v: "writing data for table X" (or
// "restoring data for table X") and then "N records written" ("restored"),
// as it goes and once more at the table's end.
QMap<QString, qint64> gbak_counts(const QString &output, const QString &verb)
{
    static const QRegularExpression table_line(QStringLiteral("(?:writing|restoring) data for table (.+)$"));
    const QRegularExpression count_line(QStringLiteral("^gbak:\\s*(\\d+) records %1").arg(verb));
    QMap<QString, qint64> counts;
    QString table;
    for (const QString &line : output.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch t = table_line.match(line.trimmed());
        if (t.hasMatch()) {
            table = t.captured(1).trimmed();
            counts[table] = 0;
            continue;
        }
        const QRegularExpressionMatch c = count_line.match(line.trimmed());
        // A large table prints its count every 10000 rows; the last one is the total.
        if (c.hasMatch() && !table.isEmpty())
            counts[table] = c.captured(1).toLongLong();
    }
    return counts;
}

// ---- files ----

// A temporary file of a run that was killed: its process is gone.
void remove_leftovers(const QString &folder, const QStringList &patterns)
{
    static const QRegularExpression pid_re(QStringLiteral("-(\\d+)(?:\\.fdb)?$"));
    for (const QString &name : QDir(folder).entryList(patterns, QDir::Files | QDir::Hidden)) {
        const QRegularExpressionMatch m = pid_re.match(name);
        if (m.hasMatch() && ::kill(pid_t(m.captured(1).toLongLong()), 0) != 0 && errno == ESRCH)
            QFile::remove(QDir(folder).filePath(name));
    }
}

// Writes a probe file: a folder may look writable and still refuse (a
// read-only mount, root's permissions), and gbak's own message would come late.
QString folder_problem(const QString &folder)
{
    const QFileInfo info(folder);
    if (!info.exists())
        return QStringLiteral("folder %1 does not exist").arg(folder);
    if (!info.isDir())
        return QStringLiteral("%1 is not a folder").arg(folder);
    const QByteArray probe = QFile::encodeName(QDir(folder).filePath(
        QStringLiteral(".zire-backup-probe-%1").arg(QCoreApplication::applicationPid())));
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return QStringLiteral("cannot write in folder %1: %2").arg(folder, qt_error_string(errno));
    ::close(fd);
    ::unlink(probe.constData());
    return {};
}

qint64 free_bytes(const QString &folder)
{
    struct statvfs fs {};
    if (::statvfs(QFile::encodeName(folder).constData(), &fs) != 0)
        return -1;
    return qint64(fs.f_bavail) * qint64(fs.f_frsize);
}

bool sync_file(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

QString size_text(qint64 bytes)
{
    return QStringLiteral("%1 bytes (%2 MB)").arg(bytes).arg(double(bytes) / (1024.0 * 1024.0), 0, 'f', 1);
}

QString seconds(qint64 ms) { return QString::number(double(ms) / 1000.0, 'f', 1) + QStringLiteral(" s"); }

void print_tables(const QMap<QString, qint64> &rows)
{
    qint64 total = 0;
    int width = 5;
    for (auto it = rows.cbegin(); it != rows.cend(); ++it)
        width = std::max(width, int(it.key().size()));
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        out() << "  " << it.key().leftJustified(width) << ' ' << QString::number(it.value()).rightJustified(9) << '\n';
        total += it.value();
    }
    out() << "  " << QStringLiteral("%1 tables, %2 rows in all").arg(rows.size()).arg(total) << Qt::endl;
}

// ---- checks ----

// The backed-up copy against its source. gbak reads the source in a
// snapshot of its own, which no other connection can share, so:
// - the rows of every table are gbak's own counts, taken in that snapshot
//   while it wrote the file: they are the source as it was backed up, and
//   the restored copy must hold exactly as many;
// - those counts are checked against the source through a snapshot taken
//   right before gbak started (`before`) and, only when they differ, one
//   taken after it ended (`after`): a table that did not change between
//   the two must show the same count in gbak's snapshot, and one that Zire
//   changed meanwhile a count between the two;
// - the calibration tables must come back equal, row by row, to the source
//   before or after the backup (they change only in an import, at once).
// Without `after` every figure must equal the one before.
QStringList compare(const Figures &before, const std::optional<Figures> &after, const QMap<QString, qint64> &backed_up,
                    const Figures &restored)
{
    QStringList faults;
    QStringList tables = before.rows.keys();
    for (const QString &t : backed_up.keys())
        if (!tables.contains(t))
            tables << t;
    for (const QString &t : tables) {
        const bool in_after = !after || after->rows.contains(t);
        if (!backed_up.contains(t)) {
            if (before.rows.contains(t) && in_after)
                faults << QStringLiteral("table %1 is missing from the backup").arg(t);
            continue;
        }
        const qint64 g = backed_up.value(t);
        if (!restored.rows.contains(t)) {
            faults << QStringLiteral("table %1 is missing from the restored copy").arg(t);
            continue;
        }
        if (restored.rows.value(t) != g)
            faults << QStringLiteral("table %1: %2 rows backed up, %3 rows in the restored copy")
                          .arg(t).arg(g).arg(restored.rows.value(t));
        if (!before.rows.contains(t) || !in_after)
            continue;  // made or dropped meanwhile
        const qint64 b = before.rows.value(t);
        const qint64 a = after ? after->rows.value(t) : b;
        if (a == b && g != b)
            faults << QStringLiteral("table %1: the source held %2 rows before and after the backup, the backup %3")
                          .arg(t).arg(b).arg(g);
        else if (g < std::min(a, b) || g > std::max(a, b))
            faults << QStringLiteral("table %1: the source held %2 rows before the backup and %3 after it, the backup %4")
                          .arg(t).arg(b).arg(a).arg(g);
    }
    for (const QString &t : digest_tables) {
        if (!before.digest.contains(t))
            continue;
        const QByteArray r = restored.digest.value(t);
        if (r != before.digest.value(t) && (!after || r != after->digest.value(t)))
            faults << QStringLiteral("table %1: the restored rows differ from the source's (SHA-256 %2, source %3)")
                          .arg(t, QString::fromLatin1(r.toHex().left(16)),
                               QString::fromLatin1(before.digest.value(t).toHex().left(16)));
    }
    return faults;
}

// A restored backup on its own: Zire's tables are there, and they hold the
// rows gbak says it restored.
QStringList check_restored(const QMap<QString, qint64> &restored_by_gbak, const Figures &found)
{
    QStringList faults;
    QStringList missing;
    for (const QString &t : zire_tables)
        if (!found.rows.contains(t))
            missing << t;
    if (!missing.isEmpty())
        faults << QStringLiteral("it is not a backup of Zire's database: no table %1").arg(missing.join(QStringLiteral(", ")));
    for (auto it = restored_by_gbak.cbegin(); it != restored_by_gbak.cend(); ++it)
        if (found.rows.value(it.key(), -1) != it.value())
            faults << QStringLiteral("table %1: gbak restored %2 rows, the database holds %3")
                          .arg(it.key()).arg(it.value()).arg(found.rows.value(it.key(), -1));
    return faults;
}

// ---- backup ----

struct Options {
    QString database;
    QString to;
    int keep = 30;
    DbCredentials credentials;
};

BackupStatus status_now(const std::optional<BackupStatus> &previous)
{
    BackupStatus s;
    s.last_run = QDateTime::currentDateTime();
    if (previous)
        s.last_good = previous->last_good;
    return s;
}

QStringList prune(const QString &folder, int keep)
{
    QList<std::pair<QDateTime, QString>> backups;
    for (const QString &name : QDir(folder).entryList({QStringLiteral("Zire-*.fbk")}, QDir::Files))
        if (const std::optional<QDateTime> t = backup_file_time(name))
            backups.append({*t, name});
    std::sort(backups.begin(), backups.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    QStringList removed;
    for (qsizetype i = keep; i < backups.size(); ++i)
        if (QFile::remove(QDir(folder).filePath(backups[i].second)))
            removed << backups[i].second;
    return removed;
}

int backup(const Options &o)
{
    const QString status_path = backup_status_path();
    BackupStatus status = status_now(read_backup_status(status_path));
    QString part, scratch;
    const auto cleanup = [&] {
        Database::current().close();
        if (!part.isEmpty())
            QFile::remove(part);
        if (!scratch.isEmpty())
            QFile::remove(scratch);
    };
    try {
        QElapsedTimer clock;
        clock.start();
        if (const QString problem = folder_problem(o.to); !problem.isEmpty())
            throw Failure{problem};
        const QString folder = QDir(o.to).absolutePath() + QLatin1Char('/');
        remove_leftovers(folder, {QStringLiteral("Zire-*.fbk.part-*"), QStringLiteral("Zire-*.check-*.fdb")});
        const QString final_path = folder + backup_file_name(status.last_run);
        status.file = final_path;
        if (QFileInfo::exists(final_path))
            throw Failure{QStringLiteral("%1 exists already").arg(final_path)};
        const QString pid = QString::number(QCoreApplication::applicationPid());
        part = final_path + QStringLiteral(".part-") + pid;
        scratch = final_path.chopped(4) + QStringLiteral(".check-") + pid + QStringLiteral(".fdb");

        // The source right before gbak starts.
        Database &db = Database::current();
        const QString opened = open_source(db, o.database, o.credentials);
        Figures before;
        try {
            before = read_figures(db);
        } catch (const DbError &e) {
            throw Failure{QStringLiteral("cannot read %1:\n%2").arg(opened, e.text())};
        }
        // The embedded engine holds the file while we are attached: gbak must find it free.
        db.close();

        const GbakRun backed = run_gbak({QStringLiteral("-b"), QStringLiteral("-g"), QStringLiteral("-v"), opened, part}, o.credentials);
        if (!backed.ok) {
            // A full disk makes gbak ask for the next volume of a backup in pieces.
            if (backed.output.contains(QLatin1String("Done with volume")))
                throw Failure{QStringLiteral("the backup failed: the disk of %1 is full (%2 bytes free)\n%3")
                                  .arg(folder).arg(free_bytes(folder)).arg(gbak_errors(backed))};
            throw Failure{QStringLiteral("the backup failed:\n%1").arg(gbak_errors(backed))};
        }
        const qint64 backup_ms = clock.elapsed();

        const GbakRun restored = run_gbak({QStringLiteral("-c"), part, scratch}, o.credentials);
        if (!restored.ok)
            throw Failure{QStringLiteral("the backup does not restore:\n%1").arg(gbak_errors(restored))};
        const Figures copy = figures_of(scratch, o.credentials);
        QFile::remove(scratch);
        const QMap<QString, qint64> backed_up = gbak_counts(backed.output, QStringLiteral("written"));
        QStringList faults = compare(before, std::nullopt, backed_up, copy);
        if (!faults.isEmpty()) {
            // Zire may have written while gbak ran: the source after the
            // backup tells a change from a fault. (A quiet database needs
            // no second look, which keeps the check short.)
            std::optional<Figures> after;
            try {
                open_source(db, o.database, o.credentials);
                after = read_figures(db);
            } catch (const Failure &) {
            } catch (const DbError &) {
            }
            db.close();
            if (after)
                faults = compare(before, after, backed_up, copy);
        }
        if (!faults.isEmpty())
            throw Failure{QStringLiteral("the restored backup differs from the source:\n") + faults.join(QLatin1Char('\n'))};

        if (!sync_file(part))
            throw Failure{QStringLiteral("cannot write %1 to disk: %2").arg(part, qt_error_string(errno))};
        // link() never replaces a backup that appeared under the name meanwhile.
        if (::link(QFile::encodeName(part).constData(), QFile::encodeName(final_path).constData()) != 0
            && !(errno != EEXIST && QFile::rename(part, final_path)))
            throw Failure{QStringLiteral("cannot name the backup %1: %2").arg(final_path, qt_error_string(errno))};
        QFile::remove(part);
        part.clear();
        sync_file(folder);

        out() << "zire-backup: backed up " << opened << " to " << final_path << '\n'
              << "  size " << size_text(QFileInfo(final_path).size()) << '\n'
              << "  checked: restored into a scratch database, every table's rows and the rows of GTAB and TIPTC "
                 "equal to the source's as it was backed up\n";
        print_tables(copy.rows);
        out() << "  took " << seconds(clock.elapsed()) << " (backup " << seconds(backup_ms) << ", check "
              << seconds(clock.elapsed() - backup_ms) << ")" << Qt::endl;

        status.succeeded = true;
        status.last_good = status.last_run;
        status.message.clear();
        const QStringList removed = prune(folder, o.keep);
        if (!removed.isEmpty())
            out() << "  removed the older " << removed.join(QStringLiteral(", ")) << " (keeping the newest " << o.keep
                  << ")" << Qt::endl;
        if (!write_backup_status(status_path, status))
            err() << "zire-backup: cannot write " << status_path << Qt::endl;
        return 0;
    } catch (const Failure &f) {
        cleanup();
        err() << "zire-backup: " << f.text << '\n' << "zire-backup: no backup was made" << Qt::endl;
        status.succeeded = false;
        status.message = f.text;
        if (!write_backup_status(status_path, status))
            err() << "zire-backup: cannot write " << status_path << Qt::endl;
        return 1;
    }
}

// ---- restore ----

// Other attachments to the database: through the server they show in
// MON$ATTACHMENTS; a program holding the file with the embedded engine
// keeps everyone else out, which is a refusal of its own.
void refuse_if_in_use(const DatabaseName &target, const DbCredentials &credentials)
{
    // A Zire of this user holds its lock file even when its database file
    // was deleted under it: it would go on writing into the lost file.
    if (QFileInfo(target.path).absoluteFilePath() == QFileInfo(local_database_path()).absoluteFilePath()) {
        QLockFile zire_lock(data_file(QStringLiteral("zire.lock")));
        zire_lock.setStaleLockTime(0);
        if (!zire_lock.tryLock(0)) {
            qint64 pid = 0;
            QString host, program;
            zire_lock.getLockInfo(&pid, &host, &program);
            throw Failure{QStringLiteral("Zire is running on this PC (process %1): close it, and Zire on every other PC, first")
                              .arg(pid)};
        }
        zire_lock.unlock();
    }
    const QString local = target.host.isEmpty() ? target.path : QString();
    if (!local.isEmpty() && !QFileInfo::exists(local))
        return;  // a missing file is the case a restore exists for
    Database &db = Database::current();
    QString opened;
    try {
        opened = open_source(db, target.name, credentials);
    } catch (const Failure &f) {
        if (is_lock_error(f.text))
            throw Failure{QStringLiteral("the database is in use, close Zire on every PC first:\n") + f.text};
        // A file the engine no longer accepts is what a restore replaces.
        if (!f.text.contains(QLatin1String("password"), Qt::CaseInsensitive)
            && !f.text.contains(QLatin1String("network"), Qt::CaseInsensitive))
            return;
        throw;
    }
    try {
        const Rows rows = db.select(QStringLiteral(
            "select MON$REMOTE_ADDRESS, MON$REMOTE_PROCESS, MON$USER from MON$ATTACHMENTS "
            "where MON$ATTACHMENT_ID <> CURRENT_CONNECTION and MON$SYSTEM_FLAG = 0"));
        db.close();
        if (!rows.isEmpty()) {
            QStringList who;
            for (const QSqlRecord &r : rows)
                who << QStringLiteral("%1 %2 %3").arg(text_of(r, "MON$USER"), text_of(r, "MON$REMOTE_ADDRESS"),
                                                      text_of(r, "MON$REMOTE_PROCESS")).simplified();
            throw Failure{QStringLiteral("the database is in use (%1 connection(s): %2), close Zire on every PC first")
                              .arg(rows.size()).arg(who.join(QStringLiteral("; ")))};
        }
    } catch (const DbError &e) {
        db.close();
        throw Failure{QStringLiteral("cannot see who uses %1:\n%2").arg(opened, e.text())};
    }
}

int restore(const QString &file, const Options &o)
{
    QString fresh;
    try {
        QElapsedTimer clock;
        clock.start();
        const QFileInfo backup_info(file);
        if (!backup_info.isFile())
            throw Failure{QStringLiteral("%1 does not exist or is not a file").arg(file)};
        if (!backup_info.isReadable())
            throw Failure{QStringLiteral("cannot read %1").arg(file)};
        const DatabaseName target = parse_name(o.database);
        if (!target.host.isEmpty() && !is_this_host(target.host))
            throw Failure{QStringLiteral("%1 is on another computer: run the restore on the database server itself")
                              .arg(o.database)};
        if (!QDir::isAbsolutePath(target.path))
            throw Failure{QStringLiteral("%1 names no file: give --database the full path of the database file")
                              .arg(o.database)};
        const QFileInfo target_info(target.path);
        if (const QString problem = folder_problem(target_info.absolutePath()); !problem.isEmpty())
            throw Failure{problem};
        remove_leftovers(target_info.absolutePath(), {target_info.fileName() + QStringLiteral(".restoring-*")});

        refuse_if_in_use(target, o.credentials);

        // Restored under a new name beside the database: nothing is replaced
        // until the copy is complete and checked.
        fresh = target.path + QStringLiteral(".restoring-") + QString::number(QCoreApplication::applicationPid());
        const QString fresh_name = target.host.isEmpty() ? fresh : target.host + QLatin1Char(':') + fresh;
        const GbakRun restored = run_gbak({QStringLiteral("-c"), QStringLiteral("-v"), file, fresh_name}, o.credentials);
        if (!restored.ok)
            throw Failure{QStringLiteral("%1 does not restore, it is no complete backup of a Firebird database:\n%2")
                              .arg(file, gbak_errors(restored))};
        const Figures found = figures_of(fresh_name, o.credentials);
        const QStringList faults = check_restored(gbak_counts(restored.output, QStringLiteral("restored")), found);
        if (!faults.isEmpty())
            throw Failure{QStringLiteral("%1 is refused:\n%2").arg(file, faults.join(QLatin1Char('\n')))};
        if (!sync_file(fresh))
            throw Failure{QStringLiteral("cannot write %1 to disk: %2").arg(fresh, qt_error_string(errno))};

        // Someone may have started Zire while the copy was restored.
        refuse_if_in_use(target, o.credentials);
        QString kept;
        struct stat old_stat {};
        const bool had_old = ::lstat(QFile::encodeName(target.path).constData(), &old_stat) == 0;
        if (had_old) {
            // The restored file gets the old one's owner and mode, so the server or the user that had it keeps it.
            if (::chown(QFile::encodeName(fresh).constData(), old_stat.st_uid, old_stat.st_gid) != 0 && geteuid() == 0)
                err() << "zire-backup: cannot give " << fresh << " the old file's owner" << Qt::endl;
            ::chmod(QFile::encodeName(fresh).constData(), old_stat.st_mode & 07777);
            kept = target.path + QStringLiteral(".before-restore-")
                + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
            if (::rename(QFile::encodeName(target.path).constData(), QFile::encodeName(kept).constData()) != 0)
                throw Failure{QStringLiteral("cannot move the old database aside to %1: %2").arg(kept, qt_error_string(errno))};
        }
        if (::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(target.path).constData()) != 0) {
            const QString why = qt_error_string(errno);
            if (had_old)
                ::rename(QFile::encodeName(kept).constData(), QFile::encodeName(target.path).constData());
            throw Failure{QStringLiteral("cannot put the restored database in place: %1").arg(why)};
        }
        fresh.clear();
        sync_file(target_info.absolutePath());

        out() << "zire-backup: restored " << file << " into " << target.path << '\n';
        if (had_old)
            out() << "  the old database is kept as " << kept << '\n';
        else
            out() << "  there was no database at " << target.path << " before\n";
        out() << "  checked: Zire's tables are there with every row the backup holds\n";
        print_tables(found.rows);
        out() << "  took " << seconds(clock.elapsed()) << Qt::endl;
        return 0;
    } catch (const Failure &f) {
        Database::current().close();
        if (!fresh.isEmpty())
            QFile::remove(fresh);
        err() << "zire-backup: " << f.text << '\n' << "zire-backup: nothing was changed" << Qt::endl;
        return 1;
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zire-backup"));
    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral(
        "Backs up Zire's database with Firebird's gbak into DIR/Zire-YYYY-MM-DD-HHMMSS.fbk, checks the backup by\n"
        "restoring it into a scratch database and comparing it with the source, and keeps the newest N backups.\n"
        "With --restore, puts a checked backup in place of the database, keeping the old file beside it.\n"
        "The database and its login are Zire's own: the INI keys Database, DbUser and DbPassword of zire.ini."));
    cli.addHelpOption();
    const QCommandLineOption database_opt({QStringLiteral("d"), QStringLiteral("database")},
        QStringLiteral("Database file or Firebird connection string (default: Database in zire.ini, else Zire.gdb "
                       "in the data folder)."),
        QStringLiteral("path"));
    const QCommandLineOption to_opt(QStringLiteral("to"),
        QStringLiteral("Folder of the backups (default: backup/ in the data folder); it must exist."), QStringLiteral("dir"));
    const QCommandLineOption keep_opt(QStringLiteral("keep"),
        QStringLiteral("How many of the newest checked backups to keep (default 30)."), QStringLiteral("n"));
    const QCommandLineOption restore_opt(QStringLiteral("restore"),
        QStringLiteral("Restores this backup in place of the database (Zire closed on every PC)."), QStringLiteral("file"));
    const QCommandLineOption gbak_opt(QStringLiteral("gbak"),
        QStringLiteral("Firebird's gbak program (default: gbak on PATH)."), QStringLiteral("program"));
    cli.addOptions({database_opt, to_opt, keep_opt, restore_opt, gbak_opt});
    cli.process(app);
    if (!cli.positionalArguments().isEmpty()) {
        err() << "zire-backup: unexpected argument " << cli.positionalArguments().first() << " (see --help)" << Qt::endl;
        return 2;
    }

    const ToolDatabase resolved = tool_database(cli.value(database_opt));
    Options o;
    o.credentials = resolved.credentials;
    o.database = resolved.name;
    if (cli.isSet(keep_opt)) {
        bool ok = false;
        o.keep = cli.value(keep_opt).toInt(&ok);
        if (!ok || o.keep < 1) {
            err() << "zire-backup: --keep needs a whole number of at least 1" << Qt::endl;
            return 2;
        }
    }
    gbak_program = cli.value(gbak_opt);
    if (gbak_program.isEmpty())
        gbak_program = QStandardPaths::findExecutable(QStringLiteral("gbak"));
    if (gbak_program.isEmpty())
        gbak_program = QStandardPaths::findExecutable(QStringLiteral("gbak"), {QStringLiteral("/usr/bin")});
    if (gbak_program.isEmpty()) {
        err() << "zire-backup: Firebird's gbak not found (Debian package firebird3.0-utils)" << Qt::endl;
        return 1;
    }
    prepare_firebird_environment();

    if (cli.isSet(restore_opt)) {
        if (cli.isSet(to_opt) || cli.isSet(keep_opt)) {
            err() << "zire-backup: --restore takes no --to or --keep" << Qt::endl;
            return 2;
        }
        const int code = restore(cli.value(restore_opt), o);
        end_firebird_engine();
        return code;
    }
    if (cli.isSet(to_opt)) {
        o.to = cli.value(to_opt);
    } else {
        o.to = default_backup_folder();
        QDir().mkpath(o.to);
    }
    const int code = backup(o);
    end_firebird_engine();
    return code;
}
