// zire-upgrade-bench: times the start-up schema upgrade on an empty database and on large ones.
#include "database.h"
#include "upgrade.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <vector>

using namespace zire;

namespace {

QTextStream out(stdout);

// Builds a fresh database at path by running the zire-setup program found beside this binary. It
// waits at most 300000 ms, five minutes. On a timeout or a nonzero exit it prints the tool's
// merged output and returns false, and main then ends with exit code 1.
bool make_database(const QString &path)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/zire-setup"), {QStringLiteral("--database"), path});
    if (!p.waitForFinished(300000) || p.exitCode() != 0) {
        out << "zire-setup failed: " << p.readAll() << Qt::endl;
        return false;
    }
    return true;
}

// Tank cars in tasks of 20, spread over the years, all in one statement.
void fill_tank_cars(Database &db, int rows, bool current_columns)
{
    // With current_columns set, the insert also fills the eight later columns, so the schema has
    // nothing to add. Without it, the statement fits the table after those columns are dropped, as
    // the first-release case needs.
    const QString extra_columns = current_columns ? QStringLiteral(",PRIZ_HW,PRIZ_P,P_20,KODSEND,N_NAKLAD,NUMZ,DATEZ,TIMEZ") : QString();
    const QString extra_values = current_columns
        ? QStringLiteral(",1,0,0,-1,'',mod(:i,20)+1,dateadd(:i/400 day to date '2005-01-01'),'10:15'")
        : QString();
    // One execute block inserts rows tank cars in a server-side loop. Car i belongs to waybill
    // i/20+1 with car number mod(i,20)+1, and every 20th car also inserts that waybill's TTN row,
    // so 1000 rows give 50 waybills. The date moves on one day every 400 cars: car 800 is dated
    // 2005-01-03.
    db.exec(QStringLiteral(
        "execute block as declare i integer = 0; begin while (i < %1) do begin "
        "insert into TTN_TC(NUMTTN,KODNP,NUM_TC,TIP_TC,PRIZN_TC,DATE1,TIME1,DD,MM,YYYY,HH,NN,HF,HW,T,P,V,M,"
        "NUMTIP_TC,NUM_PK,PLOMBA,V1,M1,VW,POG_PROC,POG_M%2) values (:i/20+1,1,lpad(mod(:i,20)+1,8,'0'),'9049',3,"
        "dateadd(:i/400 day to date '2005-01-01'),'10:15:00',2,3,9,10,15,2850.5,0,15.5,745.2,80123.4,59707.9,"
        "1,'PS-1','OK',80123.4,59707.9,0,0.46,274.7%3); "
        "if (mod(i,20) = 0) then insert into TTN(KODP,KODMS,DATE1,TIME1,NUMTTN,KOL_TC,TIP_BD,FIO,PRIZN,KODSEND) "
        "values(1,1,dateadd(:i/400 day to date '2005-01-01'),'10:15:00',:i/20+1,20,1,'Operator',3,-1); "
        "i = i + 1; end end").arg(rows).arg(extra_columns, extra_values));
}

