// Reads a task of 99 measured tank cars from the console simulator with the
// reading window, at 200/800 ms and at 200/200 ms, and prints how close the
// reading keeps to the line's own pace: elapsed / (exchanges x (main
// interval + poll delay)), with every tick of the window's timer timed step
// by step, the removal of the task after the last reading included, beside
// two processes that keep the processors busy (--busy N for another count).
#include "../bench/machine_load.h"
#include "../bench/tick_log.h"
#include "database.h"
#include "exchange.h"
#include "exchange_runner.h"
#include "messages.h"
#include "read_task_window.h"
#include "settings_files.h"
#include "state.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <optional>

using namespace zire;

namespace {

// Matches KOL_TC 99 of task 7 and the "ok measured 99" the simulator must answer.
constexpr int cars = 99;

// Lets Qt deliver events, waiting at most 5 ms a round, until done() holds. Returns false once
// more than timeout_ms has passed without it.
bool wait_for(const std::function<bool()> &done, int timeout_ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeout_ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

// A fresh timer and runner per request. The result counts only if finished() arrived within 10 s
// and reports ok(). A timeout prints nothing; a failed result prints its Err and status byte.
bool run_request_once(const std::function<void()> &queue)
{
    QTimer timer;
    ExchangeRunner runner(&timer);
    std::optional<ExchangeResult> result;
    QObject::connect(&runner, &ExchangeRunner::finished, [&](const ExchangeResult &r) { result = r; });
    runner.run(queue);
    const bool done = wait_for([&] { return result.has_value(); }, 10000) && result->ok();
    if (!done && result)
        std::fprintf(stderr, "zire-read-bench: a request failed: Err %d, status %d\n", result->err, result->status_byte);
    return done;
}

// The set-up asks again what got lost: the bench measures the reading, not the write.
bool run_request(const std::function<void()> &queue)
{
    // Up to five tries; a request failing all five stops the bench.
    for (int attempt = 0; attempt < 5; ++attempt)
        if (run_request_once(queue))
            return true;
    return false;
}

// "5" followed by i in seven zero-padded digits: car 7 gives "50000007".
QString car_number(int i) { return QStringLiteral("5%1").arg(i, 7, 10, QLatin1Char('0')); }
// Cycles by i mod 3: 0 → "9049", 1 → "869", 2 → "1500". The NUMTIP_TC values inserted below follow
// the same cycle (1, 2, 3).
QString car_type(int i) { return i % 3 == 0 ? QStringLiteral("9049") : i % 3 == 1 ? QStringLiteral("869") : QStringLiteral("1500"); }

int fail(const char *what)
{
    std::fprintf(stderr, "zire-read-bench: %s\n", what);
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    // Offscreen, so the window runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int busy = 2;
    const QStringList args = QCoreApplication::arguments();
    // --busy N is read from the raw arguments and clamped to 0..16; a missing value keeps 2.
    if (const qsizetype at = args.indexOf(QStringLiteral("--busy")); at >= 1 && at + 1 < args.size())
        busy = std::clamp(args[at + 1].toInt(), 0, 16);
    QTemporaryDir home;
    // Both XDG folders point into the temporary home, so zire-setup creates the database at
    // home/data/Zire/Zire.gdb, which is opened below.
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + "/data"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + "/config"));
    const QString bin = QCoreApplication::applicationDirPath();
    if (QProcess::execute(bin + "/zire-setup", {}) != 0)
        return fail("zire-setup failed");
    Database &db = Database::current();
    db.open(home.path() + "/data/Zire/Zire.gdb", {});
    db.exec("insert into NP(KODNP,NAMENP,CODENP,DEL) values(1,'Бензин АИ-92','0092',0)");
    // Task 7 with marks PRIZN 1; each reading round resets the marks to these values.
    db.exec("insert into TTN(NUMTTN,KOL_TC,TIP_BD,PRIZN,KODP,KODMS) values(7,99,1,1,1,1)");
    for (int i = 1; i <= cars; ++i)
        db.exec("insert into TTN_TC(NUMTTN,KODNP,NUM_TC,TIP_TC,PRIZN_TC,NUMTIP_TC) values(7,1,:N,:T,1,:C)",
                {{"N", car_number(i)}, {"T", car_type(i)}, {"C", i % 3 == 0 ? 1 : i % 3 == 1 ? 2 : 3}});

