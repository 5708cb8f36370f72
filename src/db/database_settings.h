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

} // namespace zire
