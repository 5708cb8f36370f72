// Times the main window's start-up on a fresh copy of the supplied database:
// log rotation, settings files, database open, upgrade, current console,
// task counter and port opening (the link check itself runs after it).
#include "console_maintenance.h"
#include "main_window.h"
#include "database.h"
#include "messages.h"
#include "settings_files.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + "/data"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + "/config"));
    const QString setup = QCoreApplication::applicationDirPath() + "/zire-setup";
    if (QProcess::execute(setup, {}) != 0) {
        std::fprintf(stderr, "zire-setup failed\n");
        return 1;
    }
    const QString data = home.path() + "/data/Zire/";
    zire::write_settings_ints("VP.dat", {0});
    zire::write_settings_bytes("TFD.dat", zire::pack_int32({0, 1}) + QByteArray(250, '\0'));
    zire::Database::current().open(data + "Zire.gdb", {});
    zire::Database::current().exec("insert into ADDRPULT(KODP,PORT,ADDR,POWERPK,TEK_P,DEL) values(1,'COM1',1,0,1,0)");
    zire::Database::current().exec("insert into MSHTOK(KODMS,KODP,N_MS,N_KANAL,POWER,VERSPO,TEK,DEL) values(1,1,1,1,0,0,1,0)");
    zire::Database::current().close();

    QVector<double> ms;
    for (int i = 0; i < runs; ++i) {
        zire::ui::Capture capture; // no port on COM1: its message is recorded, not shown
        QElapsedTimer t;
        t.start();
        zire::MainWindow w;
        w.show();
        w.start();
        QCoreApplication::processEvents();
        ms.append(t.nsecsElapsed() / 1e6);
        w.finish();
    }
    std::sort(ms.begin(), ms.end());
    std::printf("start-up to main window, %d runs: min %.1f ms, median %.1f ms, max %.1f ms\n",
                runs, ms.first(), ms[ms.size() / 2], ms.last());
    return 0;
}
