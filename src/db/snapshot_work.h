// Statements in one transaction whose isolation is named, not left to the driver.
#pragma once
#include "database.h"

#include <QSqlDatabase>
#include <QString>

namespace zire {

// One snapshot transaction on the attachment of `c`, started through the
// Firebird client's own API with its parameters spelled out (concurrency,
// read-write, wait). Qt's driver starts every transaction with the client's
// defaults and offers no way to name them, and a "set transaction" statement
// cannot run through it. Work whose correctness rests on every statement
// seeing the same committed state (the archive's copy and delete) runs here.
// Rolled back unless committed; throws DbError with the engine's own text.
class SnapshotWork {
public:
    explicit SnapshotWork(QSqlDatabase c);
    ~SnapshotWork();
    SnapshotWork(const SnapshotWork &) = delete;
    SnapshotWork &operator=(const SnapshotWork &) = delete;

    // Runs one statement without parameters (values are the caller's own,
    // never a person's text); returns the rows it inserted, updated or deleted.
    int run(const QString &sql);
    void commit();

private:
    unsigned int attachment_ = 0;
    unsigned int transaction_ = 0;
};

} // namespace zire
