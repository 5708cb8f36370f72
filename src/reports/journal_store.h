// The journal of changes as the window "Журнал изменений" reads it: a period,
// a kind, a tank car or a task; the texts of its columns.
#pragma once
#include "database.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QVector>

namespace zire::reports {

struct JournalFilter {
    QDate from = {}, to = {}; // days of the event's server time, both included
    QString kind = {};        // a kind code; empty for every kind
    QString num_tc = {};      // a tank car's number; empty for any
    QString numttn = {};      // a task's number (digits); empty for any
};

// Characters of JOURNAL.NUM_TC.
inline constexpr int num_tc_width = 9;

// The window reads at most this many events at a time, so a long period
// cannot hold it; the operator narrows the period for the rest.
inline constexpr int journal_window_limit = 2000;

struct JournalExtract {
    Rows rows;         // ID, EVENT_TIME, PC, OS_USER, OPERATOR, KIND, OBJ, NUMTTN, NUM_TC, OBJ_KEY, BEFORE_TEXT, AFTER_TEXT
    bool more = false; // the period holds events past the limit
};

// The events of the filter in chain order, on the window's connection.
// Every value is bound. Throws DbError.
JournalExtract read_journal_events(const JournalFilter &filter, QSqlDatabase c = Database::current().connection(),
                                   int limit = journal_window_limit);

// A column of the list and of the printed journal: its title, its text for
// a row (line feeds between the "NAME=value" lines of before and after) and
// its printed width in millimetres.
struct JournalColumn {
    QString title;
    QString (*text)(const QSqlRecord &row);
    double print_width;
};
const QVector<JournalColumn> &journal_columns();

// Russian caption of an object code ("CAR" -> "Цистерна"); the code when unknown.
QString journal_object_caption(const QString &code);

} // namespace zire::reports
