// zire-pcs-bench: N processes, each a PC with its own login, each saving M
// standard tasks of 10 tank cars through the local Firebird server; prints the
// saves per second and the time of one save, and checks that every task got a
// number of its own and exactly its own cars, each stored once.
#include "database.h"
#include "tasks_store.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using namespace zire;

namespace {

// Every task gets exactly this many cars, and check() expects this many TTN_TC rows per save.
// car_number() gives k two decimal digits, so a value of 100 or more would make car numbers
// collide with the next task's.
constexpr int cars_per_task = 10;

// A function-local static, so every caller writes through one QTextStream on stdout. Qt::endl
// flushes each line; run_bench parses these lines from each PC process once that process has
// finished.
QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

// In a PC process, stderr is forwarded to the bench's own stderr (ForwardedErrorChannel), so these
// messages reach the terminal directly rather than being parsed.
QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

// The tank-car number of car k of task t of PC p: eight digits that name all three.
QString car_number(int pc, int task, int k)
{
    // For example, pc 2, task 13, car 4 gives 2000000 + 1300 + 4 = 2001304, padded to "02001304".
    // Numbers stay distinct while k is under 100 and task is under 10000. rightJustified does not
    // truncate, so a pc of 100 or more gives nine digits.
    return QString::number(pc * 1000000 + task * 100 + k).rightJustified(8, QLatin1Char('0'));
}

// Wall-clock milliseconds rather than a per-process timer, so start and end stamps printed by
// separate processes can be compared in run_bench.
qint64 now_ms() { return QDateTime::currentMSecsSinceEpoch(); }

// One PC: forms `tasks` tasks as the entry window does (records one at a
// time into its own TTN_TIME, then "Сохранить"), timing each save. Prints
// "start MS", one "saved PC TASK NUMBER MS" a task, "end MS". The login comes
// by ISC_USER and ISC_PASSWORD, never on the command line.
int run_pc(const QString &connection, int pc, int tasks)
{
    // run_bench puts this PC's own login into the child's environment, taken from the DbUser= and
    // DbPassword= lines of zire-setup.
    DbCredentials login{qEnvironmentVariable("ISC_USER"), qEnvironmentVariable("ISC_PASSWORD")};
    // db is opened before the first task and closed after the last; the tasks:: calls in between
    // take no connection argument.
    Database &db = Database::current();
    try {
        db.open(connection, login);
        // The stamp is taken after the connection is open, so connecting is outside the span;
        // run_bench keeps the earliest start of all PCs.
        out() << "start " << now_ms() << Qt::endl;
        for (int t = 1; t <= tasks; ++t) {
            // Emptied before each task, so only the ten records typed below are in the working
            // table when the save runs.
            tasks::clear_working_table();
            // One timestamp serves every record of the task and its save.
            const QDateTime now = QDateTime::currentDateTime();
            for (int k = 1; k <= cars_per_task; ++k) {
                tasks::TankCarRecord r;
                // Key 1 is the NP row (KODNP 1) that run_bench inserts before any PC starts.
                r.product_key = 1;
                r.tank_car = car_number(pc, t, k);
                r.type_name = QStringLiteral("869");
                r.type_number = 1;
                r.height = QStringLiteral("2800.0");
                r.seal = QStringLiteral("исправна");
                r.waybill = QStringLiteral("ЭИ-%1").arg(pc);
                tasks::insert_working_record(k, r, now);
            }
            // Only the save is timed; filling the working table is left out of the per-save
            // figure.
            QElapsedTimer timer;
            timer.start();
            // The returned number is what check() requires to be distinct across all PCs and
            // tasks.
            const int number = tasks::save_new_standard_task(QStringLiteral("ПК %1").arg(pc), now);
            // The line must keep exactly five space-separated fields; run_bench ignores "saved"
            // lines of any other shape. nsecsElapsed() / 1e6 keeps the fraction of a millisecond.
            out() << "saved " << pc << ' ' << t << ' ' << number << ' ' << timer.nsecsElapsed() / 1e6 << Qt::endl;
        }
        out() << "end " << now_ms() << Qt::endl;
        db.close();
    } catch (const DbError &e) {
        err() << "zire-pcs-bench: PC " << pc << ": " << e.text() << Qt::endl;
        return 1;
    }
    return 0;
}

// One parsed "saved" line: the PC and its own task index, the task number the database returned,
// and the save's duration in milliseconds.
struct Saved {
    int pc = 0;
    int task = 0;
    int number = 0;
    double ms = 0;
};

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t i = size_t(std::ceil(p * double(v.size()))) - 1;
    return v[std::min(i, v.size() - 1)];
}

