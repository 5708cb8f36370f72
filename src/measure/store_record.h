// Storing one record read from the console: the product by its code, the
// raw row in TTN_TIME_P, the tank car's measured values, volume, error and
// mass in TTN_TC (or a new row for a car of an operator task).
#pragma once
#include "protocol.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

namespace zire::measure {

// What the reading knows of the record besides the record itself.
struct RecordToStore {
    int record_number = 0;     // k: the record's number in the console, from 1
    qint32 task_number = 0;    // NUMTTN of the task being read
    int task_kind = 1;         // TIP_BD: 1 standard, 2 operator
    int record_count = 0;      // NDB: records of the task in the console
    QDate reading_date;        // when this reading began
    QString reading_time;      // "hh:nn"
};

enum class StoreOutcome { NotProcessed, Processed };

// Asks the operator to name a product whose code the database lacks; returns
// the new KODNP as text, or "-1" when the database failed. The reading shows
// the window "Добавление типа топлива" here.
using AskProduct = std::function<QString(const QString &code)>;

// Stores one record. Processed: a measured record of a standard task, or any
// record of an operator task. Throws DbError (CalibrationError when the car's
// table cannot answer): the record then leaves nothing behind.
StoreOutcome store_record(const RecordToStore &what, const MeasuredRecord &record,
                          const AskProduct &ask_product);
// The same; statements, when given, receives every statement run, in order,
// with its bound values written in as literals (a trace, or a script that
// runs the same work elsewhere).
StoreOutcome store_record(const RecordToStore &what, const MeasuredRecord &record,
                          const AskProduct &ask_product, QStringList *statements);

// An integer count of tenths as text with one decimal: 23456 -> "2345.6",
// 5 -> "0.5", -55 -> "-5.5".
QString tenths_text(qint32 tenths);

// The record's tank-car number and type as texts, as they are stored: up to
// the first 0x00, Windows-1251 (for calibration_problem_message, too).
QString record_car_number(const MeasuredRecord &record);
QString record_car_type(const MeasuredRecord &record);

// The record's product code: four blanks stay; otherwise its digits, padded
// on the left with "0" to four (" 95 " -> "0095").
QString record_product_code(const char (&codenp)[5]);

} // namespace zire::measure
