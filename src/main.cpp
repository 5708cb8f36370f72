// Zire: start the application, show the main window, run the event loop.
#include "application.h"
#include "command_line.h"
#include "main_window.h"
#include "startup.h"
#include "stop_signals.h"

#include <cstdio>

int main(int argc, char **argv)
{
    // Answered before the application exists, so no display is needed.
    if (const std::optional<int> answered = zire::answer_command_line(argc, argv, stdout))
        return *answered;
    zire::ZireApplication app(argc, argv);
    // While another copy runs this one ends silently, before it draws anything.
    std::unique_ptr<QLockFile> lock = zire::startup::acquireSingleCopy();
    if (!lock)
        return 0;
    // A logout, a shutdown or `kill` closes as "Выход" does. exit() ends
    // every event loop of the thread, the modal windows' ones included.
    zire::StopSignals stop_signals;
    QObject::connect(&stop_signals, &zire::StopSignals::stopRequested, &app, [] { QCoreApplication::exit(0); });
    zire::MainWindow *w = zire::main_window();
    w->holdSingleCopyLock(std::move(lock));
    QObject::connect(w, &zire::MainWindow::applicationEndRequested, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    // Ending from start-up (the user quit the console settings) or by a stop
    // signal still releases the port and the database and saves the INI values.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, w, &zire::MainWindow::finish);
    w->show();
    return app.exec();
}