// Runs zire-setup with the administrator's environment; its standard output.
bool setup(const QStringList &args, QByteArray *output = nullptr)
{
    // Separate channels keep zire-setup's stderr out of the output that run_bench scans for
    // DbUser= and DbPassword=.
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/zire-setup"), args);
    // Success needs zire-setup to finish within five minutes, exit normally and return 0; a crash
    // or a timeout counts as failure.
    const bool ok = p.waitForFinished(300000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    // The output is handed back even when the run failed.
    if (output)
        *output = p.readAllStandardOutput();
    if (!ok)
        err() << "zire-pcs-bench: zire-setup " << args.join(QLatin1Char(' ')) << " failed:\n"
              << QString::fromLocal8Bit(p.readAllStandardError()) << Qt::endl;
    return ok;
}

// The checks on what the PCs left in the database; empty when all hold.
QStringList check(Database &db, const QVector<Saved> &saved, int pcs, int tasks)
{
    // Every broken rule adds its own message rather than stopping at the first.
    QStringList faults;
    // Fewer saves than pcs × tasks means a PC stopped early or its lines were not parsed.
    if (saved.size() != pcs * tasks)
        faults << QStringLiteral("%1 saves reported, %2 expected").arg(saved.size()).arg(pcs * tasks);
    QSet<int> numbers;
    for (const Saved &s : saved)
        numbers.insert(s.number);
    // Duplicates shrink the set: for example, 200 saves with 199 distinct numbers means two tasks
    // got the same number.
    if (numbers.size() != saved.size())
        faults << QStringLiteral("%1 task numbers for %2 saves").arg(numbers.size()).arg(saved.size());
    if (db.scalar(QStringLiteral("select count(*) from TTN")).toInt() != saved.size())
        faults << QStringLiteral("TTN holds %1 tasks").arg(db.scalar(QStringLiteral("select count(*) from TTN")).toInt());
    const int cars = db.scalar(QStringLiteral("select count(*) from TTN_TC")).toInt();
    const int distinct = db.scalar(QStringLiteral("select count(distinct NUM_TC) from TTN_TC")).toInt();
    // Both counts must hold: rows equal saves × 10, and distinct NUM_TC equals rows, so no car
    // number is stored twice.
    if (cars != saved.size() * cars_per_task || distinct != cars)
        faults << QStringLiteral("TTN_TC holds %1 cars, %2 distinct").arg(cars).arg(distinct);
    // Each task holds exactly the cars its PC typed, in their order.
    QMap<int, QStringList> stored;
    // Ordered by NUMZ within each task, so each list lines up with the typed order k = 1..10.
    // Values are trimmed so trailing blanks do not count as a difference.
    for (const QSqlRecord &r : db.select(QStringLiteral("select NUMTTN, NUM_TC from TTN_TC order by NUMTTN, NUMZ")))
        stored[r.value(0).toInt()] << r.value(1).toString().trimmed();
    for (const Saved &s : saved) {
        QStringList typed;
        for (int k = 1; k <= cars_per_task; ++k)
            typed << car_number(s.pc, s.task, k);
        // A task number with no rows yields an empty list, which also differs and so is reported.
        if (stored.value(s.number) != typed)
            faults << QStringLiteral("task %1 of PC %2 holds %3").arg(s.number).arg(s.pc).arg(
                          stored.value(s.number).join(QLatin1Char(',')));
    }
    return faults;
}

int run_bench(int pcs, int tasks, const QString &keep)
{
    // toInt() gives 0 for a non-number, so that is rejected here too. Exit code 2 separates bad
    // arguments from failed runs (1).
    if (pcs < 1 || tasks < 1) {
        err() << "zire-pcs-bench: --pcs and --tasks take a whole number from 1" << Qt::endl;
        return 2;
    }
    // A database of its own, in a folder the server's own user can reach.
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/zire-pcs-bench-XXXXXX"));
    if (!dir.isValid())
        return 1;
    // The folder is opened to others before zire-setup creates the file in it; the file itself
    // gets read and write for others once it exists.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                          | QFile::WriteOther | QFile::ExeOther);
    const QString path = dir.filePath(QStringLiteral("Zire.gdb"));
    if (!setup({QStringLiteral("--database"), path}))
        return 1;
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther);
    // The "localhost:" prefix makes every client, including the PC processes, reach the file
    // through the local server rather than opening it themselves.
    const QString connection = QStringLiteral("localhost:") + path;

    // A login of Zire's own for every PC, as an administrator makes them.
    QVector<QProcessEnvironment> logins;
    QStringList users;
    // Connects as the administrator (ISC_USER, or SYSDBA if unset) and drops every login made so
    // far. It is called after a failed --create-login midway and once at the end; its errors are
    // only printed.
    const auto drop_users = [&] {
        Database &db = Database::current();
        try {
            db.open(connection, {qEnvironmentVariable("ISC_USER", QStringLiteral("SYSDBA")),
                                 qEnvironmentVariable("ISC_PASSWORD")});
            for (const QString &u : users)
                db.exec(QStringLiteral("drop user %1").arg(u));
            db.close();
        } catch (const DbError &e) {
            err() << "zire-pcs-bench: cannot drop the bench's logins: " << e.text() << Qt::endl;
        }
    };
    for (int pc = 1; pc <= pcs; ++pc) {
        // The bench's process id keeps logins of benches run side by side apart; the PC number
        // keeps them apart within one bench.
        const QString name = QStringLiteral("ZBENCH_%1_%2").arg(QCoreApplication::applicationPid()).arg(pc);
        QByteArray lines;
        // The login is passed to each child only through a copy of this process's environment, so
        // no password appears on a child's command line.
        if (!setup({QStringLiteral("--database"), connection, QStringLiteral("--create-login"), name}, &lines)) {
            drop_users();
            return 1;
        }
        users << name;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QByteArray &line : lines.split('\n')) {
            if (line.startsWith("DbUser="))
                env.insert(QStringLiteral("ISC_USER"), QString::fromUtf8(line.mid(7)));
            if (line.startsWith("DbPassword="))
                env.insert(QStringLiteral("ISC_PASSWORD"), QString::fromUtf8(line.mid(11)));
        }
        // Stored at index pc − 1, which the start loop reads back for the same PC.
        logins << env;
    }
    {
        Database &db = Database::current();
        db.open(connection, {qEnvironmentVariable("ISC_USER", QStringLiteral("SYSDBA")),
                             qEnvironmentVariable("ISC_PASSWORD")});
        // The product every record's product_key refers to.
        db.exec(QStringLiteral("insert into NP(KODNP,NAMENP,CODENP,DEL) values(1,'Бензин АИ-92','0092',0)"));
        // A single NUMTTN row holding 1, inserted before any PC saves.
        db.exec(QStringLiteral("insert into  NUMTTN  values(1)"));
        db.close();
    }

    std::vector<std::unique_ptr<QProcess>> processes;
    for (int pc = 1; pc <= pcs; ++pc) {
        // Every PC is started before any is waited on, so they save concurrently.
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(logins[pc - 1]);
        // The child's stderr goes straight to the terminal; its stdout stays buffered for parsing.
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The same executable; --pc makes main take the run_pc path with this PC's number, task
        // count and connection.
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--pc"), QString::number(pc), QStringLiteral("--tasks"), QString::number(tasks),
                  QStringLiteral("--database"), connection});
        processes.push_back(std::move(p));
    }
    QVector<Saved> saved;
    qint64 first_start = -1;
    qint64 last_end = -1;
    bool all_ok = true;
    for (auto &p : processes) {
        // Waits without limit on each process in turn; output is read only after exit, QProcess
        // buffering it meanwhile.
        const bool ok = p->waitForFinished(-1) && p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0;
        all_ok = all_ok && ok;
        for (const QByteArray &line : p->readAllStandardOutput().split('\n')) {
            const QList<QByteArray> f = line.split(' ');
            if (f.value(0) == "start" && f.size() == 2)
                first_start = first_start < 0 ? f[1].toLongLong() : std::min(first_start, f[1].toLongLong());
            else if (f.value(0) == "end" && f.size() == 2)
                last_end = std::max(last_end, f[1].toLongLong());
            else if (f.value(0) == "saved" && f.size() == 5)
                saved.append({f[1].toInt(), f[2].toInt(), f[3].toInt(), f[4].toDouble()});
        }
    }

    std::vector<double> ms;
    for (const Saved &s : saved)
        ms.push_back(s.ms);
    // The span is at least 1 ms, so there is no division by zero, also when no stamps were parsed
    // (−1 − −1 = 0). For example, 200 saves over 4000 ms give 4.00 s and 50.0 saves per second.
    const double seconds = std::max<qint64>(1, last_end - first_start) / 1000.0;
    out() << "PCs: " << pcs << ", tasks each: " << tasks << ", cars a task: " << cars_per_task << Qt::endl;
    out() << "saves per second: " << QString::number(saved.size() / seconds, 'f', 1) << " (" << saved.size()
          << " in " << QString::number(seconds, 'f', 2) << " s)" << Qt::endl;
    out() << "one save: median " << QString::number(percentile(ms, 0.5), 'f', 1) << " ms, 95th percentile "
          << QString::number(percentile(ms, 0.95), 'f', 1) << " ms" << Qt::endl;

    QStringList faults;
    {
        Database &db = Database::current();
        db.open(connection, {qEnvironmentVariable("ISC_USER", QStringLiteral("SYSDBA")),
                             qEnvironmentVariable("ISC_PASSWORD")});
        // Checked as the administrator after every PC has exited.
        faults = check(db, saved, pcs, tasks);
        db.close();
    }
    // Logins are dropped whether or not the checks passed.
    drop_users();
    if (!keep.isEmpty())
        QFile::copy(path, keep);
    if (!all_ok)
        faults.prepend(QStringLiteral("a PC's process failed"));
    if (!faults.isEmpty()) {
        out() << "FAILED: " << faults.join(QStringLiteral("; ")) << Qt::endl;
        return 1;
    }
    out() << "checked: every task number distinct, every car stored once under its own task" << Qt::endl;
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zire-pcs-bench"));
    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral(
        "Runs N PCs (processes, each with a login of its own made by zire-setup --create-login) saving M standard "
        "tasks of 10 tank cars each through the Firebird server on this machine. The server's administrator "
        "comes from ISC_USER and ISC_PASSWORD."));
    cli.addHelpOption();
    const QCommandLineOption pcs_opt(QStringLiteral("pcs"), QStringLiteral("How many PCs (default 4)."),
                                     QStringLiteral("N"), QStringLiteral("4"));
    const QCommandLineOption tasks_opt(QStringLiteral("tasks"), QStringLiteral("Tasks each PC saves (default 50)."),
                                       QStringLiteral("M"), QStringLiteral("50"));
    const QCommandLineOption keep_opt(QStringLiteral("keep"), QStringLiteral("Keeps a copy of the database here."),
                                      QStringLiteral("path"));
    // One PC's process, started by the bench itself.
    QCommandLineOption pc_opt(QStringLiteral("pc"), QStringLiteral("(internal) run as PC number N."),
                              QStringLiteral("N"));
    pc_opt.setFlags(QCommandLineOption::HiddenFromHelp);
    QCommandLineOption database_opt(QStringLiteral("database"), QStringLiteral("(internal) the connection."),
                                    QStringLiteral("connection"));
    database_opt.setFlags(QCommandLineOption::HiddenFromHelp);
    cli.addOptions({pcs_opt, tasks_opt, keep_opt, pc_opt, database_opt});
    cli.process(app);
    // Done before either role touches a database.
    prepare_firebird_environment();
    // --pc selects the child role. The parent always passes --tasks and --database; run by hand
    // without --tasks, the default 50 applies.
    if (cli.isSet(pc_opt))
        return run_pc(cli.value(database_opt), cli.value(pc_opt).toInt(), cli.value(tasks_opt).toInt());
    // The bench role never reads --database; it makes its own.
    return run_bench(cli.value(pcs_opt).toInt(), cli.value(tasks_opt).toInt(), cli.value(keep_opt));
}
