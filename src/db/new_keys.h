// Keys allocated as max + 1 that stay unique when several PCs add rows at once.
#pragma once
#include "database.h"

#include <QSqlDatabase>
#include <QVector>

namespace zire {

struct Statement {
    QString sql;
    QVariantMap values;
};

// A row added under the next key of its table.
struct KeyedInsert {
    QString table;             // NP
    QString key_column;        // KODNP
    Statement insert;          // its values lack the key
    QString key_parameter;     // the name the key is bound to in the insert
    QVector<Statement> before; // run first, in the same transaction
};

// Runs `before` and the insert in one transaction, the key being the
// table's max + 1 (at least 1, so the hidden rows -1 and 0 never push it
// down). The transaction first locks the table's row in KEYLOCK, so a
// second PC adding to the same table waits and then reads the new maximum;
// a conflict reported by the engine runs the transaction again. Keys a
// database already holds twice are left as they are: max + 1 is above
// them all. Returns the key; throws DbError.
int insert_with_next_key(const KeyedInsert &row, QSqlDatabase connection);

} // namespace zire
