// The schema upgrade run at every start-up: placeholder rows and the columns of later releases.
#pragma once
#include "database.h"

#include <QStringList>

#include <functional>

namespace zire {

// Brings an older Zire.gdb to the current schema: makes sure the three
// placeholder rows exist, makes TTN_TIME a global temporary table (each
// connection sees its own rows) and the report tables REPTTN and REPAKTP, adds
// every missing column of later releases and fills it, adds the KEYLOCK table
// and its rows, and then moves added columns to their places in the current
// column order (the archive copies rows by position). What it would do is
// planned first: a database already up to date is only read, and a login that
// may not change the schema (Zire's own) gets SchemaOutOfDate before anything
// is changed. Every statement then runs in its own committed transaction, so
// what was done before a failure stays done. Throws DbError on the first
// failing statement. `progress` hears each statement that changes the
// database just before it runs; a database already up to date calls it never.
// An upgrade that ran anything writes a journal event (SCHEMA_UPGRADE) with
// every statement it ran, and the failure that stopped it.
using UpgradeProgress = std::function<void(const QString &statement)>;
void run_schema_upgrade(Database &db, const UpgradeProgress &progress = {});

// The schema needs changes that the login may not make; `statements` are what
// the administrator's `zire-setup --upgrade` would run.
class SchemaOutOfDate : public DbError {
public:
    SchemaOutOfDate(const QString &user, const QStringList &statements);
    QString user() const { return user_; }
    QStringList statements() const { return statements_; }
private:
    QString user_;
    QStringList statements_;
};

// The statements run_schema_upgrade would run now, without running them.
QStringList planned_upgrade(Database &db);
// True for the logins that may change the schema: SYSDBA, the RDB$ADMIN role,
// the owner of Zire's tables.
bool may_change_schema(Database &db);

// What Zire does at run time and nothing else, for Zire's own login `user`:
// reading and writing every table of the schema, running its procedures,
// using its generators. No DDL, no user management.
QStringList login_grants(Database &db, const QString &user);
// The users who read TTN other than SYSDBA and the tables' owner: the logins
// of Zire, whose grants the upgrade renews on what it made.
QStringList zire_logins(Database &db);

// The statements the last run_schema_upgrade ran besides its tests, in order
// (for the log of a test or a benchmark).
const QStringList &last_upgrade_statements();
// How long each of those statements took, in milliseconds.
const QList<qint64> &last_upgrade_durations_ms();

// The physical column order of the tables whose columns the upgrade adds.
QStringList schema_columns(const QString &table);

} // namespace zire
