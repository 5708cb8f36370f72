// The one connection to Zire.gdb and the helpers every window uses on it.
#pragma once
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariantMap>
#include <QVector>
#include <optional>
#include <stdexcept>

class QSqlError;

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

// Ends the embedded engine's work and its threads before the process ends
// (detaching what is still attached), so none is still going away while the
// process exits. For command-line tools, after their last statement.
void end_firebird_engine();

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
// Every row of a query that ran; throws DbError when the reading stopped on
// an error rather than at the end.
Rows read_rows(QSqlQuery &q);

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
    int exec_once(const QString &sql, const QVariantMap &params);
    Rows select_once(const QString &sql, const QVariantMap &params);
    QStringList columns_once(const QString &table);
    QString connection_name_ = QStringLiteral("zire");
};

// The shared connection, as the stores call it.
inline Database &db() { return Database::current(); }

// A failed statement's text as the windows show it: the server's own words,
// the driver's before them when they say something else.
QString database_error_text(const QSqlError &e);

// Opens Zire.gdb as start-up does: the file path first (embedded engine);
// when that fails, the same path through the Firebird server on this machine
// ("localhost:" + path), which is how a file the server holds open is
// reached. Returns the name that opened; throws DbError with the last failure.
QString open_with_server_fallback(Database &db, const QString &path, const DbCredentials &credentials);

// Firebird's words for a connection that is gone: the network dropped, the
// server process ended or restarted, or the server shut the attachment down.
// Never a conflict or a wrong statement.
bool is_connection_lost(const DbError &e);

// A commit that met a lost connection: whether the server kept the work
// cannot be known, so such a unit is never run again.
class CommitLost : public DbError {
public:
    using DbError::DbError;
};

// A connection marked lost by a unit of work is opened again (closed, then
// opened with its own connection string and login) before the next unit
// runs on it. The operation log says once that it was lost and once that it
// is back. A failed reopening throws DbError and leaves the mark, so the next
// unit tries again.
void mark_connection_lost(QSqlDatabase c);
bool connection_marked_lost(const QSqlDatabase &c);
void reopen_lost_connection(QSqlDatabase c);
// Counts the openings of a connection (by name), the first included. What
// lives only as long as one attachment (a temporary table's rows) is gone
// once this number has moved on.
quint64 connection_generation(const QSqlDatabase &c);

namespace detail {
// Units nested in a unit of this thread are run again only by the outermost.
inline thread_local int units_running = 0;
}

// Runs `unit()`, one unit of work that begins and ends its own transaction
// on `c`, and returns what it returned. When it fails because the connection
// is gone before its commit, the connection is opened again and the unit is
// run once more from its start (the server rolls back what it never
// committed). A lost commit and a second failure are thrown.
template <class F> auto with_reconnect(QSqlDatabase c, F unit)
{
    if (detail::units_running > 0)
        return unit();
    struct Running {
        Running() { ++detail::units_running; }
        ~Running() { --detail::units_running; }
    } running;
    if (connection_marked_lost(c))
        reopen_lost_connection(c);
    try {
        return unit();
    } catch (const DbError &e) {
        if (!is_connection_lost(e))
            throw;
        mark_connection_lost(c);
        reopen_lost_connection(c);
        if (dynamic_cast<const CommitLost *>(&e))
            throw;
    }
    try {
        return unit();
    } catch (const DbError &e) {
        if (is_connection_lost(e))
            mark_connection_lost(c);
        throw;
    }
}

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
