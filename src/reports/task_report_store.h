// The report on completed tasks: REPTTN filled from the selecting query and
// read back, in one transaction. Every call throws DbError.
#pragma once
#include "report_work.h"

#include <QVector>
#include <functional>

namespace zire::reports {

// One REPTTN row as the report prints it.
struct ReportRow {
    QDate date;       // DATE1: the measurement's date
    QString time;     // TIME1
    QString task;     // NUMTTN
    QString kind;     // TIP_BD: "Стандартная", "Операторская" or empty
    QString fio;
    QString product;  // NAMENP, at most 30 characters
    QString car;      // NUM_TC
    QString car_type; // TIP_TC
    QString hf, t, p, v, m, pog_proc, pog_m; // as stored, in their general form
    double volume = 0, mass = 0;             // V and M for the totals (NULL counts 0)
};

struct TaskReport {
    QDate from, to;
    QVector<ReportRow> rows; // by task number, then tank-car number
};

// "Период выборки с dd.mm.yy по dd.mm.yy".
QString period_line(const QDate &from, const QDate &to);

// Fills REPTTN (made by set-up and the upgrade; emptied here) with every tank car
// of the completed tasks dated in the period, and reads the rows back in the
// same transaction, so a second PC printing at the same moment cannot change
// or empty what this report shows.
//
// With `batches`, the rows are handed over while they are read, a batch at a
// time, so that they can be laid out meanwhile, and the returned report holds
// none. A call with `again` set (and no rows) voids every row handed over
// before: the transaction runs again after a conflict.
using RowBatches = std::function<void(QVector<ReportRow> &&rows, bool again)>;
TaskReport prepare_task_report(Source source, const QDate &from, const QDate &to,
                               QSqlDatabase connection = Database::current().connection(),
                               const RowBatches &batches = {});

} // namespace zire::reports