// Median of several start-ups, each on a freshly opened connection.
double time_upgrade(Database &db, const QString &path, int runs, QStringList *statements = nullptr)
{
    // One time in milliseconds per run; the open and close lie outside the timed span, so only
    // run_schema_upgrade is measured.
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        db.open(path, {});
        QElapsedTimer t;
        t.start();
        run_schema_upgrade(db);
        ms.push_back(t.nsecsElapsed() / 1e6);
        // The statement list comes from the first run only, the one that may find work to do;
        // later runs meet a schema that is already upgraded.
        if (statements && i == 0)
            *statements = last_upgrade_statements();
        db.close();
    }
    std::sort(ms.begin(), ms.end());
    // Median after sorting: the third of 5 values, and the upper middle one for an even count (4
    // runs read index 2). An empty vector would make this index invalid, so runs must be at least
    // 1.
    return ms[ms.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral("Times the schema upgrade of start-up."));
    cli.addHelpOption();
    const QCommandLineOption rows_opt(QStringLiteral("rows"), QStringLiteral("Tank cars in the large database (default 1000000)."),
                                      QStringLiteral("n"), QStringLiteral("1000000"));
    const QCommandLineOption runs_opt(QStringLiteral("runs"), QStringLiteral("Start-ups timed per case (default 5)."),
                                      QStringLiteral("n"), QStringLiteral("5"));
    const QCommandLineOption old_rows_opt(QStringLiteral("old-rows"),
        QStringLiteral("Tank cars in the first-release database whose columns the upgrade adds and fills (default 20000; "
                       "each fill rewrites every row with forced writes, so this case grows slow quickly)."),
        QStringLiteral("n"), QStringLiteral("20000"));
    cli.addOptions({rows_opt, runs_opt, old_rows_opt});
    cli.process(app);
    const int rows = cli.value(rows_opt).toInt();
    // runs is held to at least 1 so the median has a value; rows and old_rows are not checked, and
    // text that is no number reads as 0.
    const int runs = std::max(1, cli.value(runs_opt).toInt());
    const int old_rows = cli.value(old_rows_opt).toInt();

    // The temporary directory and every database in it are removed when dir leaves scope, on each
    // return path.
    QTemporaryDir dir;
    Database &db = Database::current();
    try {
        const QString empty = dir.filePath(QStringLiteral("empty.gdb"));
        if (!make_database(empty))
            return 1;
        // The freshly set-up database is the case where the upgrade finds nothing to add, so the
        // time is the bare cost of its checks.
        out << "up-to-date database, no tank cars:          " << time_upgrade(db, empty, runs) << " ms (median of " << runs << ")" << Qt::endl;

        const QString large = dir.filePath(QStringLiteral("large.gdb"));
        if (!make_database(large))
            return 1;
        db.open(large, {});
        QElapsedTimer fill;
        fill.start();
        fill_tank_cars(db, rows, true);
        // count(*) reports the rows really inserted; elapsed() is in milliseconds, divided by 1000
        // for seconds.
        out << "(filled " << db.scalar(QStringLiteral("select count(*) from TTN_TC")).toLongLong() << " tank cars in "
            << fill.elapsed() / 1000.0 << " s)" << Qt::endl;
        // Closed before timing, because each timed start opens its own connection.
        db.close();
        out << "up-to-date database, " << rows << " tank cars: " << time_upgrade(db, large, runs) << " ms (median of " << runs << ")" << Qt::endl;
        // The column test alone, on the full table and on an empty one.
        db.open(large, {});
        // Each table's column list is read 20 times; nsecsElapsed()/20e6 turns the total
        // nanoseconds into milliseconds per call.
        for (const QString &table : {QStringLiteral("TTN_TC"), QStringLiteral("TTN_TIME")}) {
            QElapsedTimer t;
            t.start();
            for (int i = 0; i < 20; ++i)
                db.columns(table);
            out << "    field list of \"select * from " << table << "\": " << t.nsecsElapsed() / 20e6 << " ms" << Qt::endl;
        }
        db.close();

        // The one start that meets an older release with years of tank cars.
        const QString old = dir.filePath(QStringLiteral("old.gdb"));
        if (!make_database(old))
            return 1;
        db.open(old, {});
        // Dropping the eight columns that the current fill adds turns TTN_TC back into its
        // first-release shape, so the upgrade must add and fill them again.
        db.exec(QStringLiteral("alter table TTN_TC drop PRIZ_HW, drop PRIZ_P, drop P_20, drop KODSEND, drop N_NAKLAD, "
                               "drop NUMZ, drop DATEZ, drop TIMEZ"));
        fill_tank_cars(db, old_rows, false);
        db.close();
        QStringList statements;
        // Only one run: the first start upgrades the schema, and a second would find nothing left
        // to do.
        const double first = time_upgrade(db, old, 1, &statements);
        out << "first-release TTN_TC, " << old_rows << " tank cars:  " << first
            << " ms (one start; " << statements.size() << " statements)" << Qt::endl;
        // Statements of at least 100 ms are listed. Durations are matched to statements by index,
        // and value(i) gives 0 where no duration exists, so such a statement is skipped.
        for (int i = 0; i < statements.size(); ++i)
            if (last_upgrade_durations_ms().value(i) >= 100)
                out << "    " << last_upgrade_durations_ms().value(i) << " ms  " << statements[i] << Qt::endl;
        // Timing the same database again over runs starts shows what the upgrade costs once it has
        // been done.
        out << "the same database at the next start:        " << time_upgrade(db, old, runs) << " ms (median of " << runs << ")" << Qt::endl;
    } catch (const DbError &e) {
        out << "database error: " << e.text() << Qt::endl;
        return 1;
    }
    return 0;
}
