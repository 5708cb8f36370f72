// Several statements in one transaction, run again when another PC's
// transaction on the same working table wins a conflict.
#pragma once
#include "database.h"

#include <QDate>
#include <QSqlQuery>
#include <QString>
#include <QThread>
#include <QVariantMap>

namespace zire::reports {

// Where the reports read completed tasks from.
enum class Source { Current, Archive };

inline QString task_table(Source s) { return s == Source::Current ? QStringLiteral("TTN") : QStringLiteral("TTN_Y"); }
inline QString car_table(Source s) { return s == Source::Current ? QStringLiteral("TTN_TC") : QStringLiteral("TTN_TCY"); }

class Work {
public:
    explicit Work(QSqlDatabase c);
    ~Work();
    QSqlQuery run(const QString &sql, const QVariantMap &params = {});
    Rows rows(const QString &sql, const QVariantMap &params = {});
    void commit();
    QSqlDatabase connection() const { return c_; }

private:
    QSqlDatabase c_;
    bool open_ = true;
};

bool is_update_conflict(const DbError &e);

// Runs `work` in a transaction of its own and commits; a conflict with a
// concurrent transaction rolls back and runs the whole work again.
template <class F> auto in_one_transaction(QSqlDatabase c, F work)
{
    for (int attempt = 1;; ++attempt) {
        try {
            Work w(c);
            auto result = work(w);
            w.commit();
            return result;
        } catch (const DbError &e) {
            if (attempt >= 30 || !is_update_conflict(e))
                throw;
            QThread::msleep(attempt < 10 ? 10 : 100);
        }
    }
}

// Creates a working table on first use, in a transaction of its own (a
// table is usable only once its creation is committed).
void ensure_working_table(QSqlDatabase c, const QString &table, const QString &create);

} // namespace zire::reports
