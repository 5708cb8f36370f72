// The journal of changes: events chained by SHA-256 digests, written in the change's own transaction.
#pragma once
#include "conflict_retry.h"

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace zire {

// One change as the code that makes it describes it.
struct JournalEvent {
    QString kind;          // e.g. "CORRECTION"
    QString object;        // "TASK", "CAR", "TANK_TYPE", "CONSOLE", "DIPSTICK", "DATABASE", "SETTINGS"
    QVariant numttn;       // task number or invalid
    QString num_tc;        // tank car or empty
    QString object_key;    // other key or empty
    QString operator_name; // empty when unknown
    QMap<QString, QString> before, after; // NAME -> value; empty map -> NULL
};

// Where an event's statements run: inside a transaction the caller holds
// open (a Work, or another kind of transaction on the same connection).
struct JournalStatements {
    std::function<Rows(const QString &sql, const QVariantMap &params)> select;
    std::function<int(const QString &sql, const QVariantMap &params)> exec; // rows affected
    // False when `select` reads through another transaction, which sees
    // only what is committed, not this one's own update of the lock row.
    bool sees_own_changes = true;
};
JournalStatements journal_statements(Work &w);

// Inserts the event in the transaction `w` belongs to. The chain's head is
// taken under KEYLOCK row 'JOURNAL': a second PC writing an event waits, and
// then meets a conflict that reruns its whole transaction (with_conflict_retry),
// so two PCs make one chain. Throws DbError; the caller's change then rolls
// back with the event.
void record_event(Work &w, const JournalEvent &e);
void record_event(const JournalStatements &run, const JournalEvent &e);
// An event on its own transaction (for changes that are not in the database:
// console parameters, INI settings); runs with_conflict_retry.
void record_event(QSqlDatabase c, const JournalEvent &e);

// Every column of a row as "NAME" -> its text (blank for NULL), for an event's before and after.
QMap<QString, QString> journal_values(const QSqlRecord &row);

class SnapshotWork;
// An event in a snapshot transaction (the archive's), on the attachment of
// `c`: the KEYLOCK row is taken in `w`, which makes any event committed since
// `w` began a conflict, so the head read through `c` is the head `w` sees.
void record_event(SnapshotWork &w, QSqlDatabase c, const JournalEvent &e);

// The Russian caption of a kind code; the code itself when unknown.
QString journal_kind_caption(const QString &code);
// Every kind code, in the order of the caption table (the window's choice of kinds).
QStringList journal_kind_codes();

// One JOURNAL row as stored; a NULL column is a null QString (or an invalid numttn).
struct JournalRow {
    qint64 id = 0;
    QDateTime event_time;
    QString pc, os_user, operator_name, kind, object;
    QVariant numttn;
    QString num_tc, object_key, before_text, after_text;
    QByteArray prev_digest, digest; // lowercase hex
};

// 64 zeros: the previous digest of the first row.
QByteArray journal_genesis_digest();
// The lowercase hex SHA-256 of a row's fields (all but DIGEST), each written
// as its length in bytes, ':' and its UTF-8 bytes, NULL as '-'.
QByteArray journal_digest(const JournalRow &row);
// "NAME=value" lines in name order; a null QString for an empty map.
QString journal_values_text(const QMap<QString, QString> &values);

// The timestamp text the digest covers: milliseconds, as Firebird keeps them here.
QString journal_time_text(const QDateTime &t);

// Every JOURNAL row in ID order, read as a stream (never all at once), each
// handed to `row`, which returns false to stop. Throws DbError.
void read_journal(QSqlDatabase c, const QString &where, const QVariantMap &params,
                  const std::function<bool(const JournalRow &)> &row);

// What a check of the whole chain found.
struct JournalCheck {
    qint64 checked = 0;    // rows that passed before the break (all of them when whole)
    bool whole = true;
    qint64 broken_id = 0;  // the first row that breaks the chain (or the first ID missing at its end)
    QString reason;        // "digest differs", "previous digest differs", "ID missing or out of order"
    QByteArray head;       // the last good row's digest
};
// Recomputes the chain from ID 1 on, and checks that it ends at the ID
// KEYLOCK's row JOURNAL counts. Throws DbError.
JournalCheck verify_journal(QSqlDatabase c);

} // namespace zire
