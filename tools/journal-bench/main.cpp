// zire-journal-bench: the correction window's save with and without its
// journal event, in one run, and the check of a chain of a million events.
#include "../bench/machine_load.h"
#include "conflict_retry.h"
#include "correction_store.h"
#include "database.h"
#include "journal.h"
#include "volume.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <vector>

using namespace zire;
using zire::bench::load_average;
using zire::bench::children_cpu_seconds;
using namespace zire::measure;

namespace {

QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

QString figure(double ms) { return QString::number(ms, 'f', 2); }

struct Summary {
    double median = 0, mean = 0;
};

Summary summary(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    double sum = 0;
    for (double m : ms)
        sum += m;
    return {ms[ms.size() / 2], sum / double(ms.size())};
}

// A completed task with one car read by a console without a density meter:
// type 869 (GTAB column 2), 2345.6 mm at 12.5 C.
const CarRow car{1, QStringLiteral("51000017")};

void seed(Database &db)
{
    db.exec(QStringLiteral("insert into TTN(KODP,KODMS,DATE1,TIME1,NUMTTN,KOL_TC,TIP_BD,FIO,PRIZN,KODSEND) "
                           "values(1,1,current_date,'08:00:00',1,1,1,'',3,-1)"));
    db.exec(QStringLiteral("insert into TTN_TC(NUMTTN,KODNP,NUM_TC,TIP_TC,PRIZN_TC,HF,HW,T,P,V,M,NUMTIP_TC,V1,M1,VW,"
                           "POG_PROC,POG_M,PRIZ_HW,PRIZ_P,P_20,KODSEND,N_NAKLAD,NUMZ) values(1,-1,:N,'869',2,2345.6,0,"
                           "12.5,0,61000,0,2,61000,0,0,0,0,1,1,0,-1,'',1)"),
            {{QStringLiteral("N"), car.number}});
}

int correction(Database &db, int rounds)
{
    seed(db);
    const auto with_event = [&](int i) {
        const qint64 tenths = 8300 + i % 90;
        correct_density(car, QString::number(tenths / 10.0, 'f', 1), tenths, DensityReference::At15);
    };
    const auto without_event = [&](int i) {
        const qint64 tenths = 8300 + i % 90;
        with_conflict_retry(db.connection(), [&](Work &w) {
            InTransaction run(w);
            correct_density_steps(run, car, QString::number(tenths / 10.0, 'f', 1), tenths, DensityReference::At15);
            return 0;
        });
    };
    for (int i = 0; i < 10; ++i) { // warming up
        with_event(i);
        without_event(i);
    }
    std::vector<double> with, without;
    QElapsedTimer t;
    // Taken in turn, so a busy moment of the machine falls on both alike.
    for (int i = 0; i < rounds; ++i) {
        t.start();
        with_event(i);
        with.push_back(t.nsecsElapsed() / 1e6);
        t.start();
        without_event(i);
        without.push_back(t.nsecsElapsed() / 1e6);
    }
    const Summary a = summary(with), b = summary(without);
    out() << "correction save with its event:    median " << figure(a.median) << " ms, mean " << figure(a.mean)
          << " ms (" << rounds << " saves)" << Qt::endl;
    out() << "correction save without the event: median " << figure(b.median) << " ms, mean " << figure(b.mean)
          << " ms (" << rounds << " saves)" << Qt::endl;
    out() << "ratio: " << QString::number(a.median / b.median, 'f', 3) << " (medians), "
          << QString::number(a.mean / b.mean, 'f', 3) << " (means); goal <= 1.2" << Qt::endl;
    const JournalCheck check = verify_journal(db.connection());
    out() << "journal: " << check.checked << " events, " << (check.whole ? "whole" : "BROKEN") << Qt::endl;
    return check.whole ? 0 : 1;
}

// `count` events of a correction's size written in one transaction, the chain
// computed here as record_event computes it.
void fill(Database &db, qint64 count)
{
    Work w(db.connection());
    const QDateTime start = w.rows(QStringLiteral("select CURRENT_TIMESTAMP from RDB$DATABASE")).value(0).value(0).toDateTime();
    QSqlQuery q(db.connection());
    if (!q.prepare(QStringLiteral("insert into JOURNAL(ID,EVENT_TIME,PC,OS_USER,OPERATOR,KIND,OBJ,NUMTTN,NUM_TC,OBJ_KEY,"
                                  "BEFORE_TEXT,AFTER_TEXT,PREV_DIGEST,DIGEST) values(?,?,?,?,?,?,?,?,?,?,?,?,?,?)")))
        throw DbError(q.lastError().text());
    JournalRow r;
    r.pc = QStringLiteral("yard-1");
    r.os_user = QStringLiteral("oper");
    r.object = QStringLiteral("CAR");
    r.kind = QStringLiteral("CORRECTION");
    r.prev_digest = journal_genesis_digest();
    const QVariant no_text{QMetaType(QMetaType::QString)};
    for (qint64 id = 1; id <= count; ++id) {
        r.id = id;
        r.event_time = start.addMSecs(id);
        r.operator_name = id % 3 ? QStringLiteral("Петрова А.В.") : QString();
        r.numttn = 1000 + id / 20;
        r.num_tc = QString::number(51000000 + id % 99973);
        const QString m = QString::number(50000 + id % 9000);
        r.before_text = QStringLiteral("M=%1.5\nM1=%1.5\nP=0.8312\nPOG_M=%2\nPOG_PROC=0.25\nP_20=0.835\nV1=61000")
                            .arg(m).arg(id % 200);
        r.after_text = QStringLiteral("DENSITY_AT=15\nDENSITY_TYPED=835.0\nM=%1.7\nM1=%1.7\nP=0.8350\nPOG_M=%2\n"
                                      "POG_PROC=0.25\nP_20=835\nV1=61000")
                           .arg(m).arg(id % 200);
        r.digest = journal_digest(r);
        q.bindValue(0, r.id);
        q.bindValue(1, r.event_time);
        q.bindValue(2, r.pc);
        q.bindValue(3, r.os_user);
        q.bindValue(4, r.operator_name.isNull() ? no_text : QVariant(r.operator_name));
        q.bindValue(5, r.kind);
        q.bindValue(6, r.object);
        q.bindValue(7, r.numttn);
        q.bindValue(8, r.num_tc);
        q.bindValue(9, no_text);
        q.bindValue(10, r.before_text);
        q.bindValue(11, r.after_text);
        q.bindValue(12, QString::fromLatin1(r.prev_digest));
        q.bindValue(13, QString::fromLatin1(r.digest));
        if (!q.exec())
            throw DbError(q.lastError().text());
        r.prev_digest = r.digest;
    }
    q.finish();
    w.run(QStringLiteral("update KEYLOCK set ADDED=:N where TNAME='JOURNAL'"), {{QStringLiteral("N"), count}});
    w.commit();
}

int verification(Database &db, const QString &path, qint64 count)
{
    QElapsedTimer t;
    t.start();
    fill(db, count);
    out() << "filled " << count << " events in " << figure(t.elapsed() / 1000.0) << " s" << Qt::endl;
    db.close();
    // zire-audit itself, as an inspector runs it, on a fresh process.
    QProcess audit;
    audit.setProcessChannelMode(QProcess::MergedChannels);
    const double cpu_before = children_cpu_seconds();
    t.start();
    audit.start(QCoreApplication::applicationDirPath() + QStringLiteral("/zire-audit"),
                {QStringLiteral("--verify"), QStringLiteral("--database"), path});
    audit.waitForFinished(-1);
    const double seconds = t.nsecsElapsed() / 1e9;
    // On a shared machine the wall time also holds the waits for the processor.
    const double cpu = children_cpu_seconds() - cpu_before;
    out() << QString::fromLocal8Bit(audit.readAll()).trimmed() << Qt::endl;
    out() << "zire-audit --verify over " << count << " events: " << QString::number(seconds, 'f', 2)
          << " s wall, " << QString::number(cpu, 'f', 2) << " s processor; goal <= 10 s" << Qt::endl;
    return audit.exitCode();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral(
        "Times the correction window's save with its journal event against the same save without it, taken in turn "
        "in one run; with --events, fills a new database's journal with that many events and times zire-audit "
        "--verify over them."));
    cli.addHelpOption();
    const QCommandLineOption rounds_opt(QStringLiteral("rounds"), QStringLiteral("Saves of each kind (default 200)."),
                                        QStringLiteral("n"), QStringLiteral("200"));
    const QCommandLineOption events_opt(QStringLiteral("events"),
                                        QStringLiteral("Events to fill and verify instead (e.g. 1000000)."),
                                        QStringLiteral("n"));
    cli.addOptions({rounds_opt, events_opt});
    cli.process(app);

