// The schema upgrade run at every start-up: placeholder rows and the columns of later releases.
#pragma once
#include "database.h"

#include <QStringList>

#include <functional>

namespace zire {

// Brings an older Zire.gdb to the current schema: makes sure the three
// placeholder rows exist, adds every missing column of later releases and
// fills it, adds the KEYLOCK table and its rows, and then moves added columns to their places in the current
// column order (the archive copies rows by position). Every test query and
// every statement runs in its own committed transaction, so what was done
// before a failure stays done. Throws DbError on the first failing statement.
// `progress` hears each statement that changes the database just before it
// runs; a database already up to date calls it never.
using UpgradeProgress = std::function<void(const QString &statement)>;
void run_schema_upgrade(Database &db, const UpgradeProgress &progress = {});

// The statements the last run_schema_upgrade ran besides its tests, in order
// (for the log of a test or a benchmark).
const QStringList &last_upgrade_statements();
// How long each of those statements took, in milliseconds.
const QList<qint64> &last_upgrade_durations_ms();

// The physical column order of the tables whose columns the upgrade adds.
QStringList schema_columns(const QString &table);

} // namespace zire
