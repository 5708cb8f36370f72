// Zire: start the application, show the main window, run the event loop.
#include "application.h"
#include "main_window.h"
#include "startup.h"

int main(int argc, char **argv)
{
    zire::ZireApplication app(argc, argv);
    // While another copy runs this one ends silently, before it draws anything.
    std::unique_ptr<QLockFile> lock = zire::startup::acquireSingleCopy();
    if (!lock)
        return 0;
    zire::MainWindow *w = zire::main_window();
    w->holdSingleCopyLock(std::move(lock));
    QObject::connect(w, &zire::MainWindow::applicationEndRequested, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    // Ending from start-up (the user quit the console settings) still
    // releases the port and the database and saves the INI values.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, w, &zire::MainWindow::finish);
    w->show();
    return app.exec();
}
