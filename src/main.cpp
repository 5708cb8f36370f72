// Zire: start the application, show the main window, run the event loop.
#include "TF_main.h"
#include "application.h"

int main(int argc, char **argv)
{
    zire::ZireApplication app(argc, argv);
    zire::TF_main *w = zire::F_main();
    QObject::connect(w, &zire::TF_main::applicationEndRequested, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    // Ending from start-up (the user quit the console settings) still
    // releases the port and the database and saves the INI values.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, w, &zire::TF_main::FormClose);
    w->show();
    return app.exec();
}
