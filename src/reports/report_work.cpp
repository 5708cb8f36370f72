// The working tables of the reports, each created once in a transaction of its own.
#include "report_work.h"

namespace zire::reports {

void ensure_working_table(QSqlDatabase c, const QString &table, const QString &create)
{
    with_reconnect(c, [&] {
        Work w(c);
        const Rows found = w.rows(QStringLiteral("select 1 from RDB$RELATIONS where RDB$RELATION_NAME = :T"),
                                  {{QStringLiteral("T"), table}});
        if (found.isEmpty())
            w.run(create);
        w.commit();
    });
}

} // namespace zire::reports
