// Firebird access through Qt's QIBASE driver, one short transaction per statement.
#include "database.h"

#include "oplog.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>

#include <unistd.h>

// The client library's own call, as its public API declares it.
extern "C" int fb_shutdown(unsigned int timeout_ms, const int reason);

namespace zire {

DbError::DbError(const QString &text) : std::runtime_error(text.toStdString()), text_(text) {}

void prepare_firebird_environment()
{
    if (qEnvironmentVariableIsSet("FIREBIRD_LOCK") || geteuid() == 0)
        return;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString dir = !runtime.isEmpty() && QFileInfo(runtime).isDir()
        ? runtime + QStringLiteral("/firebird")
        : QDir::tempPath() + QStringLiteral("/firebird-") + QString::number(geteuid());
    QDir().mkpath(dir);
    // A folder someone else made in /tmp is not ours to trust.
    if (QFileInfo(dir).ownerId() != geteuid())
        return;
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("FIREBIRD_LOCK", QFile::encodeName(dir));
}

void end_firebird_engine()
{
    for (const QString &name : QSqlDatabase::connectionNames())
        QSqlDatabase::database(name, false).close();
    constexpr int reason_app_stopped = -3; // fb_shutrsn_app_stopped
    fb_shutdown(10000, reason_app_stopped);
}

QString db_problem_message(const QString &error_text)
{
    return QStringLiteral("Проблемы обращения к БД Zire.gdb! \n") + error_text;
}

QString text_of(const QSqlRecord &row, const QString &column)
{
    return row.isNull(column) ? QString() : row.value(column).toString().trimmed();
}

std::optional<QSqlRecord> first_row(const Rows &rows)
{
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first();
}

QString database_error_text(const QSqlError &e)
{
    QString t = e.databaseText();
    if (t.isEmpty())
        t = e.text();
    if (!e.driverText().isEmpty() && !t.contains(e.driverText()))
        t = e.driverText() + QLatin1Char('\n') + t;
    return t.trimmed();
}

Database &Database::current()
{
    static Database instance;
    return instance;
}

namespace {

QMutex lost_mutex;
// Connections (by name) that a unit found gone and that are not back yet.
QSet<QString> lost_connections;

// How many times each connection (by name) has been opened.
QHash<QString, quint64> generations;

void count_opening(const QString &connection_name)
{
    QMutexLocker lock(&lost_mutex);
    ++generations[connection_name];
}

void forget_lost(const QString &connection_name)
{
    QMutexLocker lock(&lost_mutex);
    lost_connections.remove(connection_name);
}

} // namespace

bool is_connection_lost(const DbError &e)
{
    // The engine's messages (isc_net_read_err, isc_net_write_err,
    // isc_network_error, isc_lost_db_connection, isc_att_shutdown and the
    // reasons it gives, isc_shutdown) in the client library's own words.
    static const QLatin1String words[] = {
        QLatin1String("error reading data from the connection"),
        QLatin1String("error writing data to the connection"),
        QLatin1String("unable to complete network request to host"),
        QLatin1String("connection lost to database"),
        QLatin1String("connection shutdown"),
        QLatin1String("killed by database administrator"),
        QLatin1String("database is shutdown"),
        QLatin1String("engine is shutdown"),
    };
    const QString t = e.text().toLower();
    for (const QLatin1String &w : words)
        if (t.contains(w))
            return true;
    static const QRegularExpression database_shutdown(QStringLiteral("\\bdatabase .* shutdown\\b"));
    return database_shutdown.match(t).hasMatch();
}

void mark_connection_lost(QSqlDatabase c)
{
    {
        QMutexLocker lock(&lost_mutex);
        if (lost_connections.contains(c.connectionName()))
            return;
        lost_connections.insert(c.connectionName());
    }
    write_log(QStringLiteral("Потеряно соединение с БД ") + c.databaseName() + QStringLiteral(".\n"));
}

bool connection_marked_lost(const QSqlDatabase &c)
{
    QMutexLocker lock(&lost_mutex);
    return lost_connections.contains(c.connectionName());
}

quint64 connection_generation(const QSqlDatabase &c)
{
    QMutexLocker lock(&lost_mutex);
    return generations.value(c.connectionName());
}

void reopen_lost_connection(QSqlDatabase c)
{
    // Closing drops the dead attachment and every statement prepared on it;
    // the connection keeps its name, connection string and login.
    c.close();
    if (!c.open())
        throw DbError(database_error_text(c.lastError()));
    count_opening(c.connectionName());
    forget_lost(c.connectionName());
    write_log(QStringLiteral("Соединение с БД ") + c.databaseName() + QStringLiteral(" восстановлено.\n"));
}

void Database::open(const QString &database_name, const DbCredentials &credentials)
{
    close();
    prepare_firebird_environment();
    QSqlDatabase db = QSqlDatabase::contains(connection_name_)
        ? QSqlDatabase::database(connection_name_, false)
        : QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), connection_name_);
    if (!db.isValid())
        throw DbError(QStringLiteral("Драйвер QIBASE недоступен"));
    db.setDatabaseName(database_name);
    db.setUserName(credentials.user);
    db.setPassword(credentials.password);
    if (!db.open())
        throw DbError(database_error_text(db.lastError()));
    count_opening(connection_name_);
}

