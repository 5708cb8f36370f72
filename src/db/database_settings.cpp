// The INI keys Database, DbUser and DbPassword, shared by Zire and its tools.
#include "database_settings.h"

#include "inifile.h"
#include "paths.h"

#include <QRegularExpression>

namespace zire {

// The Database key has no default, so a missing key gives an empty server (the local file), while
// a missing DbUser or DbPassword falls back to the DbCredentials defaults.
DatabaseSettings database_settings(const IniFile &ini)
{
    const DbCredentials defaults;
    return DatabaseSettings{ini.value(ini_section, QStringLiteral("Database")),
                            DbCredentials{ini.value(ini_section, QStringLiteral("DbUser"), defaults.user),
                                          ini.value(ini_section, QStringLiteral("DbPassword"), defaults.password)}};
}

QString local_database_path() { return data_file(QStringLiteral("Zire.gdb")); }

ToolDatabase tool_database(const QString &given)
{
    IniFile ini(ini_path());
    ini.load();
    const DatabaseSettings settings = database_settings(ini);
    // The first non-empty name wins: with given "" and Database "depot-server:/srv/zire/Zire.gdb",
    // the INI's server is used, and with both empty, local_database_path().
    return {!given.isEmpty() ? given : !settings.server.isEmpty() ? settings.server : local_database_path(),
            settings.credentials};
}

bool is_lock_error(const QString &text)
{
    // Case is ignored, but the middle phrase only matches "lock" with its double quotes, as the
    // driver's text writes it.
    return text.contains(QLatin1String("already opened"), Qt::CaseInsensitive)
        || text.contains(QLatin1String("\"lock\""), Qt::CaseInsensitive)
        || text.contains(QLatin1String("lock time-out"), Qt::CaseInsensitive);
}

namespace {

// "host[/port]:path" names a server; a plain path (or "C:\\…") does not.
bool names_a_server(const QString &name)
{
    // Before the colon there must be at least two characters with no colon, slash or backslash, so
    // a drive path like "C:\Zire.gdb" (one letter) never counts as a server, while
    // "depot-server/3050:/srv/Zire.gdb" does.
    static const QRegularExpression remote(QStringLiteral("^([^:/\\\\]{2,}(?:/[0-9A-Za-z]+)?):(.+)$"));
    return remote.match(name).hasMatch();
}

} // namespace

QString open_tool_database(Database &db, const QString &name, const DbCredentials &credentials)
{
    try {
        db.open(name, credentials);
        return name;
    } catch (const DbError &e) {
        // The server is tried only for a local path that failed on another engine's lock; a server
        // name or any other failure is reported at once with the driver's text.
        if (names_a_server(name) || !is_lock_error(e.text()))
            throw ToolOpenError(QStringLiteral("cannot open the database %1:\n%2").arg(name, e.text()));
        // The same file through the Firebird server on this PC, which can reach a file the
        // embedded engine of another program holds.
        const QString remote = QStringLiteral("localhost:") + name;
        try {
            db.open(remote, credentials);
            return remote;
        } catch (const DbError &e2) {
            throw ToolOpenError(QStringLiteral("cannot open the database %1: another program on this PC has it open "
                                               "with Firebird's embedded engine (a Zire working without the server?), "
                                               "and the Firebird server cannot open it either:\n%2\n%3")
                                    .arg(name, e.text(), e2.text()));
        }
    }
}

} // namespace zire
