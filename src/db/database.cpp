// Firebird access through Qt's QIBASE driver, one short transaction per statement.
#include "database.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <unistd.h>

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

static QString error_text(const QSqlError &e)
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
        throw DbError(error_text(db.lastError()));
}

void Database::close()
{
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
    SqlTransaction tr(*this);
    int affected = 0;
    {
        QSqlQuery q(connection());
        if (!q.prepare(sql))
            throw DbError(error_text(q.lastError()));
        bind_all(q, params);
        if (!q.exec())
            throw DbError(error_text(q.lastError()));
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
    SqlTransaction tr(*this);
    Rows rows;
    {
        QSqlQuery q(connection());
        q.setForwardOnly(true);
        if (!q.prepare(sql))
            throw DbError(error_text(q.lastError()));
        bind_all(q, params);
        if (!q.exec())
            throw DbError(error_text(q.lastError()));
        // The driver asks the system tables about every scaled numeric column
        // each time it builds a record: build it once and fill in each row.
        QSqlRecord row;
        while (q.next()) {
            if (rows.isEmpty())
                row = q.record();
            for (int i = 0; i < row.count(); ++i)
                row.setValue(i, q.value(i));
            rows.append(row);
        }
        if (q.lastError().isValid())
            throw DbError(error_text(q.lastError()));
    }
    tr.commit();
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
    // Opening "select *" describes the columns; no row is fetched. (The
    // driver gives the field list of an executed query only.)
    SqlTransaction tr(*this);
    QStringList names;
    {
        QSqlQuery q(connection());
        q.setForwardOnly(true);
        if (!q.prepare(QStringLiteral("select * from ") + table) || !q.exec())
            throw DbError(error_text(q.lastError()));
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
        throw DbError(error_text(db_.lastError()));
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
    if (!db_.commit())
        throw DbError(error_text(db_.lastError()));
}

} // namespace zire
