// The start-up sequence of the main window, one named function a step.
#pragma once
#include "database.h"

#include <QLockFile>
#include <memory>

namespace zire {

class MainWindow;

// Runs the whole sequence. The first failing database step ends it: the
// message is shown and logged, and the port stays closed.
void run_startup(MainWindow &window);

// Shown when the schema needs an upgrade that `user` may not make; names the
// administrator's command for `database`. The program then ends.
QString schema_out_of_date_message(const QString &user, const QString &database);

// The steps, in their order.
namespace startup {

// The lock of the one running copy, or none when another copy holds it.
std::unique_ptr<QLockFile> acquireSingleCopy();
// "." as decimal and date separator is the process's own; the caption; the
// working folder; empty panel labels.
void prepareWindow(MainWindow &window);
// The database start-up opens: `server` is the INI key "Database", a Firebird
// connection string ("depot-server:/srv/zire/Zire.gdb" or an alias); empty
// means the local file.
struct DatabaseSettings {
    QString server;
    DbCredentials credentials;
};
// Skin, date-error flag, built-in password; returns the database to open.
DatabaseSettings readIniFile(MainWindow &window);
// Rotates the operation log and reads (or creates) the password, timer and
// checksum files.
void startLogAndReadSettings(MainWindow &window);
// The server named in the INI file; without one the file path first and,
// when a server holds the file, through "localhost:". A failure names the
// server. Puts the stop signal handlers back after the engine loaded.
void openDatabase(const DatabaseSettings &database);
// The resume files, the schema upgrade (with a small window over `window`
// while an older database is brought up to date), the trace and export settings.
void prepareDatabaseAndSettings(MainWindow *window = nullptr);
// The current console and its dipstick become the link's; asks for them
// through the settings windows when none is current.
void loadCurrentConsole(MainWindow &window);
void setTaskCounter();
void openPortAndCheckLink(MainWindow &window);

} // namespace startup

} // namespace zire
