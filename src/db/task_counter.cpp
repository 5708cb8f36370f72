// Statements on the one-row counter table NUMTTN.
#include "task_counter.h"

#include "database.h"

namespace zire {

int load_task_counter()
{
    Database &db = Database::current();
    const Rows rows = db.select(QStringLiteral("select * from NUMTTN "));
    if (!rows.isEmpty())
        return rows.first().value(QStringLiteral("NUMTTN")).toInt();
    // The first task ever gets number 1.
    db.exec(QStringLiteral("insert into  NUMTTN  values(1)"));
    return 1;
}

} // namespace zire
