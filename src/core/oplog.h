// The operation log: Prot.txt for this run, ProtMM.txt for the month.
#pragma once
#include <QDate>
#include <QString>

namespace zire {

// Appends "dd.MM.yyyy hh:mm:ss <message>" to Prot.txt in Windows-1251,
// the message as given (callers end it with ".\n").
void write_log(const QString &message);

// Moves Prot.txt of the last run into the month's file; past the 10th of a
// month the previous month's file is deleted.
void rotate_log(const QDate &today);

} // namespace zire
