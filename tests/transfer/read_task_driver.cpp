// A reading in a process of its own, for the test that kills it: opens the
// database and COM1 of the data folder it inherits, presses "Читать" (or
// "Продолжить чтение" with the argument "continue") and runs until killed.
// With "prepare CAR:TYPE:COLUMN ..." it puts task 7 of those cars into the
// database and ends: an engine that has had the file keeps it from the
// engines of other processes for as long as it lives.
#include "database.h"
#include "exchange.h"
#include "messages.h"
#include "paths.h"
#include "read_task_window.h"
#include "startup_files.h"
#include "state.h"

#include <QApplication>
#include <QThread>

#include <cstdio>

using namespace zire;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const bool continuing = argc > 1 && QByteArray(argv[1]) == "continue";
    // The engine of the process that had the file before may take a moment to let it go.
    for (int attempt = 1;; ++attempt) {
        try {
            Database::current().open(data_file(QStringLiteral("Zire.gdb")), DbCredentials{});
            break;
        } catch (const DbError &e) {
            if (attempt == 50) {
                std::fprintf(stderr, "%s\n", qPrintable(e.text()));
                return 2;
            }
            QThread::msleep(200);
        }
    }
    if (argc > 1 && QByteArray(argv[1]) == "prepare") {
        try {
            Database &db = Database::current();
            db.exec(QStringLiteral("insert into NP(KODNP,NAMENP,CODENP,DEL) values(1,'Бензин АИ-92','0092',0)"));
            db.exec(QStringLiteral("insert into NP(KODNP,NAMENP,CODENP,DEL) values(2,'Дизельное топливо','0050',0)"));
            db.exec(QStringLiteral("insert into TTN(NUMTTN,KOL_TC,TIP_BD,PRIZN,KODP,KODMS) values(7,:K,1,1,1,1)"),
                    {{QStringLiteral("K"), argc - 2}});
            for (int i = 2; i < argc; ++i) {
                const QStringList car = QString::fromUtf8(argv[i]).split(QLatin1Char(':'));
                db.exec(QStringLiteral("insert into TTN_TC(NUMTTN,KODNP,NUM_TC,TIP_TC,PRIZN_TC,NUMTIP_TC) "
                                       "values(7,1,:N,:T,1,:C)"),
                        {{QStringLiteral("N"), car.value(0)}, {QStringLiteral("T"), car.value(1)},
                         {QStringLiteral("C"), car.value(2).toInt()}});
            }
        } catch (const DbError &e) {
            std::fprintf(stderr, "%s\n", qPrintable(e.text()));
            return 2;
        }
        return 0;
    }
    if (!open_port(QStringLiteral("COM1"))) {
        std::fprintf(stderr, "cannot open COM1\n");
        return 2;
    }
    load_resume_files();
    settings.main_interval = 60;
    settings.poll_delay = 60;
    settings.export_switch = 0;
    state.link.console = Console{1, 1, 0, QStringLiteral("COM1")};
    state.link.dipstick = Dipstick{1, 5, 2, 3, 0};

    ui::Capture capture; // no box may wait for a click here
    transfer::ReadTaskWindow window;
    window.prepareToShow();
    if (continuing)
        window.continueReading();
    else
        window.startReading();
    std::puts("reading");
    std::fflush(stdout);
    return app.exec();
}
