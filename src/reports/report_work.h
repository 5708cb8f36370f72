// The reports' tables and their transactions, run again when another PC's
// transaction on the same working table wins a conflict.
#pragma once
#include "conflict_retry.h"
#include "database.h"

#include <QDate>
#include <QSqlQuery>
#include <QString>
#include <QVariantMap>

namespace zire::reports {

// Where the reports read completed tasks from.
enum class Source { Current, Archive };

inline QString task_table(Source s) { return s == Source::Current ? QStringLiteral("TTN") : QStringLiteral("TTN_Y"); }
inline QString car_table(Source s) { return s == Source::Current ? QStringLiteral("TTN_TC") : QStringLiteral("TTN_TCY"); }

using zire::Work;

// Runs `work` in a transaction of its own and commits; a conflict with a
// concurrent transaction rolls back and runs the whole work again.
template <class F> auto in_one_transaction(QSqlDatabase c, F work)
{
    return with_conflict_retry(c, std::move(work), ConflictRetry{30, 10, 100});
}

} // namespace zire::reports
