// Statements of forming and editing tasks: the working table TTN_TIME, the
// task-number counter NUMTTN and the saving into TTN and TTN_TC. Every value a
// person typed is bound as a parameter; every call throws zire::DbError with
// the driver's text.
#pragma once
#include "database.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace zire::tasks {

// The largest task number; the counter wraps to 1 after it.
inline constexpr int last_task_number = 99999999;
// The most tank cars a task holds (the console counts them in one byte).
inline constexpr int max_tank_cars = 99;

// The number that follows n: 1 after 99999999, n + 1 otherwise.
int following_task_number(int n);

// Tank-car numbers are stored padded to eight characters: "123" becomes "00000123".
QString pad_tank_car_number(const QString &number);
// Railway wagon numbering of the 1520 mm gauge: digits 1-7 weighted
// 2-1-2-1-2-1-2, the digits of the products added, the eighth digit completes
// the sum to the next ten. False for anything but eight digits.
bool tank_car_check_digit_holds(const QString &number);
// The product code the console carries: four digits ("7" is read as "0007").
bool product_code_usable(const QString &code);

// The connection a saving goes through: the shared one, unless another is named
// (a second PC in the tests).
QSqlDatabase shared_connection();

// The number the next new task would receive, as the counter holds it now
// (1 when the counter has no row).
int peek_task_number();
// Takes the counter's number and advances it in one statement, in its own
// transaction; returns the number taken.
int claim_task_number(QSqlDatabase connection = shared_connection());

// One record of the working table as the entry window stores it.
struct TankCarRecord {
    int task_number = 0;     // NUMTTN
    int product_key = -1;    // KODNP
    QString tank_car;        // NUM_TC, padded
    QString type_name;       // TIP_TC
    int type_number = 0;     // NUMTIP_TC
    QString passport;        // NUM_PK
    QString height;          // H_NAK, text with one decimal or empty
    QString temperature;     // T_NAK
    QString density;         // P_NAK
    QString mass;            // M_NAK
    QString seal;            // PLOMBA
    int supplier_key = -1;   // KODSEND
    QString waybill;         // N_NAKLAD
};

// Working table TTN_TIME.
// Its rows live only as long as the connection that wrote them (a global
// temporary table). Once the connection was opened again since the table was
// cleared or loaded, every statement on it throws WorkingRowsLost instead of
// working on an empty table, and a save saves nothing.
class WorkingRowsLost : public DbError {
public:
    WorkingRowsLost();
};
void clear_working_table();
std::optional<QSqlRecord> working_record(int record_number);
bool tank_car_in_working_table(const QString &padded_number);
void insert_working_record(int record_number, const TankCarRecord &r, const QDateTime &now);
void update_working_record(int record_number, const TankCarRecord &r);
// Deletes the record and moves the ones after it down by one (count = records before).
void delete_working_record(int record_number, int record_count);
Rows working_records();              // ordered by NUM_Z
// The records with their supplier and product, as the view window lists them.
Rows working_records_to_view();
int working_record_count();

// Lists the entry window picks from.
Rows tank_car_types();               // named types, by name

// Tasks.
std::optional<QSqlRecord> editable_task(int task_number); // PRIZN=0
Rows tasks_to_edit();                                     // PRIZN=0, by number

// Saving the working table as a new standard task: the number is claimed in
// the same transaction as the rows are written, so a failure leaves neither a
// task nor a used number. Returns the task's number.
int save_new_standard_task(const QString &operator_name, const QDateTime &now,
                           QSqlDatabase connection = shared_connection());
// Saving an edited task under its own number (its old rows replaced), in one
// transaction that first checks the task is still in state 0. False when it
// is not (another PC began writing it into a console, or deleted it): then
// nothing changed.
bool save_edited_standard_task(int task_number, const QString &operator_name, const QDateTime &now,
                               QSqlDatabase connection = shared_connection());
// An operator task: a TTN row of kind 2 without tank cars. Returns its number.
int save_operator_task(const QString &operator_name, const QDateTime &now,
                       QSqlDatabase connection = shared_connection());
// A simplified task of `count` placeholder tank cars 00000001 … Returns its number.
int save_simplified_task(int count, const QDateTime &now, QSqlDatabase connection = shared_connection());

// Editing: the task's tank cars into the working table, numbered from 1.
void load_task_for_editing(int task_number);
// The task and its tank cars marked deleted (4), in one transaction and only
// while the task is in state 0; false (nothing changed) when it is not.
bool mark_task_deleted(int task_number, QSqlDatabase connection = shared_connection());
// What the operator is told when another PC got to the task first.
QString task_taken_message(int task_number);

} // namespace zire::tasks