    QTemporaryDir tmp;
    qputenv("XDG_DATA_HOME", QFile::encodeName(tmp.filePath(QStringLiteral("data"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(tmp.filePath(QStringLiteral("config"))));
    QDir().mkpath(tmp.filePath(QStringLiteral("data/Zire")));
    const QString path = tmp.filePath(QStringLiteral("Zire.gdb"));
    QProcess setup;
    setup.setProcessChannelMode(QProcess::MergedChannels);
    setup.start(QCoreApplication::applicationDirPath() + QStringLiteral("/zire-setup"), {QStringLiteral("--database"), path});
    if (!setup.waitForFinished(300000) || setup.exitCode() != 0) {
        out() << "zire-setup failed: " << setup.readAll() << Qt::endl;
        return 1;
    }
    prepare_firebird_environment();
    out() << "load average before: " << load_average() << Qt::endl;
    Database &db = Database::current();
    int code = 0;
    try {
        db.open(path, {});
        code = cli.isSet(events_opt) ? verification(db, path, cli.value(events_opt).toLongLong())
                                     : correction(db, std::max(1, cli.value(rounds_opt).toInt()));
    } catch (const DbError &e) {
        out() << "zire-journal-bench: " << e.text() << Qt::endl;
        code = 1;
    }
    db.close();
    out() << "load average after: " << load_average() << Qt::endl;
    return code;
}