void Database::close()
{
    forget_lost(connection_name_);
    if (!QSqlDatabase::contains(connection_name_))
        return;
    QSqlDatabase db = QSqlDatabase::database(connection_name_, false);
    if (db.isOpen())
        db.close();
}

bool Database::isOpen() const
{
    return QSqlDatabase::contains(connection_name_)
        && QSqlDatabase::database(connection_name_, false).isOpen();
}

QString Database::databaseName() const
{
    return connection().databaseName();
}

QSqlDatabase Database::connection() const
{
    return QSqlDatabase::database(connection_name_, false);
}

static void bind_all(QSqlQuery &q, const QVariantMap &params)
{
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q.bindValue(QLatin1Char(':') + it.key(), it.value());
}

int Database::exec(const QString &sql, const QVariantMap &params)
{
    return with_reconnect(connection(), [&] { return exec_once(sql, params); });
}

int Database::exec_once(const QString &sql, const QVariantMap &params)
{
    SqlTransaction tr(*this);
    int affected = 0;
    {
        QSqlQuery q(connection());
        if (!q.prepare(sql))
            throw DbError(database_error_text(q.lastError()));
        bind_all(q, params);
        if (!q.exec())
            throw DbError(database_error_text(q.lastError()));
        // The driver has no row count for DDL and warns when asked for one.
        static const QRegularExpression dml(QStringLiteral("^\\s*(insert|update|delete|merge)\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
        affected = dml.match(sql).hasMatch() ? q.numRowsAffected() : 0;
    }
    tr.commit();
    return affected;
}

Rows Database::select(const QString &sql, const QVariantMap &params)
{
    return with_reconnect(connection(), [&] { return select_once(sql, params); });
}

Rows Database::select_once(const QString &sql, const QVariantMap &params)
{
    SqlTransaction tr(*this);
    Rows rows;
    {
        QSqlQuery q(connection());
        q.setForwardOnly(true);
        if (!q.prepare(sql))
            throw DbError(database_error_text(q.lastError()));
        bind_all(q, params);
        if (!q.exec())
            throw DbError(database_error_text(q.lastError()));
        rows = read_rows(q);
    }
    tr.commit();
    return rows;
}

Rows read_rows(QSqlQuery &q)
{
    // The driver asks the system tables about every scaled numeric column
    // each time it builds a record: build it once and fill in each row.
    Rows rows;
    QSqlRecord row;
    while (q.next()) {
        if (rows.isEmpty())
            row = q.record();
        for (int i = 0; i < row.count(); ++i)
            row.setValue(i, q.value(i));
        rows.append(row);
    }
    if (q.lastError().isValid())
        throw DbError(database_error_text(q.lastError()));
    return rows;
}

QVariant Database::scalar(const QString &sql, const QVariantMap &params)
{
    const Rows rows = select(sql, params);
    if (rows.isEmpty() || rows.first().isEmpty())
        return {};
    return rows.first().value(0);
}

QStringList Database::columns(const QString &table)
{
    return with_reconnect(connection(), [&] { return columns_once(table); });
}

QStringList Database::columns_once(const QString &table)
{
    // Opening "select *" describes the columns; no row is fetched. (The
    // driver gives the field list of an executed query only.)
    SqlTransaction tr(*this);
    QStringList names;
    {
        QSqlQuery q(connection());
        q.setForwardOnly(true);
        if (!q.prepare(QStringLiteral("select * from ") + table) || !q.exec())
            throw DbError(database_error_text(q.lastError()));
        const QSqlRecord rec = q.record();
        for (int i = 0; i < rec.count(); ++i)
            names.append(rec.fieldName(i).toUpper());
    }
    tr.commit();
    return names;
}

QString open_with_server_fallback(Database &db, const QString &path, const DbCredentials &credentials)
{
    try {
        db.open(path, credentials);
        return path;
    } catch (const DbError &) {
        const QString remote = QStringLiteral("localhost:") + path;
        db.open(remote, credentials);
        return remote;
    }
}

SqlTransaction::SqlTransaction(Database &db) : db_(db.connection())
{
    if (!db_.isOpen())
        throw DbError(QStringLiteral("Нет соединения с базой данных"));
    if (!db_.transaction())
        throw DbError(database_error_text(db_.lastError()));
    open_ = true;
}

SqlTransaction::~SqlTransaction()
{
    if (open_)
        db_.rollback();
}

void SqlTransaction::commit()
{
    if (!open_)
        return;
    open_ = false;
    if (!db_.commit()) {
        const DbError e(database_error_text(db_.lastError()));
        if (is_connection_lost(e))
            throw CommitLost(e.text());
        throw e;
    }
}

} // namespace zire