    QProcess sim;
    sim.start(bin + "/zire-console-sim", {"--port", "COM1"});
    if (!sim.waitForStarted() || !wait_for([&] { return sim.canReadLine(); }, 10000)
        || !sim.readLine().startsWith("ready COM1"))
        return fail("the console simulator did not start");
    if (!open_port("COM1"))
        return fail("COM1 cannot be opened");
    state.link.console = Console{1, 1, 0, "COM1"};
    state.link.dipstick = Dipstick{1, 1, 1, 0, 0};
    settings.export_switch = 0;

    // Short timers for writing the task and its 99 records into the console; the measured pairs
    // are set per round below.
    settings.main_interval = 50;
    settings.poll_delay = 50;
    if (!run_request([] { request_write_task_attributes(1, 7, cars); }))
        return fail("the task attributes were not written");
    for (int i = 1; i <= cars; ++i)
        if (!run_request([i] { request_write_record(quint8(i), car_number(i), car_type(i), "0092"); }))
            return fail("a record was not written");
    // Only after every record is written is the simulator told to measure them.
    sim.write("measure\n");
    // Lines the simulator printed before (its start, the frames) come first.
    QByteArray answer;
    while (wait_for([&] { return sim.canReadLine(); }, 5000)) {
        answer = sim.readLine();
        if (answer.startsWith("ok measured") || answer.startsWith("error"))
            break;
    }
    // The bench goes on only if all 99 cars were measured.
    if (!answer.startsWith("ok measured 99"))
        return fail("the simulator measured nothing");

    const bench::BusyLoops loops(busy);
    std::printf("reading %d records (1 + %d exchanges) from the console simulator, %d busy processes beside\n", cars,
                cars, loops.count());
    const std::pair<int, int> timers[] = {{200, 800}, {200, 200}};
    for (auto [main_interval, poll_delay] : timers) {
        // The last reading takes the task off the console.
        const bool remove = main_interval == timers[std::size(timers) - 1].first
                            && poll_delay == timers[std::size(timers) - 1].second;
        try {
            // Each round starts from the same state: TTN_TIME_P empty and the task's marks back to
            // 1, as the first round found them.
            db.exec("delete from TTN_TIME_P");
            db.exec("update TTN_TC set PRIZN_TC=1 where NUMTTN=7");
            db.exec("update TTN set PRIZN=1 where NUMTTN=7");
        } catch (const DbError &e) {
            std::fprintf(stderr, "database: %s\n", qPrintable(e.text()));
            return 1;
        }
        settings.main_interval = main_interval;
        settings.poll_delay = poll_delay;

        ui::Capture capture;
        // The window's question is answered with remove, yes only in the last round.
        capture.answer(remove);
        transfer::ReadTaskWindow window;
        window.setProductAsker([](const QString &) { return QStringLiteral("-1"); });
        bench::TickLog ticks;
        ticks.watch(window.readingTimer);
        ticks.watch(window.removalTimer);
        window.prepareToShow();
        // Snapshot of the queued exchange count, so the round counts only its own exchanges.
        const quint64 queued = queued_exchange_count();
        QElapsedTimer elapsed;
        elapsed.start();
        window.startReading();
        if (!wait_for([&] { return !window.readingTimer->isActive(); }, 600000))
            return fail("the reading did not end");
        // The pace is the reading's; the removal after it is timed on its own.
        const double seconds = elapsed.nsecsElapsed() / 1e9;
        // The removal's request was queued in the reading's last tick.
        const quint64 exchanges = queued_exchange_count() - queued - (window.removalTimer->isActive() ? 1 : 0);
        if (!wait_for([&] { return !window.removalTimer->isActive(); }, 60000))
            return fail("the removal did not end");
        const double removal = elapsed.nsecsElapsed() / 1e9 - seconds;
        const QString result = capture.messages.join(" / ");
        // 1.0 means the reading kept exactly the line's pace. For example, 100 exchanges at
        // 200/800 ms should take 100 s; 110 s elapsed gives 1.100.
        const double ratio = seconds * 1000 / (double(exchanges) * (main_interval + poll_delay));
        std::printf("%d/%d ms: elapsed %.2f s, exchanges %llu, ratio %.3f (%s)", main_interval, poll_delay, seconds,
                    static_cast<unsigned long long>(exchanges), ratio, qPrintable(result));
        if (remove)
            std::printf("; the removal after it %.2f s", removal);
        std::printf("\n");
        ticks.print("    ");
        std::printf("    load average %s\n", qPrintable(bench::load_average()));
    }
    close_port();
    sim.write("quit\n");
    sim.waitForFinished(3000);
    return 0;
}
