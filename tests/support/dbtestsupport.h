// A real Firebird database per test, made by the project's own set-up tool.
#pragma once
#include "testsupport.h"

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

// The rows of the journal of changes in chain order, each as
// "KIND|OBJ|NUMTTN|NUM_TC|OBJ_KEY|OPERATOR|BEFORE_TEXT|AFTER_TEXT", NULL as "<null>".
QStringList stored_journal_events();

// True when a Firebird server answers on 127.0.0.1:3050; the server tests skip without one.
bool server_listening();

} // namespace zire::test
