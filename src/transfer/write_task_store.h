// Statements of writing a task into the console and the fields a tank car
// carries on the wire. Every value goes in as a bound parameter; every call
// runs in one transaction of its own and throws zire::DbError with the
// driver's text.
#pragma once
#include "database.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace zire::transfer {

// Tasks that may be written (again): formed (0), partly written (-1), written
// (1); NUMTTN, KOL_TC and TIP_BD.
Rows tasks_to_write();
// The task's row, whatever its state.
std::optional<QSqlRecord> task_to_write(int task);
// The tank cars of a task in the order of the write (NUMZ): NUM_TC, TIP_TC,
// and NAMENP and CODENP of their products.
Rows tank_cars_to_write(int task);

// The operator lets an unfinished task be overwritten: its tank cars in the
// console (1, -1) and the task itself go to 3.
void remove_unfinished_task(int task);
// The console confirmed the tank car's record: the car and its task go to -1.
void mark_tank_car_written(int task, const QString &tank_car);
// The whole task is in the console: 1 for the task, stamped with the console,
// the dipstick and the moment, and 1 for every tank car.
void mark_task_written(int task, int console_key, int dipstick_key, const QDateTime &at);
// A continuation is refused: what the broken-off write left at -1 goes back to 0.
void undo_partial_write(int task);

// The three texts of a 0x47 record, from a row of tank_cars_to_write().
// The number and type go out as stored, blanks and all: the console hands
// them back in its records, and the reading finds the car by them.
struct TankCarOnWire {
    QString number;   // NUM_TC as stored (the request cuts it to 8 and pads it with 0x00)
    QString type;     // TIP_TC as stored, padded with blanks to 4
    QString product;  // CODENP, 4 characters
};
TankCarOnWire tank_car_on_wire(const QSqlRecord &row);
// CODENP as the console knows it: a legacy all-digit code shorter than four
// ("7") padded on the left with "0", any other short code with blanks.
QString product_code_on_wire(const QString &stored);

} // namespace zire::transfer
