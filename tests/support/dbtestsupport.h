// A real Firebird database per test, made by the project's own set-up tool,
// with the statements, table dumps and rows the tests of every window share.
#pragma once
#include "database.h"
#include "testsupport.h"

#include <QDate>
#include <QVariantMap>
#include <functional>

namespace zire::ui {
class Capture;
class RowList;
} // namespace zire::ui

namespace zire::test {

// Copies a database made once per build of build/zire-setup to
// <data folder>/Zire.gdb of the current TempHome and returns its path.
QString install_database(const TempHome &home);
// Same, and opens it as the shared connection (Database::current()).
QString open_database(const TempHome &home);

// A TempHome with the supplied database opened; closes it at the end.
class DbHome : public TempHome {
public:
    DbHome();
    ~DbHome();
    QString gdb;
};

// A statement on the shared connection, values bound by name (":Name").
void sql(const QString &statement, const QVariantMap &params = {});

// Rows of a query as "a|b|c" texts (char padding trimmed, NULL as "<null>",
// today's date as "today").
QStringList dump(const QString &statement);

// Suppliers 1 "Лукойл" and 2 "Роснефть".
void add_suppliers();

// The first `count` of the products 1 "Бензин АИ-92" 0092, 2 "Дизельное
// топливо" 0050, 3 "Керосин" 12A4 (unusable), 4 "Мазут" with the legacy
// code "7", 5 "Масло" A1.
void add_products(int count);

// A row of TTN (or of its archive TTN_Y) at 10:00:00 with no supplier; by
// default a completed task of today, console and dipstick 1.
struct TaskRow {
    int number = 1;                     // NUMTTN
    QDate date = QDate::currentDate();  // DATE1
    int kind = 1;                       // TIP_BD
    QString fio = QStringLiteral("Иванов И.И.");
    int state = 3;                      // PRIZN
    int cars = 0;                       // KOL_TC
    int console = 1;                    // KODP
    int dipstick = 1;                   // KODMS
};
void add_task_row(const TaskRow &task, const QString &table = QStringLiteral("TTN"));

// The drawn rows of a list as "cell|cell", and the row its cursor stands on
// (empty without one).
QStringList shown(ui::RowList *list);
QString cursor_row(ui::RowList *list);

// Shows a window modally under the capture and runs `body` on it while open.
void run(ui::Capture &capture, QDialog *window, std::function<void(QDialog &)> body);

// The rows of the journal of changes in chain order, each as
// "KIND|OBJ|NUMTTN|NUM_TC|OBJ_KEY|OPERATOR|BEFORE_TEXT|AFTER_TEXT", NULL as "<null>".
QStringList stored_journal_events();

// True when a Firebird server answers on 127.0.0.1:3050; the server tests skip without one.
bool server_listening();

// The server's administrator: SYSDBA with ZIRE_DB_PASSWORD, or the default password.
DbCredentials server_credentials();

} // namespace zire::test
