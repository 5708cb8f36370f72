// Which database Zire opens and with which login, as the INI file says.
#pragma once
#include "database.h"

namespace zire {

class IniFile;

// `server` is the INI key "Database", a Firebird connection string
// ("depot-server:/srv/zire/Zire.gdb" or an alias); empty means the local
// file <data folder>/Zire.gdb. The login is DbUser and DbPassword.
struct DatabaseSettings {
    QString server;
    DbCredentials credentials;
};

DatabaseSettings database_settings(const IniFile &ini);
// The local database file: <data folder>/Zire.gdb.
QString local_database_path();

// The database and login of Zire's tools (zire-backup, zire-audit): `given`
// (their --database) when not empty, else Database of zire.ini, else the
// local file; always the INI's login.
struct ToolDatabase {
    QString name;
    DbCredentials credentials;
};
ToolDatabase tool_database(const QString &given);

// A lock held by another engine: the file is open in another program.
bool is_lock_error(const QString &text);

// A database opened by a tool as Zire opens it: a local file with the
// embedded engine first and, when another program holds it, through the
// server on this PC. Returns the name that opened; throws ToolOpenError.
class ToolOpenError : public DbError {
public:
    using DbError::DbError;
};
QString open_tool_database(Database &db, const QString &name, const DbCredentials &credentials);

} // namespace zire
