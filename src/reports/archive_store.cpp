// The four archiving statements.
#include "archive_store.h"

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

ArchiveCounts archive_completed_tasks(const QDate &day, QSqlDatabase connection)
{
    const QStringList statements = archive_statements();
    return in_one_transaction(connection, [&](Work &w) {
        ArchiveCounts counts;
        const QVariantMap param{{QStringLiteral("Param"), day}};
        counts.cars = w.run(statements[0], param).numRowsAffected();
        counts.tasks = w.run(statements[1], param).numRowsAffected();
        w.run(statements[2], param);
        w.run(statements[3], param);
        return counts;
    });
}

} // namespace zire::reports
