// Which task of the database the console holds. The console keeps a task's
// number in 16 bits, so a number is matched by its low 16 bits.
#pragma once
#include <QString>
#include <QtGlobal>

namespace zire::transfer {

struct ConsoleTaskMatch {
    enum Kind { None, One, Ambiguous };
    Kind kind = None;
    qint32 number = 0; // the task's full NUMTTN when kind is One

    bool ambiguous() const { return kind == Ambiguous; }
    bool found() const { return kind == One; }
};

// Low 16 bits of a task number: what the console carries.
inline int console_task_number(qint32 task) { return int(quint32(task) & 0xFFFFu); }

// Looks among the tasks whose PRIZN satisfies `state_condition` (a fixed
// condition of the caller's, e.g. "PRIZN<3") for the one whose number the
// console reports. Throws DbError.
ConsoleTaskMatch match_console_task(int console_number, const QString &state_condition);

// Shown when two such tasks share the console's number.
QString ambiguous_task_message();

} // namespace zire::transfer
