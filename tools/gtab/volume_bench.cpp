// zire-volume-bench: times one record's calculation (two volumes and the error) on the supplied database.
#include "database.h"
#include "volume.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <vector>

using namespace zire;
using namespace zire::measure;

static void report(QTextStream &out, const char *what, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    out << what << ", " << ms.size() << " records over 99 heights: median " << QString::number(ms[ms.size() / 2], 'f', 2)
        << " ms, 95th percentile " << QString::number(ms[std::min(ms.size() - 1, ms.size() * 95 / 100)], 'f', 2)
        << " ms, max " << QString::number(ms.back(), 'f', 2) << " ms" << Qt::endl;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral("Times volume_from_level twice and the error query, as the reading does per record."));
    cli.addHelpOption();
    const QCommandLineOption database_opt(QStringLiteral("database"), QStringLiteral("An existing database (default: a new one from zire-setup)."),
                                          QStringLiteral("PATH"));
    const QCommandLineOption rounds_opt(QStringLiteral("rounds"), QStringLiteral("Passes over the 99 heights (default 5; the first warms up)."),
                                        QStringLiteral("n"), QStringLiteral("5"));
    cli.addOptions({database_opt, rounds_opt});
    cli.process(app);
    QTextStream out(stdout);

    QTemporaryDir tmp;
    QString path = cli.value(database_opt);
    if (path.isEmpty()) {
        path = tmp.filePath(QStringLiteral("Zire.gdb"));
        QProcess setup;
        setup.setProcessChannelMode(QProcess::MergedChannels);
        setup.start(QCoreApplication::applicationDirPath() + QStringLiteral("/zire-setup"), {QStringLiteral("--database"), path});
        if (!setup.waitForFinished(300000) || setup.exitCode() != 0) {
            out << "zire-setup failed: " << setup.readAll() << Qt::endl;
            return 1;
        }
    }
    Database &db = Database::current();
    try {
        db.open(path, {});
        // 99 cars of type 1 (9049, top 320 cm) at heights spread over the table, most between rows.
        std::vector<int> heights;
        for (int k = 0; k < 99; ++k)
            heights.push_back(150 + k * 3217 % 31800 + (k % 10) * 7);
        const int rounds = std::max(2, cli.value(rounds_opt).toInt());
        std::vector<double> ms;
        for (int round = 0; round < rounds; ++round) {
            for (int h : heights) {
                QElapsedTimer t;
                t.start();
                const CarVolumes v = volumes_at_reading(db, h, 1, QStringLiteral("12.5"));
                const QString error = measurement_error(db, v, QStringLiteral("12.5"), QStringLiteral("835.5"), h);
                const double elapsed = t.nsecsElapsed() / 1e6;
                if (round > 0)
                    ms.push_back(elapsed);
                if (error.isEmpty())
                    return 1;
            }
        }
        report(out, "one record (two volumes + error), a transaction per query", ms);

        // For comparison: the same statements of a record in one transaction.
        std::vector<QStringList> records;
        for (int h : heights) {
            QStringList statements;
            const CarVolumes v = volumes_at_reading(db, h, 1, QStringLiteral("12.5"), &statements);
            measurement_error(db, v, QStringLiteral("12.5"), QStringLiteral("835.5"), h, &statements);
            records.push_back(statements);
        }
        ms.clear();
        for (int round = 0; round < rounds; ++round) {
            for (const QStringList &statements : records) {
                QElapsedTimer t;
                t.start();
                SqlTransaction tr(db);
                for (const QString &sql : statements) {
                    QSqlQuery q(db.connection());
                    q.setForwardOnly(true);
                    if (!q.exec(sql) || !q.next())
                        throw DbError(sql);
                }
                tr.commit();
                if (round > 0)
                    ms.push_back(t.nsecsElapsed() / 1e6);
            }
        }
        report(out, "the same statements in one transaction a record", ms);
        db.close();
    } catch (const DbError &e) {
        out << "zire-volume-bench: " << e.text() << Qt::endl;
        return 1;
    }
    return 0;
}
