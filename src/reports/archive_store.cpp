// The four archiving statements.
#include "archive_store.h"

#include "journal.h"
#include "snapshot_work.h"

#include <QStringList>

namespace zire::reports {

namespace {

const QString task_columns = QStringLiteral("KODP,KODMS,DATE1,TIME1,NUMTTN,KOL_TC,TIP_BD,FIO,PRIZN,KODSEND");
const QString car_columns = QStringLiteral(
    "NUMTTN,KODNP,NUM_TC,TIP_TC,PRIZN_TC,DATE1,TIME1,DD,MM,YYYY,HH,NN,HF,HW,T,P,V,M,NUMTIP_TC,NUM_PK,H_NAK,T_NAK,"
    "P_NAK,M_NAK,PLOMBA,V1,M1,VW,POG_PROC,POG_M,PRIZ_HW,PRIZ_P,P_20,KODSEND,N_NAKLAD,NUMZ,DATEZ,TIMEZ");

} // namespace

QStringList archive_statements()
{
    return {
        QStringLiteral("insert into TTN_TCY(%1) select %1 from TTN_TC where TTN_TC.NUMTTN in (select NUMTTN from TTN "
                       "where PRIZN=3 and TTN.DATE1<=:Param)")
            .arg(car_columns),
        QStringLiteral("insert into TTN_Y(%1) select %1 from TTN where PRIZN=3 and DATE1 <=:Param").arg(task_columns),
        QStringLiteral("delete from TTN_TC  where TTN_TC.NUMTTN in (select NUMTTN from TTN where PRIZN=3 and "
                       "TTN.DATE1<=:Param)"),
        QStringLiteral("delete from TTN where PRIZN=3 and DATE1<=:Param"),
    };
}

ArchiveCounts archive_completed_tasks(const QDate &day, QSqlDatabase connection,
                                      const std::function<void(int)> &after_statement)
{
    // Snapshot isolation, named: every statement sees the tasks completed
    // when the archive began. Under read committed a task completed by
    // another PC between the copy of the cars and the delete would lose its
    // cars. The day is a date of the program's own, written as a literal.
    QStringList statements = archive_statements();
    const QString literal = QStringLiteral("'") + day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("'");
    for (QString &s : statements)
        s.replace(QStringLiteral(":Param"), literal);
    return with_conflict_retry<SnapshotWork>(
        connection,
        [&](SnapshotWork &w) {
            ArchiveCounts counts;
            for (int i = 0; i < statements.size(); ++i) {
                const int changed = w.run(statements[i]);
                if (i == 0)
                    counts.cars = changed;
                else if (i == 1)
                    counts.tasks = changed;
                if (after_statement)
                    after_statement(i);
            }
            // A run that moved something is a change of record, written in its transaction.
            if (counts.tasks > 0 || counts.cars > 0) {
                JournalEvent e;
                e.kind = QStringLiteral("ARCHIVE");
                e.object = QStringLiteral("DATABASE");
                e.after = {{QStringLiteral("DAY"), day.toString(QStringLiteral("yyyy-MM-dd"))},
                           {QStringLiteral("TASKS"), QString::number(counts.tasks)},
                           {QStringLiteral("CARS"), QString::number(counts.cars)}};
                record_event(w, connection, e);
            }
            return counts;
        },
        ConflictRetry{30, 10, 100});
}

} // namespace zire::reports
