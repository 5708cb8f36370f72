// The calibration types of a database (TIPTC and their GTAB columns), read and added to.
#pragma once
#include "calibration_csv.h"
#include "database.h"

#include <QString>
#include <QVector>

namespace zire::measure {

// A type the database holds: its TIPTC row and its GTAB column.
struct StoredType {
    QString name;
    int num = 0;             // TIPTC.NUM, the column's position in GTAB
    int top_cm = 0;          // the URO=0 row's value
    QVector<qint32> litres;  // URO 1..top, 0 where a value is missing
};

// Every type but the placeholder (NUM 0), in order of NUM.
QVector<StoredType> stored_types(Database &db);

// What an import did, or would do, with one type of the file.
struct ImportedType {
    QString name;
    int num = 0;
    QString column;          // the GTAB column name, "T4"
    bool replaced = false;
};

// Adds the tables to the database: a new type gets a new GTAB column (integer,
// named "T" + its NUM, as the supplied types) at the next TIPTC.NUM and its
// TIPTC row; a type whose name exists is replaced only with replace. Each
// column holds the top in URO=0, the litres at 1..top, the full volume again
// at top+1 and nothing above. Every check runs before anything is written;
// refusals are CalibrationFileError naming the type's line in the file.
// Firebird does not let a column added in a transaction be filled in the same
// one, so new columns are added and committed first; the TIPTC rows and every
// value then go in one transaction, and the new columns are dropped again when
// it fails. With dry_run nothing is written. Throws DbError as well.
QVector<ImportedType> import_calibration_tables(Database &db, const QVector<CalibrationTable> &tables, bool replace,
                                                bool dry_run = false);

} // namespace zire::measure
