// zire-store-bench: times storing the 99 records of a 99-car task on the supplied database.
#include "../bench/machine_load.h"
#include "database.h"
#include "state.h"
#include "store_record.h"
#include "volume.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <time.h>

using namespace zire;
using zire::bench::load_average;
using namespace zire::measure;

namespace {

constexpr int cars = 99;
// A default-constructed login, used both by Database::open and in the connect line of the isql
// scripts, so both paths log in the same way.
const DbCredentials login;

// One stream on standard output, built on first use and shared by every report line.
QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

// Processor time of the whole process so far: on a shared machine the wall
// time also holds the waits for the processor and the disk.
double processor_ms()
{
    // CLOCK_PROCESS_CPUTIME_ID counts every thread of this process, so work the database engine
    // does inside the process counts too; for example, 2 s and 500000000 ns give 2500 ms.
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Two decimals, e.g. 3.14159 gives "3.14".
QString figure(double ms) { return QString::number(ms, 'f', 2); }

// Takes the times by value because it sorts them; it expects at least one value.
void report(const QString &what, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    // For 297 times, ceil(282.15) = 283 and the index is 282; the median index 297 / 2 = 148 is
    // the middle of the sorted list.
    const size_t p95 = size_t(std::ceil(ms.size() * 0.95)) - 1;
    double sum = 0;
    for (double m : ms)
        sum += m;
    out() << what << ": median " << figure(ms[ms.size() / 2]) << " ms, 95th percentile " << figure(ms[p95])
          << " ms, mean " << figure(sum / double(ms.size())) << " ms, max " << figure(ms.back()) << " ms ("
          << ms.size() << " records)" << Qt::endl;
}

// One car of the task: number and type end up in the record's text fields, the three integers in
// its HF, T and P.
struct Car {
    QByteArray number, type;
    int hf, t, p;
};

// The yard's 99 cars: the three supplied types in turn, heights spread over
// their tables and mostly between rows, temperatures and densities as a
// year's deliveries bring them.
std::vector<Car> yard()
{
    // The types go in turn (k % 3); each must name a row of TIPTC, or add_task inserts no TTN_TC
    // row for that car.
    const char *types[] = {"9049", "869", "1500"};
    std::vector<Car> v;
    // Worked for k = 5: number 51000005, type "1500", hf = 2000 + 13565 % 27000 + 35 = 15600, t =
    // -250 + 185 = -65, p = 7000 + 655 = 7655. Ranges: hf 2000 to 29062, t -250 to 349, p 7000 to
    // 8799.
    for (int k = 0; k < cars; ++k)
        v.push_back({QByteArray::number(51000000 + k), types[k % 3], 2000 + k * 2713 % 27000 + k % 10 * 7,
                     -250 + k * 37 % 600, 7000 + k * 131 % 1800});
    return v;
}

MeasuredRecord record_of(const Car &c)
{
    MeasuredRecord r;
    r.Measured = 1;
    // A fixed time stamp, so every run stores the same record contents.
    r.DD = 14, r.MM = 3, r.YY = 24, r.HH = 10, r.NN = 25;
    // The numbers are eight digits, so they fill NUM_TC exactly; longer ones are cut to eight
    // bytes.
    std::memcpy(r.NUM_TC, c.number.constData(), size_t(std::min<qsizetype>(c.number.size(), 8)));
    // Spaces first, so a three-letter type such as "869" is stored as "869 ".
    std::memset(r.TIP_TC, ' ', 4);
    std::memcpy(r.TIP_TC, c.type.constData(), size_t(c.type.size()));
    // Matches the CODENP of the NP row main inserts.
    std::memcpy(r.CODENP, "0095", 4);
    r.HF = c.hf, r.T = c.t, r.P = c.p;
    return r;
}

// A task written into the console: every car in state 1, numbered as a standard task numbers them.
void add_task(Database &db, int task, const std::vector<Car> &yard)
{
    // The whole task, header and all 99 cars, goes in one transaction committed at the end.
    Work tr(db.connection());
    InTransaction run(tr);
    run.exec(QStringLiteral("insert into  TTN(KODP,KODMS,DATE1,TIME1,NUMTTN,KOL_TC,TIP_BD,FIO,PRIZN,KODSEND) "
                            "values(1,1,current_date,'08:00:00',:N,%1,1,'',1,-1)").arg(cars),
             {{QStringLiteral("N"), task}});
    // Pre-increment: the cars get NUMZ 1 to 99 in yard order.
    int numz = 0;
    for (const Car &c : yard)
        run.exec(QStringLiteral("insert into TTN_TC(NUMTTN,KODNP,NUM_TC,TIP_TC,PRIZN_TC,NUMTIP_TC,VW,PRIZ_P,KODSEND,NUMZ) "
                                "select :N,1,:C,NAME,1,NUM,0,0,-1,:Z from TIPTC where NAME=:T"),
                 {{QStringLiteral("N"), task}, {QStringLiteral("C"), QString::fromLatin1(c.number)},
                  {QStringLiteral("T"), QString::fromLatin1(c.type)}, {QStringLiteral("Z"), ++numz}});
    tr.commit();
}

// The task's cars back to state 1 and its raw rows gone, so the same statements can run again.
void reset_task(Database &db, int task)
{
    // Two separate statements: the cars are marked unstored again and the rows stored for them
    // deleted, so a replay meets the same state as the first run.
    db.exec(QStringLiteral("update TTN_TC set PRIZN_TC=1 where NUMTTN=:N"), {{QStringLiteral("N"), task}});
    db.exec(QStringLiteral("delete from TTN_TIME_P where NUMTTN=:N"), {{QStringLiteral("N"), task}});
}

int stored_cars(Database &db, int task)
{
    // State 2 counts as stored; main compares this count with cars after each task.
    return db.scalar(QStringLiteral("select count(*) from TTN_TC where NUMTTN=:N and PRIZN_TC=2"),
                     {{QStringLiteral("N"), task}})
        .toInt();
}

// Wall time of isql running a script; negative when it failed.
double isql_ms(const QString &isql, const QString &script, QString *failure)
{
    QProcess p;
    // Output is discarded; only standard error is kept, for the failure text.
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    // The time includes starting isql and connecting, which main subtracts using the connect-only
    // script.
    t.start();
    p.start(isql, {QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("-ch"), QStringLiteral("UTF8"),
                   QStringLiteral("-i"), script});
    // Ten minutes; a timeout counts as a failure and returns -1.
    const bool finished = p.waitForFinished(600000);
    const double ms = t.nsecsElapsed() / 1e6;
    if (!finished || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *failure = QString::fromLocal8Bit(p.readAllStandardError());
        return -1;
    }
    return ms;
}

bool write_script(const QString &path, const QString &database, const std::vector<QStringList> &records)
{
    // Single quotes in the path are doubled so it stays inside its literal.
    QString text = QStringLiteral("connect '%1' user '%2' password '%3';\n")
                       .arg(QString(database).replace(QLatin1Char('\''), QStringLiteral("''")), login.user, login.password);
    for (const QStringList &statements : records) {
        for (const QString &sql : statements)
            text += sql + QStringLiteral(";\n");
        // A commit after each record's statements: one transaction a record, as store_record runs
        // them. With no records the script only connects.
        text += QStringLiteral("commit;\n");
    }
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text.toUtf8()) >= 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral(
        "Stores the 99 records of a 99-car standard task with store_record (one transaction a record) and prints the "
        "time per record; beside it the same statements with a transaction each, and run raw through isql-fb."));
    cli.addHelpOption();
    const QCommandLineOption database_opt(QStringLiteral("database"),
                                          QStringLiteral("A database to copy and work on (default: a new one from zire-setup)."),
                                          QStringLiteral("PATH"));
    const QCommandLineOption rounds_opt(QStringLiteral("rounds"),
                                        QStringLiteral("Tasks of 99 cars to store (default 4; the first warms up)."),
                                        QStringLiteral("n"), QStringLiteral("4"));
    const QCommandLineOption isql_opt(QStringLiteral("isql"), QStringLiteral("Firebird's isql (default: isql-fb on PATH)."),
                                      QStringLiteral("program"));
    const QCommandLineOption earlier_opt(QStringLiteral("earlier-cars"),
                                         QStringLiteral("Cars of earlier, completed tasks in TTN_TC (default 0)."),
                                         QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption by_statement_opt(QStringLiteral("by-statement"),
                                              QStringLiteral("Also prints the processor time of each kind of statement."));
    cli.addOptions({database_opt, rounds_opt, isql_opt, earlier_opt, by_statement_opt});
    cli.process(app);

    QTemporaryDir tmp;
    // The log and settings of a run stay in the temporary folder.
    qputenv("XDG_DATA_HOME", QFile::encodeName(tmp.filePath(QStringLiteral("data"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(tmp.filePath(QStringLiteral("config"))));
    // Made before anything writes below the data folder set just above.
    QDir().mkpath(tmp.filePath(QStringLiteral("data/Zire")));
    const QString path = tmp.filePath(QStringLiteral("Zire.gdb"));
    if (cli.isSet(database_opt)) {
        // The supplied database is copied, so the benchmark never writes to it.
        if (!QFile::copy(cli.value(database_opt), path)) {
            out() << "zire-store-bench: cannot copy " << cli.value(database_opt) << Qt::endl;
            return 1;
        }
        // QFile::copy keeps the source's permissions; a read-only source would otherwise give a
        // read-only working copy.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    } else {
        QProcess setup;
        setup.setProcessChannelMode(QProcess::MergedChannels);
        // zire-setup is expected beside this program; --database makes it create the file at path.
        setup.start(QCoreApplication::applicationDirPath() + QStringLiteral("/zire-setup"), {QStringLiteral("--database"), path});
        if (!setup.waitForFinished(300000) || setup.exitCode() != 0) {
            out() << "zire-setup failed: " << setup.readAll() << Qt::endl;
            return 1;
        }
    }
    QString isql = cli.value(isql_opt);
    if (isql.isEmpty())
        isql = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
    // May stay empty; then the isql floor is skipped at the end.
    if (isql.isEmpty())
        isql = QStandardPaths::findExecutable(QStringLiteral("isql"));

    const std::vector<Car> cars_of_task = yard();
    // At least 2: round 0 only warms up, so one measured round always remains; "--rounds 1" or a
    // non-number (toInt gives 0) both give 2.
    const int rounds = std::max(2, cli.value(rounds_opt).toInt());
    Database &db = Database::current();
    state.link.dipstick.version = 0; // a console with a density meter: every statement of a record runs
    try {
        db.open(path, login);
        // The product code 0095 that record_of writes into every record.
        db.exec(QStringLiteral("insert into NP(KODNP,NAMENP,CODENP,DEL) values(1,'Бензин АИ-95','0095',0)"));
        // A depot's database holds the cars of its earlier tasks, completed.
        const int earlier_tasks = cli.value(earlier_opt).toInt() / cars;
        // Numbers from 100001 keep these tasks apart from the measured ones from 700001.
        for (int t = 0; t < earlier_tasks; ++t)
            add_task(db, 100001 + t, cars_of_task);
        // Runs before the measured tasks are added, so only earlier cars (and any in a copied
        // database) are marked 3.
        db.exec(QStringLiteral("update TTN_TC set PRIZN_TC=3"));
        out() << "zire-store-bench: " << rounds - 1 << " tasks of " << cars << " cars (one more warms up), "
              << earlier_tasks * cars << " cars of earlier tasks, on "
              << (cli.isSet(database_opt) ? cli.value(database_opt) : QStringLiteral("a new database from zire-setup"))
              << "; load average " << load_average() << " on " << QThread::idealThreadCount() << " processors"
              << Qt::endl;

        std::vector<double> ms, cpu;
        // One list per car, cleared and refilled each round, so after the loop it holds the
        // statements of the last task.
        std::vector<QStringList> statements(cars);
        int task = 0;
        for (int round = 0; round < rounds; ++round) {
            // A new task each round; the last value names the task every replay below resets and
            // reuses.
            task = 700001 + round;
            add_task(db, task, cars_of_task);
            for (int k = 0; k < cars; ++k) {
                statements[size_t(k)].clear();
                const RecordToStore what{k + 1, task, 1, cars, QDate::currentDate(), QStringLiteral("09:40")};
                const double cpu_before = processor_ms();
                QElapsedTimer t;
                t.start();
                // store_record records the statements it ran into the car's list; any outcome
                // other than Processed ends the run through the DbError handler.
                if (store_record(what, record_of(cars_of_task[size_t(k)]), {}, &statements[size_t(k)])
                    != StoreOutcome::Processed)
                    throw DbError(QStringLiteral("record %1 not processed").arg(k + 1));
                // With the default 4 rounds, 3 × 99 = 297 times are kept.
                if (round > 0) {
                    ms.push_back(t.nsecsElapsed() / 1e6);
                    cpu.push_back(processor_ms() - cpu_before);
                }
            }
            // Checked every round, not only at the end.
            if (stored_cars(db, task) != cars)
                throw DbError(QStringLiteral("not every car of task %1 was stored").arg(task));
        }
        int per_record = 0;
        for (const QStringList &s : statements)
            per_record = std::max(per_record, int(s.size()));
        out() << "statements of a record: up to " << per_record << Qt::endl;
        report(QStringLiteral("store_record, one transaction a record"), ms);

        report(QStringLiteral("  its processor time (this process and its embedded engine)"), cpu);

        // Where a record's time goes: the same statements in one transaction,
        // the statements and the commit timed apart.
        std::vector<double> work, commit;
        // Replays the last task's statements as many times as there were measured rounds,
        // resetting it first so the inserts meet the same state.
        for (int round = 1; round < rounds; ++round) {
            reset_task(db, task);
            for (const QStringList &record : statements) {
                QElapsedTimer t;
                t.start();
                Work tr(db.connection());
                InTransaction run(tr);
                for (const QString &sql : record) {
                    // Statements are told apart by their first word: selects return rows, the rest
                    // are executed.
                    if (sql.startsWith(QStringLiteral("select")))
                        run.select(sql);
                    else
                        run.exec(sql);
                }
                work.push_back(t.nsecsElapsed() / 1e6);
                // Restarting splits the statements' time from the commit's time.
                t.restart();
                tr.commit();
                commit.push_back(t.nsecsElapsed() / 1e6);
            }
        }
        report(QStringLiteral("the same statements in one transaction, before the commit"), work);
        report(QStringLiteral("  and the commit"), commit);
        if (cli.isSet(by_statement_opt)) {
            // Processor time by kind of statement: the texts up to their first value.
            static const QRegularExpression value(QStringLiteral("[(=' ]+[-0-9'].*$"));
            QMap<QString, std::pair<double, int>> kinds;
            reset_task(db, task);
            for (const QStringList &record : statements) {
                Work tr(db.connection());
                InTransaction run(tr);
                for (const QString &sql : record) {
                    const double before = processor_ms();
                    if (sql.startsWith(QStringLiteral("select")))
                        run.select(sql);
                    else
                        run.exec(sql);
                    // Keys are cut to 48 characters, so longer texts that agree up to there are
                    // counted together.
                    auto &kind = kinds[QString(sql).remove(value).left(48)];
                    kind.first += processor_ms() - before;
                    ++kind.second;
                }
                const double before = processor_ms();
                tr.commit();
                auto &kind = kinds[QStringLiteral("commit")];
                kind.first += processor_ms() - before;
                ++kind.second;
            }
            for (auto it = kinds.cbegin(); it != kinds.cend(); ++it)
                out() << "  " << it.key() << ": " << figure(it.value().first / it.value().second)
                      << " ms processor time, " << QString::number(double(it.value().second) / cars, 'f', 1)
                      << " a record" << Qt::endl;
        }

        // The same statements of the last task, a transaction each, as every statement ran before.
        ms.clear();
        for (int round = 1; round < rounds; ++round) {
            // Reset again: the previous replay stored the cars.
            reset_task(db, task);
            for (const QStringList &record : statements) {
                QElapsedTimer t;
                t.start();
                for (const QString &sql : record) {
                    if (sql.startsWith(QStringLiteral("select")))
                        db.select(sql);
                    else
                        db.exec(sql);
                }
                ms.push_back(t.nsecsElapsed() / 1e6);
            }
        }
        report(QStringLiteral("the same statements, a transaction each"), ms);
        // Closed here; each isql run below reopens it only to reset the task.
        db.close();

        // The floor: the same statements, one transaction a record, raw through isql.
        if (isql.isEmpty()) {
            out() << "isql-fb not found: no floor" << Qt::endl;
            return 0;
        }
        // The full script holds every record, the empty one only connects; their difference leaves
        // the statements' own time.
        const QString full = tmp.filePath(QStringLiteral("records.sql"));
        const QString empty = tmp.filePath(QStringLiteral("connect.sql"));
        if (!write_script(full, path, statements) || !write_script(empty, path, {})) {
            out() << "zire-store-bench: cannot write the isql scripts" << Qt::endl;
            return 1;
        }
        double best = -1, start_ms = 0;
        // Best of three runs by time per record; start_ms is the connect time of that same run.
        for (int run = 0; run < 3; ++run) {
            db.open(path, login);
            reset_task(db, task);
            db.close();
            QString failure;
            const double connect = isql_ms(isql, empty, &failure);
            // A failed connect skips the full script, and both failures end the run.
            const double whole = connect < 0 ? -1 : isql_ms(isql, full, &failure);
            if (whole < 0) {
                out() << "zire-store-bench: " << isql << " failed: " << failure << Qt::endl;
                return 1;
            }
            // For example, whole 1500 ms and connect 300 ms give 1200 / 99 ≈ 12.12 ms a record.
            const double per = (whole - connect) / cars;
            if (best < 0 || per < best) {
                best = per;
                start_ms = connect;
            }
        }
        db.open(path, login);
        // Proves isql really stored every car of the task.
        if (stored_cars(db, task) != cars)
            throw DbError(QStringLiteral("isql did not store every car"));
        db.close();
        out() << "isql-fb, the same statements, one transaction a record: " << figure(best)
              << " ms a record (mean of " << cars << ", best of 3 runs, less isql's own start and connect of "
              << figure(start_ms) << " ms)" << Qt::endl;
        out() << "load average at the end " << load_average() << Qt::endl;
    } catch (const DbError &e) {
        out() << "zire-store-bench: " << e.text() << Qt::endl;
        return 1;
    }
    return 0;
}
