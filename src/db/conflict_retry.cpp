// One transaction over several statements, and its retry on conflicts.
#include "conflict_retry.h"

#include <QSqlError>
#include <QSqlRecord>

namespace zire {

Work::Work(QSqlDatabase c) : c_(std::move(c))
{
    if (!c_.isOpen())
        throw DbError(QStringLiteral("Нет соединения с базой данных"));
    if (!c_.transaction())
        throw DbError(database_error_text(c_.lastError()));
}

Work::~Work()
{
    if (open_)
        c_.rollback();
}

QSqlQuery Work::run(const QString &sql, const QVariantMap &params)
{
    QSqlQuery q(c_);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw DbError(database_error_text(q.lastError()));
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q.bindValue(QLatin1Char(':') + it.key(), it.value());
    if (!q.exec())
        throw DbError(database_error_text(q.lastError()));
    return q;
}

Rows Work::rows(const QString &sql, const QVariantMap &params)
{
    QSqlQuery q = run(sql, params);
    Rows out;
    while (q.next())
        out.append(q.record());
    checkFetched(q);
    return out;
}

void Work::checkFetched(const QSqlQuery &q)
{
    if (q.lastError().isValid())
        throw DbError(database_error_text(q.lastError()));
}

void Work::commit()
{
    open_ = false;
    if (!c_.commit()) {
        const DbError e(database_error_text(c_.lastError()));
        if (is_connection_lost(e))
            throw CommitLost(e.text());
        throw e;
    }
}

bool is_conflict(const DbError &e)
{
    const QString t = e.text().toLower();
    return t.contains(QLatin1String("update conflicts")) || t.contains(QLatin1String("deadlock"))
        || t.contains(QLatin1String("lock conflict"));
}

} // namespace zire
