// The serial ports a console can be wired to: COMn links in the ports folder.
#pragma once
#include <QString>
#include <QStringList>

namespace zire {

// Names in `ports_folder` that begin with "COM", in port-number order
// (COM2 before COM10). When the folder does not exist it is created once and
// filled with links COM1, COM2, ... to the serial devices found in `dev_folder`
// (ttyS*, then ttyUSB*, then ttyACM*); an existing folder is never refilled,
// so links made by hand or by the console simulator stay as they are.
QStringList serial_port_names(const QString &ports_folder,
                              const QString &dev_folder = QStringLiteral("/dev"));

} // namespace zire
