// The one transaction that takes a new key and adds its row.
#include "new_keys.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

namespace zire {

namespace {

QString error_text(const QSqlError &e)
{
    QString t = e.databaseText();
    if (t.isEmpty())
        t = e.text();
    if (!e.driverText().isEmpty() && !t.contains(e.driverText()))
        t = e.driverText() + QLatin1Char('\n') + t;
    return t.trimmed();
}

class Transaction {
public:
    explicit Transaction(QSqlDatabase c) : c_(std::move(c))
    {
        if (!c_.isOpen())
            throw DbError(QStringLiteral("Нет соединения с базой данных"));
        if (!c_.transaction())
            throw DbError(error_text(c_.lastError()));
    }
    ~Transaction()
    {
        if (open_)
            c_.rollback();
    }
    QSqlQuery run(const Statement &s)
    {
        QSqlQuery q(c_);
        q.setForwardOnly(true);
        if (!q.prepare(s.sql))
            throw DbError(error_text(q.lastError()));
        for (auto it = s.values.cbegin(); it != s.values.cend(); ++it)
            q.bindValue(QLatin1Char(':') + it.key(), it.value());
        if (!q.exec())
            throw DbError(error_text(q.lastError()));
        return q;
    }
    void commit()
    {
        open_ = false;
        if (!c_.commit())
            throw DbError(error_text(c_.lastError()));
    }

private:
    QSqlDatabase c_;
    bool open_ = true;
};

// The engine's words when another PC's transaction holds or changed the row.
bool is_conflict(const DbError &e)
{
    const QString t = e.text().toLower();
    return t.contains(QLatin1String("update conflicts")) || t.contains(QLatin1String("deadlock"))
        || t.contains(QLatin1String("lock conflict"));
}

struct NoLockRow {};

int add_once(const KeyedInsert &row, QSqlDatabase connection)
{
    Transaction t(connection);
    // Taken first: a second PC waits here until this transaction ends.
    QSqlQuery lock = t.run({QStringLiteral("update KEYLOCK set ADDED=ADDED+1 where TNAME=:T"),
                            {{QStringLiteral("T"), row.table}}});
    if (lock.numRowsAffected() < 1) {
        // A lock row someone deleted comes back; the next round locks it.
        t.run({QStringLiteral("insert into KEYLOCK(TNAME,ADDED) values(:T,0)"), {{QStringLiteral("T"), row.table}}});
        t.commit();
        throw NoLockRow{};
    }
    for (const Statement &s : row.before)
        t.run(s);
    QSqlQuery max = t.run({QStringLiteral("select max(%1) from %2").arg(row.key_column, row.table), {}});
    int key = 1;
    if (max.next() && !max.value(0).isNull())
        key = std::max(1, max.value(0).toInt() + 1);
    Statement insert = row.insert;
    insert.values.insert(row.key_parameter, key);
    t.run(insert);
    t.commit();
    return key;
}

} // namespace

int insert_with_next_key(const KeyedInsert &row, QSqlDatabase connection)
{
    for (int attempt = 1;; ++attempt) {
        try {
            return add_once(row, connection);
        } catch (const NoLockRow &) {
            if (attempt >= 50)
                throw DbError(QStringLiteral("KEYLOCK: no row for ") + row.table);
        } catch (const DbError &e) {
            if (attempt >= 50 || !is_conflict(e))
                throw;
            QThread::msleep(attempt < 10 ? 5 : 50);
        }
    }
}

} // namespace zire
