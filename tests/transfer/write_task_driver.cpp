// zire-write-task-driver: writes one task into the console on COM1 from a
// process of its own, so a test can kill it in the middle of the write.
//
//   zire-write-task-driver TASK MAIN_MS POLL_MS
//
// The data folder (database, FWrTTN.dat, ports/COM1) comes from XDG_DATA_HOME
// as in the program. Prints "writing" once the write is under way and ends
// when it stops, printing what the operator would have been told.
#include "database.h"
#include "exchange.h"
#include "messages.h"
#include "paths.h"
#include "startup_files.h"
#include "state.h"
#include "write_task_window.h"

#include <QApplication>
#include <QPushButton>

#include <cstdio>

using namespace zire;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 4) {
        std::fputs("usage: zire-write-task-driver TASK MAIN_MS POLL_MS\n", stderr);
        return 2;
    }
    const int task = std::atoi(argv[1]);
    try {
        Database::current().open(data_file(QStringLiteral("Zire.gdb")), DbCredentials{});
    } catch (const DbError &e) {
        std::fprintf(stderr, "database: %s\n", qPrintable(e.text()));
        return 2;
    }
    load_resume_files();
    settings.main_interval = std::atoi(argv[2]);
    settings.poll_delay = std::atoi(argv[3]);
    state.link.console = Console{.key = 1, .address = 1, .power = 0, .port = QStringLiteral("COM1")};
    state.link.dipstick = Dipstick{.key = 1, .number = 321, .channel = 2, .power = 3, .version = 0};
    if (!open_port(QStringLiteral("COM1"))) {
        std::fputs("cannot open COM1\n", stderr);
        return 2;
    }

    ui::Capture capture; // no box may wait for an operator here
    transfer::WriteTaskWindow window;
    QObject::connect(&window, &transfer::WriteTaskWindow::writeStopped, &app, [&] {
        for (const QString &m : capture.messages)
            std::printf("message %s\n", qPrintable(m));
        std::fflush(stdout);
        app.quit();
    });
    window.show();
    window.standOnTask(task);
    window.loadButton->click();
    std::puts(window.writing() ? "writing" : "not writing");
    std::fflush(stdout);
    return app.exec();
}
