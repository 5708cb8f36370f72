// Writing a task against the console simulator: a fresh database with a few
// products and tasks, the simulator on COM1 with the port open, the window,
// and readers of what the console received, the log and FWrTTN.dat.
#pragma once
#include "database.h"
#include "dbtestsupport.h"
#include "exchange.h"
#include "messages.h"
#include "paths.h"
#include "protocol.h"
#include "settings_files.h"
#include "simsupport.h"
#include "startup_files.h"
#include "state.h"
#include "text1251.h"
#include "write_task_window.h"

#include <QDate>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

#include <functional>
#include <memory>

namespace zire::test {

struct Car {
    const char *number;  // NUM_TC
    const char *type;    // TIP_TC
    int product;         // KODNP
    int state = 0;       // PRIZN_TC
};

// Products by key: 1 "0092", 2 "0050", 3 "12A4", 4 the legacy "7", 5 "A1",
// and the placeholder -1 with its blank code.
inline void add_products_with_placeholder()
{
    add_products(5);
    if (Database::current().select("select * from NP where KODNP=-1").isEmpty())
        sql("insert into NP(KODNP,NAMENP,CODENP,DEL) values(-1,'  ','    ',1)");
}

// A task with its tank cars in the order given (NUMZ 1..n), not yet on a console.
inline void add_task(int number, const QList<Car> &cars, int prizn = 0, int kind = 1)
{
    add_task_row({.number = number, .date = QDate(2024, 3, 1), .kind = kind, .fio = QStringLiteral("Петров П.П."),
                  .state = prizn, .cars = int(cars.size()), .console = 0, .dipstick = 0});
    Database &db = Database::current();
    int z = 0;
    for (const Car &c : cars)
        db.exec("insert into TTN_TC(NUMTTN,KODNP,NUM_TC,TIP_TC,PRIZN_TC,KODSEND,NUMZ) values(:N,:NP,:C,:T,:P,-1,:Z)",
                {{"N", number}, {"NP", c.product}, {"C", QString::fromUtf8(c.number)},
                 {"T", QString::fromUtf8(c.type)}, {"P", c.state}, {"Z", ++z}});
}

// The five cars of the standard task most cases write.
inline const QList<Car> five_cars = {
    {"00000123", "25", 1}, {"51234568", "9049", 4}, {"7", "ЦС", 3}, {"12345678", "15-1", -1}, {"87654321", "25", 5},
};
// Those five as the console's records list them.
inline const QString five_records =
    "1:00000123/25/0092; 2:51234568/9049/0007; 3:7/ЦС/12A4; 4:12345678/15-1/; 5:87654321/25/A1";

// A data frame as the program sends it to console 1 with power 0.
inline QString data_frame(const char *payload_hex)
{
    const QByteArray payload = hex(payload_hex);
    QByteArray frame = hex("55 56 02 00 00") + payload;
    frame.append(char(frame_checksum(reinterpret_cast<const quint8 *>(payload.constData()), int(payload.size()))));
    frame.append('\x0D');
    return spaced_hex(frame);
}
inline QString question_frame() { return data_frame("23 24 25 26 00 01 43 00"); }

class WriteTask : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_settings_ = settings;
        saved_state_ = state;
        settings = Settings{};
        state = AppState{};
        exchange_status() = ExchangeStatus{};
        last_replies() = ConsoleReplies{};
        home = std::make_unique<DbHome>();
        // Short ticks keep the run brief; the simulator answers well within them.
        settings.main_interval = 100;
        settings.poll_delay = 100;
        state.link.console = Console{.key = 1, .address = 1, .power = 0, .port = "COM1"};
        state.link.dipstick = Dipstick{.key = 1, .number = 321, .channel = 2, .power = 3, .version = 0};
        load_resume_files();
        add_products_with_placeholder();
        startConsole();
    }

    void TearDown() override
    {
        window.reset();
        close_port();
        sim.reset();
        home.reset();
        settings = saved_settings_;
        state = saved_state_;
    }

    void startConsole(const QStringList &options = {})
    {
        window.reset();
        close_port();
        sim.reset();
        // The simulator would inherit the open database file and, with it, the
        // engine's lock on it: no other process could open the file after us.
        Database &db = Database::current();
        const bool reopen = db.isOpen();
        db.close();
        sim = std::make_unique<ConsoleSim>(options);
        if (reopen)
            db.open(home->gdb, DbCredentials{});
        ASSERT_TRUE(sim->ready()) << sim->error();
        ASSERT_TRUE(open_port("COM1"));
        window = std::make_unique<transfer::WriteTaskWindow>();
    }

    // The window as the operator opens it, standing on `task`.
    void open(int task = 0)
    {
        window->show();
        if (task)
            window->standOnTask(task);
    }
    // The window anew, as after a restart of the program: FWrTTN.dat read again.
    void restart()
    {
        window.reset();
        settings.write_resume[0] = settings.write_resume[1] = -7;
        load_resume_files();
        window = std::make_unique<transfer::WriteTaskWindow>();
        open();
    }

    bool writeEnds(int timeout_ms = 40000)
    {
        return wait_until([this] { return !window->writing(); }, timeout_ms);
    }
    // Writes `task` from "Загрузить" to the end of the write.
    void write(int task)
    {
        open(task);
        window->loadButton->click();
        ASSERT_TRUE(writeEnds());
    }

    // Runs `action` once, right after the frame of record n (0: the
    // attributes) went out; the console answers it only at the poll.
    void afterSent(int n, std::function<void()> action)
    {
        auto fired = std::make_shared<bool>(false);
        auto check = [this, n, action, fired] {
            if (*fired || !window->writing() || window->writeStep() != n + 1)
                return;
            *fired = true;
            action();
        };
        ExchangeRunner *runner = n == 0 ? window->questionRunner : window->recordRunner;
        QObject::connect(runner, &ExchangeRunner::finished, window.get(), check);
    }

    // A request of the test's own, driven to its end as a window's timer would.
    static int console_exchange(const std::function<void()> &queue)
    {
        queue();
        int interval = settings.main_interval;
        for (int tick = 0; tick < 50; ++tick) {
            QThread::msleep(ulong(interval));
            const int r = exchange_step();
            interval = r == 1 ? settings.poll_delay : settings.main_interval;
            if (exchange_status().State == 3) {
                exchange_status().State = 0;
                return exchange_status().Err;
            }
        }
        return -99;
    }
    // The console holds a task of its own as a write left it.
    void consoleHolds(int kind, int number, int count)
    {
        ASSERT_EQ(console_exchange([=] { request_write_task_attributes(quint8(kind), quint16(number), quint8(count)); }), 0);
        frames(); // forget them
    }

    // The data frames the console received since the last call, in hex.
    QStringList frames()
    {
        const QString answer = sim->command("frames");
        const int colon = answer.indexOf(QLatin1Char(':'));
        if (colon < 0)
            return {};
        QStringList out;
        for (const QString &f : answer.mid(colon + 1).split(QLatin1Char(';')))
            out << f.trimmed();
        return out;
    }
    // Commands of the data frames received since the last call: "43", "44 1 5" (kind, number, count), "47 3" (record).
    QStringList commands()
    {
        QStringList out;
        for (const QString &f : frames()) {
            const QStringList b = f.split(QLatin1Char(' '));
            const QString command = b.value(11);
            if (command == QLatin1String("44"))
                out << QStringLiteral("44 %1 %2 %3")
                           .arg(b.value(13).toInt(nullptr, 16))
                           .arg(b.value(14).toInt(nullptr, 16) * 256 + b.value(15).toInt(nullptr, 16))
                           .arg(b.value(16).toInt(nullptr, 16));
            else if (command == QLatin1String("47"))
                out << QStringLiteral("47 %1").arg(b.value(13).toInt(nullptr, 16));
            else
                out << command;
        }
        return out;
    }
    // What the console holds: its "task=" and "records=" parts.
    QString consoleTask() { return sim->state().section(QStringLiteral(" task="), 1).section(QLatin1Char(' '), 0, 0); }
    QString consoleRecords() { return sim->state().section(QStringLiteral(" records="), 1); }

    // The operation log without the date and time of each line.
    QStringList log() const
    {
        QStringList lines;
        const QString text = from_cp1251(read_file(home->data("Prot.txt")));
        for (const QString &l : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            lines << l.mid(20);
        return lines;
    }
    QVector<qint32> resumeFile() const
    {
        const QByteArray bytes = read_file(home->data("FWrTTN.dat"));
        if (bytes.size() != 8)
            return {-1};
        return {int32_at(bytes, 0), int32_at(bytes, 1)};
    }
    // "task: car car ...": TTN.PRIZN, then PRIZN_TC of its cars in NUMZ order.
    static QString states(int task)
    {
        const QStringList cars = dump(QStringLiteral("select PRIZN_TC from TTN_TC where NUMTTN=%1 order by NUMZ").arg(task));
        return dump(QStringLiteral("select PRIZN from TTN where NUMTTN=%1").arg(task)).join(QString())
            + QStringLiteral(": ") + cars.join(QLatin1Char(' '));
    }

    std::unique_ptr<DbHome> home;
    std::unique_ptr<ConsoleSim> sim;
    std::unique_ptr<transfer::WriteTaskWindow> window;
    ui::Capture capture;

private:
    Settings saved_settings_;
    AppState saved_state_;
};

} // namespace zire::test
