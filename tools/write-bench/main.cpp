// zire-write-bench: writes a task of 99 tank cars into the console simulator
// through the write window, at the default timers (200/800 ms) and at
// 200/200, and sets the time against the line's own pace: no exchange can
// take less than the main interval plus the poll delay. Every tick of the
// window's timers is timed with its steps, by default beside two processes
// that keep the processors busy.
#include "../bench/machine_load.h"
#include "../bench/tick_log.h"
#include "database.h"
#include "exchange.h"
#include "messages.h"
#include "startup_files.h"
#include "state.h"
#include "write_task_window.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace zire;

namespace {

// Prints the text to stderr behind the tool's name and returns 1, so callers can write return
// fail(...) and exit with status 1.
int fail(const char *text)
{
    std::fprintf(stderr, "zire-write-bench: %s\n", text);
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    // Uses the offscreen platform unless the caller picked one, so the window can be shown without
    // a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral("Times writing a task into the console simulator."));
    cli.addHelpOption();
    const QCommandLineOption cars_opt(QStringLiteral("cars"), QStringLiteral("Tank cars of the task (default 99)."),
                                      QStringLiteral("n"), QStringLiteral("99"));
    const QCommandLineOption timers_opt(QStringLiteral("timers"),
        QStringLiteral("Main interval/poll delay pairs in ms (default 200/800,200/200)."),
        QStringLiteral("list"), QStringLiteral("200/800,200/200"));
    const QCommandLineOption trace_opt(QStringLiteral("trace"),
        QStringLiteral("Keep the exchange trace (protPO.txt) of the runs in this file."), QStringLiteral("file"));
    const QCommandLineOption busy_opt(QStringLiteral("busy"),
        QStringLiteral("Processes kept busy beside the bench (default 2)."), QStringLiteral("n"), QStringLiteral("2"));
    cli.addOptions({cars_opt, timers_opt, trace_opt, busy_opt});
    cli.process(app);
    // toInt gives 0 for text that is not a number, which clamps to 1; "150" clamps to 99.
    const int cars = std::clamp(cli.value(cars_opt).toInt(), 1, 99);
    const int busy = std::clamp(cli.value(busy_opt).toInt(), 0, 16);

    // The XDG variables point into this temporary directory, so zire-setup and the database below
    // use a fresh home.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + "/data"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + "/config"));
    const QString bin = QCoreApplication::applicationDirPath();
    QProcess setup;
    setup.start(bin + "/zire-setup", {});
    // zire-setup gets up to 300000 ms (five minutes); a timeout or a nonzero exit code ends the
    // bench.
    if (!setup.waitForFinished(300000) || setup.exitCode() != 0)
        return fail("zire-setup failed");

    Database &db = Database::current();
    try {
        db.open(home.path() + "/data/Zire/Zire.gdb", {});
        // Every TTN_TC row inserted later refers to this product through KODNP = 1.
        db.exec("insert into NP(KODNP,NAMENP,CODENP,DEL) values(1,'Бензин АИ-92','0092',0)");
    } catch (const DbError &e) {
        std::fprintf(stderr, "database: %s\n", qPrintable(e.text()));
        return 1;
    }
    load_resume_files();
    // protPO.txt is kept only when --trace is given; it is copied out after all runs.
    settings.trace_flag = cli.isSet(trace_opt) ? 1 : 0;

    QProcess sim;
    sim.start(bin + "/zire-console-sim", {"--port", "COM1"});
    // The simulator must print a line starting with "ready COM1 " within 10 s before the port is
    // opened.
    if (!sim.waitForReadyRead(10000) || !sim.readLine().startsWith("ready COM1 "))
        return fail("the console simulator did not start");
    if (!open_port("COM1"))
        return fail("cannot open COM1");
    state.link.console = Console{.key = 1, .address = 1, .power = 0, .port = "COM1"};
    state.link.dipstick = Dipstick{.key = 1, .number = 1, .channel = 1, .power = 0, .version = 0};

    ui::Capture capture; // the closing message is recorded, not shown
    transfer::WriteTaskWindow window;
    bench::TickLog ticks;
    // Both window timers are logged, so each tick is timed with its steps.
    ticks.watch(window.questionTimer);
    ticks.watch(window.recordTimer);
    int exchanges = 0;
    // The counter catches finished from both runners; it is reset before each run.
    for (ExchangeRunner *r : {window.questionRunner, window.recordRunner})
        QObject::connect(r, &ExchangeRunner::finished, [&exchanges] { ++exchanges; });

    const bench::BusyLoops loops(busy);
    std::printf("Writing a task of %d tank cars into the console simulator (%d exchanges when none fails), "
                "%d busy processes beside.\n",
                cars, cars + 2, loops.count());
    int task = 0;
    bool all_met = true;
    // Each pair such as "200/800" gives main interval 200 and poll delay 800; a pair without '/'
    // leaves the poll delay at 0 and is refused.
    for (const QString &pair : cli.value(timers_opt).split(',', Qt::SkipEmptyParts)) {
        settings.main_interval = pair.section('/', 0, 0).toInt();
        settings.poll_delay = pair.section('/', 1, 1).toInt();
        if (settings.main_interval <= 0 || settings.poll_delay <= 0)
            return fail("--timers takes pairs such as 200/800");
        try {
            // The task written before is finished: the console's task is asked about no more.
            db.exec("update TTN set PRIZN=3");
            // Each pair writes its own task, numbered 1, 2, ... and used as NUMTTN.
            ++task;
            db.exec("insert into TTN(KODP,KODMS,DATE1,TIME1,NUMTTN,KOL_TC,TIP_BD,FIO,PRIZN,KODSEND) "
                    "values(0,0,current_date,'10:00:00',:N,:K,1,'',0,-1)",
                    {{"N", task}, {"K", cars}});
            // Inserts one tank car per i from 1 to cars; NUM_TC is i padded to eight digits (i = 7
            // gives '00000007') and NUMZ is i.
            db.exec(QStringLiteral("execute block as declare i integer = 1; begin while (i <= %1) do begin "
                                   "insert into TTN_TC(NUMTTN,KODNP,NUM_TC,TIP_TC,PRIZN_TC,KODSEND,NUMZ) "
                                   "values(%2,1,lpad(:i,8,'0'),'25',0,-1,:i); i = i + 1; end end")
                        .arg(cars).arg(task));
        } catch (const DbError &e) {
            std::fprintf(stderr, "database: %s\n", qPrintable(e.text()));
            return 1;
        }
        // Clearing these makes the message check, the exchange count and the tick log cover only
        // this run.
        capture.messages.clear();
        exchanges = 0;
        ticks.clear();
        window.show();
        window.standOnTask(task);
        QEventLoop loop;
        QObject::connect(&window, &transfer::WriteTaskWindow::writeStopped, &loop, &QEventLoop::quit);
        QElapsedTimer elapsed;
        elapsed.start();
        // The time runs from the button click until writeStopped quits the loop.
        window.loadButton->click();
        loop.exec();
        const double ms = elapsed.nsecsElapsed() / 1e6;
        window.close();

        const QString done = QStringLiteral("Загрузка задания № %1 закончена").arg(task);
        // The run counts only if exactly one message was recorded and it is the completion text
        // for this task.
        if (capture.messages != QStringList{done}) {
            std::fprintf(stderr, "the write did not end well: %s\n", qPrintable(capture.messages.join(" | ")));
            return 1;
        }
        const double pace = settings.main_interval + settings.poll_delay;
        // For 200/800 the pace is 1000 ms; 101 exchanges in 102000 ms give 102000 / 101000 =
        // 1.010, which meets the goal.
        const double ratio = ms / (exchanges * pace);
        // Once one pair misses the goal, all_met stays false and the exit status becomes 3.
        all_met = all_met && ratio <= 1.02;
        std::printf("timers %d/%d ms: %d exchanges in %.1f s, %.1f ms each; elapsed / (exchanges x %.0f ms) = %.3f "
                    "(goal <= 1.02)\n",
                    settings.main_interval, settings.poll_delay, exchanges, ms / 1000, ms / exchanges, pace, ratio);
        ticks.print("    ");
        std::printf("    load average %s\n", qPrintable(bench::load_average()));
        std::fflush(stdout);
    }
    if (cli.isSet(trace_opt)) {
        // QFile::copy does not overwrite an existing file, so any old file is removed first.
        QFile::remove(cli.value(trace_opt));
        QFile::copy(home.path() + "/data/Zire/protPO.txt", cli.value(trace_opt));
    }
    close_port();
    // The port is closed first, then the simulator is told to quit and given 3 s to exit.
    sim.write("quit\n");
    sim.waitForFinished(3000);
    return all_met ? 0 : 3;
}
