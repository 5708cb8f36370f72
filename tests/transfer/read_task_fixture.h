// A yard for the reading tests: the supplied database with a task in state
// 1, the console simulator holding that task, the link open, and the
// reading window under the message capture.
#pragma once
#include "../measure/tank_shells.h"
#include "../tasks/tasks_fixture.h"

#include "exchange.h"
#include "exchange_runner.h"
#include "read_task_window.h"
#include "settings_files.h"
#include "simsupport.h"
#include "state.h"
#include "text1251.h"

#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <map>
#include <memory>
#include <optional>

// Its own inline namespace: the write tests have a Car of their own.
namespace zire::test {
inline namespace reading {

struct Car {
    QString number;
    QString type;   // TIPTC.NAME of the supplied database
    QString code;   // product code as written into the console
};

// The supplied types: 9049 -> 1, 869 -> 2, 1500 -> 3.
inline int type_column(const QString &type)
{
    return type == "9049" ? 1 : type == "869" ? 2 : type == "1500" ? 3 : 0;
}

// One queued request run to its end on a timer of its own.
inline ExchangeResult run_request(const std::function<void()> &queue)
{
    QTimer timer;
    ExchangeRunner runner(&timer);
    std::optional<ExchangeResult> result;
    QObject::connect(&runner, &ExchangeRunner::finished, [&](const ExchangeResult &r) { result = r; });
    runner.run(queue);
    wait_until([&] { return result.has_value(); }, 10000);
    ExchangeResult none;
    none.err = -9;
    return result.value_or(none);
}

// A task put into the console as the write does it: 0x44, then 0x47 per car.
inline bool write_to_console(int kind, int number, const QList<Car> &cars)
{
    if (!run_request([&] { request_write_task_attributes(quint8(kind), quint16(number), quint8(cars.size())); }).ok())
        return false;
    for (int i = 0; i < cars.size(); ++i) {
        const Car &c = cars[i];
        if (!run_request([&] { request_write_record(quint8(i + 1), c.number, c.type, c.code); }).ok())
            return false;
    }
    return true;
}

// A task in the database as the write leaves it: state 1, stamped with console 1 and dipstick 1.
inline void add_task(qint32 number, int kind, const QList<Car> &cars, int prizn = 1, int kodp = 1, int kodms = 1)
{
    Database::current().exec(
        "insert into TTN(NUMTTN,KOL_TC,TIP_BD,PRIZN,KODP,KODMS,DATE1,TIME1) values(:N,:K,:B,:P,:KP,:KM,:D,'10:00:00')",
        {{"N", number}, {"K", int(cars.size())}, {"B", kind}, {"P", prizn}, {"KP", kodp}, {"KM", kodms},
         {"D", QDate::currentDate()}});
    for (const Car &c : cars)
        Database::current().exec("insert into TTN_TC(NUMTTN,KODNP,NUM_TC,TIP_TC,PRIZN_TC,NUMTIP_TC,H_NAK,T_NAK,P_NAK,"
                                 "M_NAK,PLOMBA) values(:N,1,:C,:T,1,:TN,0,0,0,0,'')",
                                 {{"N", number}, {"C", c.number}, {"T", c.type}, {"TN", type_column(c.type)}});
}

// What the simulator says a record was measured with, in tenths.
struct Figures {
    int hf = 0, t = 0, p = 0;
};

inline std::map<int, Figures> measured_figures(ConsoleSim &sim)
{
    std::map<int, Figures> out;
    static const QRegularExpression re(R"((\d+):[^ ;]* hf=(-?\d+) t=(-?\d+) p=(-?\d+))");
    auto it = re.globalMatch(sim.state());
    while (it.hasNext()) {
        const auto m = it.next();
        out[m.captured(1).toInt()] = {m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt()};
    }
    return out;
}

// The five values of FReadTTN.dat.
inline QVector<qint32> resume_file()
{
    return read_settings_ints("FReadTTN.dat", 5).value_or(QVector<qint32>{-1});
}

class ReadingYard {
public:
    // `version` is the link console's VERSPO: 0 with a density meter.
    explicit ReadingYard(const QStringList &sim_args = {}, int version = 0)
        : saved_settings_(settings), saved_state_(state)
    {
        settings = Settings{};
        state = AppState{};
        exchange_status() = ExchangeStatus{};
        last_replies() = ConsoleReplies{};
        settings.main_interval = 60;
        settings.poll_delay = 60;
        settings.export_switch = 0;
        open_database(home);
        seed_reference_data();
        sim = std::make_unique<ConsoleSim>(sim_args);
        if (!sim->ready() || !open_port("COM1"))
            ADD_FAILURE() << "simulator: " << sim->error();
        state.link.console = Console{1, 1, 0, "COM1"};
        state.link.dipstick = Dipstick{1, 5, 2, 3, version};
        write_settings_ints("FReadTTN.dat", {0, 0, 0, 0, 0});
        window = std::make_unique<transfer::ReadTaskWindow>();
        window->prepareToShow();
    }
    ~ReadingYard()
    {
        window.reset();
        close_port();
        Database::current().close();
        settings = saved_settings_;
        state = saved_state_;
    }

    // The reading (and a removal it started) run until both timers are idle.
    bool runs_out(int timeout_ms = 30000)
    {
        return wait_until([this] { return !window->readingTimer->isActive() && !window->removalTimer->isActive(); },
                          timeout_ms);
    }
    bool read(int timeout_ms = 30000)
    {
        window->readButton->click();
        return runs_out(timeout_ms);
    }
    bool continue_reading(int timeout_ms = 30000)
    {
        window->continueButton->click();
        return runs_out(timeout_ms);
    }
    // Entries of the operation log without their date and time.
    QStringList log()
    {
        QStringList out;
        const QString text = from_cp1251(read_file(home.data("Prot.txt")));
        for (const QString &line : text.split('\n', Qt::SkipEmptyParts))
            out << line.mid(20) + '\n';
        return out;
    }

    TempHome home;
    std::unique_ptr<ConsoleSim> sim;
    ui::Capture capture;
    std::unique_ptr<transfer::ReadTaskWindow> window;

private:
    Settings saved_settings_;
    AppState saved_state_;
};

} // namespace reading
} // namespace zire::test
