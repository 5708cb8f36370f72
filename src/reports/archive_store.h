// Archiving: completed tasks up to a day, with all their tank cars, moved from
// TTN and TTN_TC into TTN_Y and TTN_TCY. Throws DbError.
#pragma once
#include "report_work.h"

#include <functional>

namespace zire::reports {

struct ArchiveCounts {
    int cars = 0;
    int tasks = 0;
};

// The four statements in their order (copy the cars, copy the tasks, delete
// the cars, delete the tasks) in one transaction: a failure leaves nothing
// half-copied, so a run repeated after it copies nothing twice. The copies
// name their columns, so the archive's physical column order does not matter.
// The transaction is a snapshot, named so (see SnapshotWork): a task that
// another PC completes while the archive runs stays where it is, with its
// cars, for the next run. A run that moves anything writes its journal event
// (ARCHIVE: the day, tasks and cars moved) in the same transaction.
// `after_statement` hears the index of each statement run (a test's other PC
// acts there).
ArchiveCounts archive_completed_tasks(const QDate &day,
                                      QSqlDatabase connection = Database::current().connection(),
                                      const std::function<void(int)> &after_statement = {});

// The statements as run, for the benchmark's raw comparison.
QStringList archive_statements();

} // namespace zire::reports
