// Data and config folders after the XDG rules, created on first use.
#include "paths.h"

#include <QDir>

namespace zire {

static QString xdg_folder(const char *var, const char *fallback)
{
    QString base = qEnvironmentVariable(var);
    if (base.isEmpty())
        base = QDir::homePath() + QLatin1Char('/') + QLatin1String(fallback);
    QString dir = base + QStringLiteral("/Zire/");
    QDir().mkpath(dir);
    return dir;
}

QString data_folder() { return xdg_folder("XDG_DATA_HOME", ".local/share"); }
QString data_file(const QString &name) { return data_folder() + name; }
QString config_folder() { return xdg_folder("XDG_CONFIG_HOME", ".config"); }
QString ini_path() { return config_folder() + QStringLiteral("zire.ini"); }
QString ports_folder() { return data_folder() + QStringLiteral("ports/"); }

} // namespace zire
