// Where Zire keeps its data, its INI file and its port links on this machine.
#pragma once
#include <QString>

namespace zire {

// The data folder ($XDG_DATA_HOME/Zire/), always with a trailing '/'.
QString data_folder();
// Full path of a file in the data folder.
QString data_file(const QString &name);
// The folder of the INI file ($XDG_CONFIG_HOME/Zire/), with a trailing '/'.
QString config_folder();
QString ini_path();
// Folder of the port links: <data folder>/ports/.
QString ports_folder();

} // namespace zire
