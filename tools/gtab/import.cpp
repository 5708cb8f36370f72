// zire-gtab --import: adds a depot's own calibration tables from a CSV file to an existing database.
#include "import.h"

#include "calibration_csv.h"
#include "calibration_plot.h"
#include "calibration_store.h"
#include "database.h"
#include "inifile.h"
#include "paths.h"

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTextStream>

#include <optional>

using namespace zire;
using namespace zire::measure;

namespace {

QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

} // namespace

int run_import(int argc, char **argv)
{
    // The plot is painted on an image; no window and no display are needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral(
        "Adds tank-car types from a CSV file (type;height_cm;litres, a header line, ';' or ',', UTF-8 or\n"
        "Windows-1251) to an existing Zire database: one GTAB column and one TIPTC row per type.\n"
        "Close Zire first. Every check runs before anything is written."));
    cli.addHelpOption();
    const QCommandLineOption import_opt(QStringLiteral("import"), QStringLiteral("The CSV file to import."), QStringLiteral("FILE.csv"));
    const QCommandLineOption database_opt(QStringLiteral("database"), QStringLiteral("The database (default <data folder>/Zire.gdb)."),
                                          QStringLiteral("PATH"));
    const QCommandLineOption replace_opt(QStringLiteral("replace"), QStringLiteral("Replace the table of a type that exists."));
    const QCommandLineOption nominal_opt(QStringLiteral("nominal"),
                                         QStringLiteral("Refuse a full volume that misses LITRES by more than 0.4 %."),
                                         QStringLiteral("LITRES"));
    const QCommandLineOption force_opt(QStringLiteral("force"), QStringLiteral("Import although the full volume misses --nominal."));
    const QCommandLineOption plot_opt(QStringLiteral("plot"), QStringLiteral("Draw the curves into a PNG file."), QStringLiteral("FILE.png"));
    const QCommandLineOption dry_opt(QStringLiteral("dry-run"), QStringLiteral("Check (and plot) without writing."));
    cli.addOptions({import_opt, database_opt, replace_opt, nominal_opt, force_opt, plot_opt, dry_opt});
    cli.process(app);
    if (!cli.isSet(import_opt) || !cli.positionalArguments().isEmpty()) {
        err() << "usage: zire-gtab --import FILE.csv [--database PATH] [--replace] [--nominal LITRES] [--force] "
                 "[--plot FILE.png] [--dry-run]"
              << Qt::endl;
        return 2;
    }
    std::optional<double> nominal;
    if (cli.isSet(nominal_opt)) {
        bool ok = false;
        nominal = cli.value(nominal_opt).toDouble(&ok);
        if (!ok || *nominal <= 0) {
            err() << "zire-gtab: --nominal wants a positive number of litres" << Qt::endl;
            return 2;
        }
    }

    const QString csv = cli.value(import_opt);
    QFile file(csv);
    if (!file.open(QIODevice::ReadOnly)) {
        err() << "zire-gtab: cannot read " << csv << Qt::endl;
        return 1;
    }
    QString login;
    const QString database = cli.isSet(database_opt) ? cli.value(database_opt) : data_file(QStringLiteral("Zire.gdb"));
    try {
        const QVector<CalibrationTable> tables = read_calibration_csv(file.readAll(), nominal, cli.isSet(force_opt));
        if (!QFileInfo::exists(database) && !database.contains(QLatin1Char(':'))) {
            err() << "zire-gtab: no database " << database << Qt::endl;
            return 1;
        }
        IniFile ini(ini_path());
        ini.load();
        // A new type adds a column to GTAB, which only the server's administrator
        // may do on a shared server: ISC_USER/ISC_PASSWORD, as zire-setup takes them,
        // come before the INI file's login of Zire.
        const bool administrator = qEnvironmentVariableIsSet("ISC_USER");
        const DbCredentials credentials =
            administrator ? DbCredentials{qEnvironmentVariable("ISC_USER"), qEnvironmentVariable("ISC_PASSWORD")}
                          : DbCredentials{ini.value(ini_section, QStringLiteral("DbUser"), QStringLiteral("SYSDBA")),
                                          ini.value(ini_section, QStringLiteral("DbPassword"), QStringLiteral("quietfrog"))};
        login = credentials.user;
        Database &db = Database::current();
        open_with_server_fallback(db, database, credentials);

        // The checks against the database run (as a dry run) before the plot and before any write.
        QVector<ImportedType> plan = import_calibration_tables(db, tables, cli.isSet(replace_opt), true);
        if (cli.isSet(plot_opt)) {
            QVector<PlotCurve> curves;
            for (const StoredType &t : stored_types(db))
                curves.append({t.name, t.litres, false});
            for (const CalibrationTable &t : tables)
                curves.append({t.name, t.litres, true});
            const QImage image = plot_calibration_curves(curves, QFileInfo(csv).fileName() + QStringLiteral(" and the types of ")
                                                                     + QFileInfo(database).fileName());
            if (!image.save(cli.value(plot_opt), "PNG")) {
                err() << "zire-gtab: cannot write " << cli.value(plot_opt) << Qt::endl;
                return 1;
            }
        }
        if (!cli.isSet(dry_opt))
            plan = import_calibration_tables(db, tables, cli.isSet(replace_opt), false);
        for (int k = 0; k < plan.size(); ++k) {
            const ImportedType &it = plan[k];
            out() << "zire-gtab: " << (cli.isSet(dry_opt) ? "checked" : it.replaced ? "replaced" : "imported") << " type "
                  << it.name << " (TIPTC.NUM=" << it.num << ", GTAB column " << it.column << "): top " << tables[k].top_cm
                  << " cm, full " << tables[k].full() << " l" << Qt::endl;
        }
        if (cli.isSet(dry_opt))
            out() << "zire-gtab: nothing written (--dry-run)" << Qt::endl;
        db.close();
        return 0;
    } catch (const CalibrationFileError &e) {
        err() << csv << ':' << (e.line() > 0 ? QString::number(e.line()) + QLatin1Char(':') : QString()) << ' ' << e.text()
              << Qt::endl;
    } catch (const DbError &e) {
        err() << "zire-gtab: " << database << ": " << e.text() << Qt::endl;
        if (e.text().contains(QLatin1String("no permission"), Qt::CaseInsensitive))
            err() << "zire-gtab: the login " << login << " may not change the structure of the database; "
                  << "the server's administrator must run zire-gtab --import with ISC_USER and ISC_PASSWORD "
                     "in the environment"
                  << Qt::endl;
    }
    err() << "zire-gtab: nothing written" << Qt::endl;
    Database::current().close();
    return 1;
}
