// Process-wide values: the settings read at start-up and the link values
// naming the console and dipstick the link works with.
#pragma once
#include <QString>
#include <QtGlobal>

namespace zire {

struct Settings {
    QString working_folder;       // current folder at start-up, trailing '/'
    qint32 main_interval = 200;   // ms, tick of every exchange timer
    qint32 poll_delay = 800;      // ms, between a data frame and its poll
    qint32 checksum_flag = 0;     // 0 = frames carry a checksum
    qint32 trace_flag = 0;        // nonzero = write protPO.txt
    qint32 date_error_flag = 0;   // INI "ErrDate"
    QString current_password;
    QString builtin_password = QStringLiteral("PRIMUL");
    // FWrTTN.dat and FReadTTN.dat: resume state of writing and reading a task.
    qint32 write_resume[2] = {0, 0};
    qint32 read_resume[5] = {0, 0, 0, 0, 0};
    // TFD.dat: export settings.
    qint32 export_switch = 1;
    qint32 export_in_work_folder = 1;
    QByteArray export_path;       // 250-byte field as stored (Windows-1251)
    qint32 next_task_number = 0;
};

extern Settings settings;

// Console and dipstick the link works with.
extern int link_console_key;
extern int link_console_address;
extern int link_console_power;
extern QString link_port_name;
extern int link_dipstick_key;
extern int link_dipstick_number;
extern int link_console_version;
// Console and dipstick chosen in the settings windows.
extern int chosen_console_key;
extern int chosen_console_address;
extern int chosen_console_power;
extern int chosen_dipstick_key;
extern int chosen_dipstick_number;
extern int chosen_console_version;
extern int live_console_count;
extern int live_dipstick_count;
extern int quit_requested;

} // namespace zire
