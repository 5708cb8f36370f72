// Several statements in one transaction on a given connection, run again
// when another PC's transaction on the same rows wins a conflict.
#pragma once
#include "database.h"

#include <QSqlQuery>
#include <QThread>

namespace zire {

// Statements of one transaction on a connection, values bound by name
// (":Name"); rolled back unless committed. Throws DbError with the
// engine's own text.
class Work {
public:
    explicit Work(QSqlDatabase c);
    ~Work();
    Work(const Work &) = delete;
    Work &operator=(const Work &) = delete;

    QSqlQuery run(const QString &sql, const QVariantMap &params = {});
    // Every row of a query.
    Rows rows(const QString &sql, const QVariantMap &params = {});
    // After reading a query's rows: throws when the reading stopped on an
    // error rather than at the end.
    static void checkFetched(const QSqlQuery &q);
    void commit();
    QSqlDatabase connection() const { return c_; }

private:
    QSqlDatabase c_;
    bool open_ = true;
};

// The engine's words when another PC's transaction holds or changed a row
// this one updates: "update conflicts", "deadlock", "lock conflict".
bool is_conflict(const DbError &e);

// How often and after what pause a conflicting transaction is run again.
struct ConflictRetry {
    int attempts = 50;
    unsigned long first_pause_ms = 5; // the first nine attempts
    unsigned long later_pause_ms = 50;
};

// Runs `work(Work &)` in a transaction of its own and commits it, returning
// what `work` returned. A conflict rolls the whole transaction back and runs
// it again; any other DbError, or a conflict on the last attempt, is thrown.
// A connection found gone opens again and the work runs once more from its
// start (with_reconnect).
// W is the kind of transaction (a Work, or a SnapshotWork where the
// isolation must be named).
template <class W = Work, class F> auto with_conflict_retry(QSqlDatabase c, F work, ConflictRetry retry = {})
{
    return with_reconnect(c, [&] {
        for (int attempt = 1;; ++attempt) {
            try {
                W w(c);
                auto result = work(w);
                w.commit();
                return result;
            } catch (const DbError &e) {
                if (attempt >= retry.attempts || !is_conflict(e))
                    throw;
                QThread::msleep(attempt < 10 ? retry.first_pause_ms : retry.later_pause_ms);
            }
        }
    });
}

} // namespace zire
