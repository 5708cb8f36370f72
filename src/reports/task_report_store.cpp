// REPTTN: filling it from the completed tasks and reading it back.
#include "task_report_store.h"

#include "number_text.h"

#include <QSqlError>
#include <QSqlRecord>
#include <QStringList>

#include <utility>

namespace zire::reports {

namespace {

QString error_text(const QSqlError &e)
{
    const QString t = e.databaseText().isEmpty() ? e.text() : e.databaseText();
    return t.trimmed();
}

} // namespace

QString period_line(const QDate &from, const QDate &to)
{
    return QStringLiteral("Период выборки с ") + from.toString(QStringLiteral("dd.MM.yy")) + QStringLiteral(" по ")
         + to.toString(QStringLiteral("dd.MM.yy"));
}

TaskReport prepare_task_report(Source source, const QDate &from, const QDate &to, QSqlDatabase connection,
                               const RowBatches &batches)
{
    // One pass: the selecting query's rows, in its order, are appended to
    // REPTTN one by one and handed back as REPTTN stores them, so the report
    // shows exactly the rows this run wrote without reading the table again.
    // The block's variables need their colons, which a prepared statement
    // would take for placeholders: it runs unprepared, the period as literals.
    const auto day = [](const QDate &d) {
        return QStringLiteral("'") + d.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("'");
    };
    const QString copy = QStringLiteral(
        "execute block returns (DATE1 date, TIME1 char(8), NUMTTN numeric(9), TIP_BD varchar(15) character set "
        "WIN1251, FIO varchar(50) character set WIN1251, NAMENP varchar(30) character set WIN1251, NUM_TC "
        "varchar(9) character set WIN1251, TIP_TC varchar(9) character set WIN1251, HF numeric(12,1), T "
        "numeric(12,1), P numeric(12,1), V numeric(12,1), M numeric(12,1), POG_PROC numeric(12,2), POG_M "
        "numeric(12,1)) as declare KOL_TC numeric(3); begin for select %2.DATEZ,%2.TIMEZ,%1.NUMTTN,KOL_TC,case "
        "TIP_BD when 1 then 'Стандартная' when 2 then 'Операторская' else '' end,FIO,substring(NAMENP from 1 for "
        "30),NUM_TC,TIP_TC,HF,T,P,V,M,POG_PROC,POG_M from %1,%2,NP where %1.NUMTTN=%2.NUMTTN and NP.KODNP = "
        "%2.KODNP and  %1.DATE1>=%3 and %1.DATE1<=%4 and PRIZN =3 order by %1.NUMTTN,NUM_TC into :DATE1,:TIME1,"
        ":NUMTTN,:KOL_TC,:TIP_BD,:FIO,:NAMENP,:NUM_TC,:TIP_TC,:HF,:T,:P,:V,:M,:POG_PROC,:POG_M do begin insert "
        "into REPTTN(DATE1,TIME1,NUMTTN,KOL_TC,TIP_BD,FIO,NAMENP,NUM_TC,TIP_TC,HF,T,P,V,M,POG_PROC,POG_M) values "
        "(:DATE1,:TIME1,:NUMTTN,:KOL_TC,:TIP_BD,:FIO,:NAMENP,:NUM_TC,:TIP_TC,:HF,:T,:P,:V,:M,:POG_PROC,:POG_M) "
        "returning DATE1,TIME1,NUMTTN,TIP_BD,FIO,NAMENP,NUM_TC,TIP_TC,HF,T,P,V,M,POG_PROC,POG_M into :DATE1,"
        ":TIME1,:NUMTTN,:TIP_BD,:FIO,:NAMENP,:NUM_TC,:TIP_TC,:HF,:T,:P,:V,:M,:POG_PROC,:POG_M; suspend; end end")
                             .arg(task_table(source), car_table(source), day(from), day(to));
    // Small enough to stay below malloc's threshold for fresh pages from the system.
    constexpr int batch_rows = 200;
    bool first_run = true;
    return in_one_transaction(connection, [&](Work &w) {
        if (!first_run && batches)
            batches({}, true);
        first_run = false;
        w.run(QStringLiteral("delete from REPTTN"));
        QSqlQuery q(w.connection());
        q.setForwardOnly(true);
        if (!q.exec(copy))
            throw DbError(error_text(q.lastError()));

        TaskReport report;
        report.from = from;
        report.to = to;
        const auto number = [&q](int column) {
            const QVariant v = q.value(column);
            if (v.isNull())
                return QString();
            return v.typeId() == QMetaType::Double ? general_number(v.toDouble(), 6) : v.toString();
        };
        // Rows of a task repeat its number, kind, operator and product, and
        // often the time, type and figures: such a text is shared with the row
        // before rather than held once a row, by the rows and the pages alike.
        static constexpr QString ReportRow::*texts[] = {
            &ReportRow::time, &ReportRow::task, &ReportRow::kind, &ReportRow::fio,      &ReportRow::product,
            &ReportRow::car,  &ReportRow::car_type, &ReportRow::hf, &ReportRow::t,    &ReportRow::p,
            &ReportRow::v,    &ReportRow::m,    &ReportRow::pog_proc, &ReportRow::pog_m};
        ReportRow before;
        QVector<ReportRow> batch;
        while (q.next()) {
            ReportRow r;
            r.date = q.value(0).toDate();
            r.time = q.value(1).toString().trimmed();
            r.task = number(2);
            r.kind = q.value(3).toString();
            r.fio = q.value(4).toString();
            r.product = q.value(5).toString();
            r.car = q.value(6).toString();
            r.car_type = q.value(7).toString();
            r.hf = number(8);
            r.t = number(9);
            r.p = number(10);
            r.v = number(11);
            r.m = number(12);
            r.pog_proc = number(13);
            r.pog_m = number(14);
            r.volume = q.value(11).toDouble();
            r.mass = q.value(12).toDouble();
            for (QString ReportRow::*text : texts)
                if (r.*text == before.*text)
                    r.*text = before.*text;
            before = r;
            if (!batches) {
                report.rows.append(std::move(r));
                continue;
            }
            if (batch.isEmpty())
                batch.reserve(batch_rows);
            batch.append(std::move(r));
            if (batch.size() == batch_rows)
                batches(std::exchange(batch, {}), false);
        }
        // The rows are written while they are fetched: a failed write ends
        // the fetch, and a report cut short by an error is no report.
        Work::checkFetched(q);
        if (!batch.isEmpty())
            batches(std::move(batch), false);
        return report;
    });
}

} // namespace zire::reports
