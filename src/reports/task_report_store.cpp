// REPTTN: filling it from the completed tasks and reading it back.
#include "task_report_store.h"

#include "number_text.h"

#include <QSqlRecord>
#include <QStringList>

namespace zire::reports {

QString repttn_create_statement()
{
    return QStringList{
        QStringLiteral("create table \"REPTTN\""),
        QStringLiteral("("),
        QStringLiteral("DATE1    date,"),
        QStringLiteral("TIME1   CHAR(8),"),
        QStringLiteral("NUMTTN\tNUMERIC(9),"),
        QStringLiteral("KOL_TC\tNUMERIC(3),"),
        QStringLiteral("TIP_BD\tvarchar(15) CHARACTER SET WIN1251,"),
        QStringLiteral("FIO\t        varCHAR(50) CHARACTER SET WIN1251 ,"),
        QStringLiteral("NAMENP   varchar(30) CHARACTER SET WIN1251,"),
        QStringLiteral("NUM_TC\tvarCHAR(9) CHARACTER SET WIN1251,"),
        QStringLiteral("TIP_TC\tvarCHAR(9) CHARACTER SET WIN1251,"),
        QStringLiteral("HF\t        numeric(12,1) ,"),
        QStringLiteral("T\t        numeric(12,1) ,"),
        QStringLiteral("P\t        numeric(12,1) ,"),
        QStringLiteral("V\t        numeric(12,1) ,"),
        QStringLiteral("M\t        numeric(12,1),"),
        QStringLiteral("POG_PROC         numeric(12,2),"),
        QStringLiteral("POG_M\t        numeric(12,1)"),
        QStringLiteral(")"),
    }.join(QLatin1Char('\n'));
}

QString period_line(const QDate &from, const QDate &to)
{
    return QStringLiteral("Период выборки с ") + from.toString(QStringLiteral("dd.MM.yy")) + QStringLiteral(" по ")
         + to.toString(QStringLiteral("dd.MM.yy"));
}

TaskReport prepare_task_report(Source source, const QDate &from, const QDate &to, QSqlDatabase connection)
{
    ensure_working_table(connection, QStringLiteral("REPTTN"), repttn_create_statement());
    const QString tasks = task_table(source), cars = car_table(source);
    return in_one_transaction(connection, [&](Work &w) {
        w.run(QStringLiteral("delete from REPTTN"));
        // The selecting query copies in the database: the measurement's date
        // and time, the kind as a word, the product name cut to REPTTN's 30
        // characters, the numbers rounded to REPTTN's decimals.
        w.run(QStringLiteral(
                  "insert into REPTTN(DATE1,TIME1,NUMTTN,KOL_TC,TIP_BD,FIO,NAMENP,NUM_TC,TIP_TC,HF,T,P,V,M,POG_PROC,"
                  "POG_M) select %2.DATEZ,%2.TIMEZ,%1.NUMTTN,KOL_TC,case TIP_BD when 1 then cast(:Std as "
                  "varchar(15)) when 2 then cast(:Op as varchar(15)) else '' end,FIO,substring(NAMENP from 1 for "
                  "30),NUM_TC,TIP_TC,HF,T,P,V,M,POG_PROC,POG_M from %1,%2,NP where %1.NUMTTN=%2.NUMTTN and "
                  "NP.KODNP = %2.KODNP and  %1.DATE1>=:Param1 and %1.DATE1<=:Param2 and PRIZN =3")
                  .arg(tasks, cars),
              {{QStringLiteral("Std"), QStringLiteral("Стандартная")},
               {QStringLiteral("Op"), QStringLiteral("Операторская")},
               {QStringLiteral("Param1"), from},
               {QStringLiteral("Param2"), to}});

        TaskReport report;
        report.from = from;
        report.to = to;
        QSqlQuery q = w.run(QStringLiteral("select DATE1,TIME1,NUMTTN,KOL_TC,TIP_BD,FIO,NAMENP,NUM_TC,TIP_TC,HF,T,P,V,M,POG_PROC,POG_M "
                                         "from REPTTN order by NUMTTN,NUM_TC"));
        const auto number = [&q](int column) {
            const QVariant v = q.value(column);
            if (v.isNull())
                return QString();
            return v.typeId() == QMetaType::Double ? general_number(v.toDouble(), 6) : v.toString();
        };
        while (q.next()) {
            ReportRow r;
            r.date = q.value(0).toDate();
            r.time = q.value(1).toString().trimmed();
            r.task = number(2);
            r.kind = q.value(4).toString();
            r.fio = q.value(5).toString();
            r.product = q.value(6).toString();
            r.car = q.value(7).toString();
            r.car_type = q.value(8).toString();
            r.hf = number(9);
            r.t = number(10);
            r.p = number(11);
            r.v = number(12);
            r.m = number(13);
            r.pog_proc = number(14);
            r.pog_m = number(15);
            r.volume = q.value(12).toDouble();
            r.mass = q.value(13).toDouble();
            report.rows.append(std::move(r));
        }
        Work::checkFetched(q); // a report cut short by an error is no report
        return report;
    });
}

} // namespace zire::reports
