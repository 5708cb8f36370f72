// The process-wide state: the settings read at start-up and the console and
// dipstick the link works with. Nothing else in the program is a mutable
// global; windows and routines read and assign these.
#pragma once
#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <utility>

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

// An operator console: its ADDRPULT row as the link needs it.
struct Console {
    int key = 0;      // KODP
    int address = 0;  // ADDR, carried in every request
    int power = 0;    // POWERPK, the power byte of every frame
    QString port;     // PORT, "COMn"

    bool operator==(const Console &) const = default;
};

// A dipstick of a console: its MSHTOK row as the link needs it.
struct Dipstick {
    int key = 0;      // KODMS
    int number = 0;   // N_MS
    int channel = 0;  // N_KANAL
    int power = 0;    // POWER
    int version = 0;  // VERSPO of the console it reports to: 0 = with a density meter

    bool operator==(const Dipstick &) const = default;
};

struct ConsoleAndDipstick {
    Console console;
    Dipstick dipstick;

    // Takes a chosen console over. The port stays: it is the one the link
    // opens, set from the row when the consoles window closes, while a
    // console chosen before that carries none.
    void take_console(const Console &chosen)
    {
        QString port = std::move(console.port);
        console = chosen;
        console.port = std::move(port);
    }
};

struct AppState {
    // What the link works with: every request carries its address and power.
    ConsoleAndDipstick link;
    // What the consoles and dipsticks windows chose; the main window decides
    // when it becomes the link's.
    ConsoleAndDipstick chosen;
    int live_consoles = 0;   // consoles with DEL=0
    int live_dipsticks = 0;  // dipsticks with DEL=0 of the chosen console
    // The operator asked, from the consoles window, to end the application.
    bool quit_requested = false;
};

extern Settings settings;
extern AppState state;

} // namespace zire
