// The INI keys Database, DbUser and DbPassword, shared by Zire and its tools.
#include "database_settings.h"

#include "inifile.h"
#include "paths.h"

namespace zire {

DatabaseSettings database_settings(const IniFile &ini)
{
    const DbCredentials defaults;
    return DatabaseSettings{ini.value(ini_section, QStringLiteral("Database")),
                            DbCredentials{ini.value(ini_section, QStringLiteral("DbUser"), defaults.user),
                                          ini.value(ini_section, QStringLiteral("DbPassword"), defaults.password)}};
}

QString local_database_path() { return data_file(QStringLiteral("Zire.gdb")); }

} // namespace zire
