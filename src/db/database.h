// The one connection to Zire.gdb and the helpers every window uses on it.
#pragma once
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QVariantMap>
#include <QVector>
#include <optional>
#include <stdexcept>

namespace zire {

// A database failure carrying the driver's own text up to the window that shows it.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString &text);
    QString text() const { return text_; }
private:
    QString text_;
};

// Makes the embedded Firebird engine usable by this user: unless
// FIREBIRD_LOCK is set, a user other than root gets a lock folder of his own
// (/tmp/firebird is made by the first user and is closed to the others).
// The database file itself is locked by the engine, so separate lock folders
// cannot let two engines write one file. Call before the first connection.
void prepare_firebird_environment();

// The text every window shows for a database failure.
QString db_problem_message(const QString &error_text);

struct DbCredentials {
    QString user = QStringLiteral("SYSDBA");
    QString password = QStringLiteral("quietfrog");
};

using Rows = QVector<QSqlRecord>;

// Text of a column as the program reads and draws it: blank for NULL (a NULL
// number too), else without the blanks char(n) padding adds around it.
QString text_of(const QSqlRecord &row, const QString &column);
// The first row of a result, if any.
std::optional<QSqlRecord> first_row(const Rows &rows);

class Database {
public:
    // The data module's connection, shared by every window.
    static Database &current();

    // Connects to a Firebird database (file path or "host:path"); throws DbError.
    void open(const QString &database_name, const DbCredentials &credentials);
    void close();
    bool isOpen() const;
    QString databaseName() const;
    QSqlDatabase connection() const;

    // Runs one statement in its own transaction and commits it; values are
    // bound by name (":Name"). Returns the rows affected. Throws DbError.
    int exec(const QString &sql, const QVariantMap &params = {});
    // Runs a query in its own transaction and returns every row. Throws DbError.
    Rows select(const QString &sql, const QVariantMap &params = {});
    // The first column of the first row, or an invalid value when there is none.
    QVariant scalar(const QString &sql, const QVariantMap &params = {});
    // The column list of a table without fetching its rows.
    QStringList columns(const QString &table);

private:
    Database() = default;
    QString connection_name_ = QStringLiteral("zire");
};

// Opens Zire.gdb as start-up does: the file path first (embedded engine);
// when that fails, the same path through the Firebird server on this machine
// ("localhost:" + path), which is how a file the server holds open is
// reached. Returns the name that opened; throws DbError with the last failure.
QString open_with_server_fallback(Database &db, const QString &path, const DbCredentials &credentials);

// Rolls back unless committed, for work that spans several statements.
class SqlTransaction {
public:
    explicit SqlTransaction(Database &db);
    ~SqlTransaction();
    void commit();
    SqlTransaction(const SqlTransaction &) = delete;
    SqlTransaction &operator=(const SqlTransaction &) = delete;
private:
    QSqlDatabase db_;
    bool open_ = false;
};

} // namespace zire
