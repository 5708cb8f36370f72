// zire-report-bench: a year's report on completed tasks, from "Печать" to the
// preview's first page and to a whole PDF, and a year's archiving, each against the raw
// statements run through isql-fb on the same database.
#include "../bench/login_environment.h"
#include "../bench/machine_load.h"
#include "archive_store.h"
#include "database.h"
#include "messages.h"
#include "page_painter.h"
#include "page_preview.h"
#include "task_report_layout.h"
#include "task_report_store.h"
#include "task_report_window.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <vector>

using namespace zire;
using zire::bench::children_cpu_seconds;
using zire::bench::process_cpu_seconds;
using namespace zire::reports;

namespace {

QTextStream out(stdout);
// All of 2025, the year fill_year spreads task dates over and the range the report and archiving
// cover.
const QDate year_start(2025, 1, 1), year_end(2025, 12, 31);

bool make_database(const QString &path)
{
    QProcess p;
    // Merged channels, so the failure message carries both of zire-setup's streams. It waits up to
    // five minutes, and any nonzero exit code fails.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/zire-setup"), {QStringLiteral("--database"), path});
    if (!p.waitForFinished(300000) || p.exitCode() != 0) {
        out << "zire-setup failed: " << p.readAll() << Qt::endl;
        return false;
    }
    return true;
}

// Completed tasks of `per_task` tank cars, spread evenly over the year.
void fill_year(Database &db, int tasks, int per_task)
{
    // The product KODNP 1 that every car row refers to.
    db.exec(QStringLiteral("insert into NP(KODNP,NAMENP,CODENP,DEL) values(1,'Бензин АИ-92','0092',0)"));
    db.exec(QStringLiteral("insert into POSTAV(KODSEND,NAMESEND,DEL) values(1,'Лукойл',0)"));
    // One execute block inserts everything on the server. Task i + 1 gets PRIZN 3 and a date
    // i·365/tasks days after 1 January: with 3500 tasks, i = 700 gives 73 days, 15 March. Its cars
    // come from the first per_task rows of RDB$RELATIONS, whose RDB$RELATION_ID gives both the
    // padded car number and NUMZ, so per_task cannot exceed that table's row count.
    db.exec(QStringLiteral(
        "execute block as declare i integer = 0; declare d date; begin while (i < %1) do begin "
        "d = dateadd(:i * 365 / %1 day to date '2025-01-01'); "
        "insert into TTN(KODP,KODMS,DATE1,TIME1,NUMTTN,KOL_TC,TIP_BD,FIO,PRIZN,KODSEND) "
        "values(1,1,:d,'10:15:00',:i+1,%2,1,'Иванов И.И.',3,-1); "
        "insert into TTN_TC(NUMTTN,KODNP,NUM_TC,TIP_TC,PRIZN_TC,DATE1,TIME1,DD,MM,YYYY,HH,NN,HF,HW,T,P,V,M,"
        "NUMTIP_TC,NUM_PK,H_NAK,T_NAK,P_NAK,M_NAK,PLOMBA,V1,M1,VW,POG_PROC,POG_M,PRIZ_HW,PRIZ_P,P_20,KODSEND,"
        "N_NAKLAD,NUMZ,DATEZ,TIMEZ) "
        "select :i+1,1,lpad(c.n,8,'0'),'66',2,:d,'12:00:00',1,1,25,12,0,2850.5+c.n,0,15.5,745.2,80123.4+c.n,"
        "59707.9,1,'PS-1',2851,15,745,59800,'исправна',80123.4,59707.9,0,0.46,274.7,1,0,0,1,'N-'||(:i+1),c.n,:d,"
        "'12:00' from (select first %2 RDB$RELATION_ID as n from RDB$RELATIONS) c; "
        "i = i + 1; end end")
                .arg(tasks)
                .arg(per_task));
}

// Seconds an isql-fb run of `script` takes on the database, connection included.
double isql_seconds(const QString &database, const QString &script, QString *output = nullptr, double *cpu = nullptr)
{
    // The script goes to a temporary file passed with -i; the folder and file are removed on
    // return.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.sql"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return -1;
    f.write(script.toUtf8());
    f.close();
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer t;
    t.start();
    // The change in children_cpu_seconds() across the run is credited to isql-fb.
    const double cpu_before = children_cpu_seconds();
    p.setProcessEnvironment(bench::login_environment());
    // -q is quiet, -b stops at the first error, -ch UTF8 matches the UTF-8 written script, and the
    // login comes from bench::login_environment().
    p.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("-ch"),
                                        QStringLiteral("UTF8"), QStringLiteral("-i"), path, database});
    p.waitForFinished(600000);
    const double s = t.nsecsElapsed() / 1e9;
    if (cpu)
        *cpu = children_cpu_seconds() - cpu_before;
    if (output)
        *output = QString::fromUtf8(p.readAll());
    // −1 signals a nonzero exit; callers subtract and divide these values as they stand.
    return p.exitCode() == 0 ? s : -1;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    // The middle element after sorting; for an even count it takes the upper of the two middles,
    // so 4 values give index 2.
    return v[v.size() / 2];
}

// A quoted ISO date for SQL, such as '2025-12-31'.
QString literal(const QDate &d) { return QStringLiteral("'") + d.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("'"); }

} // namespace

int main(int argc, char **argv)
{
    // A platform set by the caller is kept; otherwise offscreen, so the windows need no display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral("Times a year's report on completed tasks and a year's archiving."));
    cli.addHelpOption();
    const QCommandLineOption tasks_opt(QStringLiteral("tasks"), QStringLiteral("Completed tasks (default 3500)."),
                                       QStringLiteral("n"), QStringLiteral("3500"));
    const QCommandLineOption cars_opt(QStringLiteral("cars"), QStringLiteral("Tank cars per task (default 20)."),
                                      QStringLiteral("n"), QStringLiteral("20"));
    const QCommandLineOption runs_opt(QStringLiteral("runs"), QStringLiteral("Runs timed per case (default 3)."),
                                      QStringLiteral("n"), QStringLiteral("3"));
    const QCommandLineOption report_only_opt(QStringLiteral("report-only"),
                                             QStringLiteral("Time the report only, not the archiving."));
    cli.addOptions({tasks_opt, cars_opt, runs_opt, report_only_opt});
    cli.process(app);
    const int tasks = cli.value(tasks_opt).toInt(), per_task = cli.value(cars_opt).toInt();
    // At least one run, so every median has a value.
    const int runs = std::max(1, cli.value(runs_opt).toInt());

    QTemporaryDir dir;
    Database &db = Database::current();
    const QString year = dir.filePath(QStringLiteral("year.gdb"));
    try {
        if (!make_database(year))
            return 1;
        db.open(year, {});
        QElapsedTimer fill;
        fill.start();
        fill_year(db, tasks, per_task);
        out << "filled " << db.scalar(QStringLiteral("select count(*) from TTN")).toInt() << " tasks, "
            << db.scalar(QStringLiteral("select count(*) from TTN_TC")).toInt() << " tank cars in "
            << fill.elapsed() / 1000.0 << " s" << Qt::endl;
        // Untimed, so REPTTN already exists when the first timed run starts.
        prepare_task_report(Source::Current, year_start, year_end); // REPTTN made once, as at a depot

        // The program: "Печать" in the report window until the preview shows its
        // first page, then its "Сохранить в PDF" until the whole file is written;
        // then the stages apart.
        std::vector<double> first_page, whole_pdf, fill_read, layout, drawing;
        std::vector<double> first_page_cpu, whole_pdf_cpu, fill_read_cpu, layout_cpu, drawing_cpu;
        double cpu = 0;
        int pages = 0, drawn = 0;
        const QString pdf_path = dir.filePath(QStringLiteral("year.pdf"));
        for (int r = 0; r < runs; ++r) {
            // The scripts nest in the order the dialogs open. The report window sets the dates,
            // then starts the clock and CPU mark just before clicking "Печать", so opening the
            // window is not counted. The preview records the first page, then saves the PDF
            // through the scripted file dialog.
            ui::Capture capture;
            TaskReportWindow *w = task_report_window();
            QElapsedTimer t;
            capture.script(QStringLiteral("TF_repTTN"), [&](QDialog &) {
                w->fromDate->setDate(year_start);
                w->toDate->setDate(year_end);
                capture.script(QStringLiteral("TF_prrepTTN"), [&](QDialog &d) {
                    auto &preview = static_cast<PreviewWindow &>(d);
                    // Grabbing the viewport forces it to paint, so the first page is timed as
                    // drawn, not merely laid out.
                    preview.pages->viewport()->grab(); // drawn as the screen shows it
                    first_page.push_back(t.nsecsElapsed() / 1e9);
                    first_page_cpu.push_back(process_cpu_seconds() - cpu);
                    // drawn counts only the pages painted so far; pages counts them all.
                    drawn = int(preview.pages->drawnPages().size());
                    pages = preview.pages->pageCount();
                    QFile::remove(pdf_path); // no question about a file of the run before
                    capture.script(QStringLiteral("SaveFileDialog"), [&](QDialog &save) {
                        static_cast<QFileDialog &>(save).selectFile(pdf_path);
                        save.accept();
                    });
                    preview.savePdfAction->trigger();
                    // Taken right after trigger() returns, which the whole-PDF figure takes to be
                    // the moment the file is written.
                    whole_pdf.push_back(t.nsecsElapsed() / 1e9);
                    whole_pdf_cpu.push_back(process_cpu_seconds() - cpu);
                });
                t.start();
                cpu = process_cpu_seconds();
                w->printButton->click();
            });
            // Returns once the scripted dialogs inside it have run.
            w->showModal();

            // Then the same work is timed stage by stage outside any window: filling and reading
            // REPTTN, laying out the page model, drawing it into a separate PDF.
            t.start();
            cpu = process_cpu_seconds();
            const TaskReport report = prepare_task_report(Source::Current, year_start, year_end);
            fill_read.push_back(t.nsecsElapsed() / 1e9);
            fill_read_cpu.push_back(process_cpu_seconds() - cpu);
            t.start();
            cpu = process_cpu_seconds();
            const Document doc = task_report_document(report);
            layout.push_back(t.nsecsElapsed() / 1e9);
            layout_cpu.push_back(process_cpu_seconds() - cpu);
            t.start();
            cpu = process_cpu_seconds();
            save_pdf(doc, dir.filePath(QStringLiteral("apart.pdf")));
            drawing.push_back(t.nsecsElapsed() / 1e9);
            drawing_cpu.push_back(process_cpu_seconds() - cpu);
        }
        // The size of the last run's PDF from the preview.
        const qint64 pdf_size = QFile(pdf_path).size();
        // Closed before isql-fb connects to the same file.
        db.close();

        // The raw statement through isql-fb, less isql's own start and connection.
        const QString raw_report = QStringLiteral(
            "delete from REPTTN;\n"
            "insert into REPTTN(DATE1,TIME1,NUMTTN,KOL_TC,TIP_BD,FIO,NAMENP,NUM_TC,TIP_TC,HF,T,P,V,M,POG_PROC,POG_M) "
            "select TTN_TC.DATEZ,TTN_TC.TIMEZ,TTN.NUMTTN,KOL_TC,case TIP_BD when 1 then 'Стандартная' when 2 then "
            "'Операторская' else '' end,FIO,substring(NAMENP from 1 for 30),NUM_TC,TIP_TC,HF,T,P,V,M,POG_PROC,POG_M "
            "from TTN,TTN_TC,NP where TTN.NUMTTN=TTN_TC.NUMTTN and NP.KODNP = TTN_TC.KODNP and  TTN.DATE1>=%1 and "
            "TTN.DATE1<=%2 and PRIZN =3 order by TTN.NUMTTN,NUM_TC;\ncommit;\n")
                                       .arg(literal(year_start), literal(year_end));
        std::vector<double> raw, connect, raw_cpu, connect_cpu;
        for (int r = 0; r < runs; ++r) {
            double c = 0;
            // A script of only commit measures isql's start and connection. Subtracting its median
            // from the report script's median leaves the statement: for example, 2.4 s − 0.3 s
            // gives 2.1 s.
            connect.push_back(isql_seconds(year, QStringLiteral("commit;\n"), nullptr, &c));
            connect_cpu.push_back(c);
            raw.push_back(isql_seconds(year, raw_report, nullptr, &c));
            raw_cpu.push_back(c);
        }
        const double raw_statement = median(raw) - median(connect);
        out << "year's report, " << tasks * per_task << " tank cars, " << pages << " pages (medians of " << runs
            << "):" << Qt::endl;
        out << "  REPTTN filled and read back:          " << median(fill_read) << " s" << Qt::endl;
        out << "  page model laid out:                  " << median(layout) << " s" << Qt::endl;
        out << "  page model drawn into a PDF:          " << median(drawing) << " s" << Qt::endl;
        out << "  \"Печать\" to the preview's first page: " << median(first_page) << " s (" << drawn
            << " pages drawn)" << Qt::endl;
        out << "  \"Печать\" to a whole PDF:              " << median(whole_pdf) << " s (" << pdf_size / 1024
            << " KiB, through the preview's \"Сохранить в PDF\")" << Qt::endl;
        out << "  raw insert ... select through isql-fb: " << median(raw) << " s, of which isql's start and "
            << "connection " << median(connect) << " s: the statement " << raw_statement << " s" << Qt::endl;
        // Each program figure is divided by the statement's own time, so 3.0 means the program
        // took three times as long as the bare insert … select.
        out << "  program / raw statement: fill " << median(fill_read) / raw_statement << ", first page "
            << median(first_page) / raw_statement << ", PDF " << median(whole_pdf) / raw_statement << Qt::endl;
        const double raw_statement_cpu = median(raw_cpu) - median(connect_cpu);
        out << "  CPU seconds, every thread (less the clock's waits for the disk and for other programs):" << Qt::endl;
        out << "    fill and read back " << median(fill_read_cpu) << ", layout " << median(layout_cpu) << ", PDF drawing "
            << median(drawing_cpu) << ", \"Печать\" to the first page " << median(first_page_cpu) << ", to a whole PDF "
            << median(whole_pdf_cpu) << Qt::endl;
        out << "    raw statement " << raw_statement_cpu << " (isql " << median(raw_cpu) << " less its start "
            << median(connect_cpu) << "); program / raw: first page " << median(first_page_cpu) / raw_statement_cpu
            << ", PDF " << median(whole_pdf_cpu) / raw_statement_cpu << Qt::endl;

        if (cli.isSet(report_only_opt))
            return 0;

        // Archiving the year, on fresh copies of the same database.
        std::vector<double> program, raw_archive;
        QStringList raw_statements{
            QStringLiteral("insert into TTN_TCY select * from TTN_TC where TTN_TC.NUMTTN in (select NUMTTN from TTN "
                           "where PRIZN=3 and TTN.DATE1<=%1);"),
            QStringLiteral("commit;"),
            QStringLiteral("insert into TTN_Y select * from TTN where PRIZN=3 and DATE1 <=%1;"),
            QStringLiteral("commit;"),
            QStringLiteral("delete from TTN_TC  where TTN_TC.NUMTTN in (select NUMTTN from TTN where PRIZN=3 and "
                           "TTN.DATE1<=%1);"),
            QStringLiteral("commit;"),
            QStringLiteral("delete from TTN where PRIZN=3 and DATE1<=%1;"),
            QStringLiteral("commit;"),
        };
        // Every placeholder is %1, so one arg() puts the same date literal into all four
        // statements.
        const QString raw_archive_script = raw_statements.join(QLatin1Char('\n')).arg(literal(year_end)) + QLatin1Char('\n');
        int moved = 0;
        for (int r = 0; r < runs; ++r) {
            const QString a = dir.filePath(QStringLiteral("a.gdb")), b = dir.filePath(QStringLiteral("b.gdb"));
            QFile::remove(a);
            QFile::remove(b);
            QFile::copy(year, a);
            QFile::copy(year, b);
            db.open(a, {});
            QElapsedTimer t;
            t.start();
            // Keeps the car count of the last run, printed below.
            moved = archive_completed_tasks(year_end).cars;
            program.push_back(t.nsecsElapsed() / 1e9);
            db.close();
            // isql's start is taken out using the median measured for the report.
            raw_archive.push_back(isql_seconds(b, raw_archive_script) - median(connect));
        }
        out << "archiving a year, " << moved << " tank cars (medians of " << runs << "):" << Qt::endl;
        out << "  program, one transaction:             " << median(program) << " s" << Qt::endl;
        out << "  four raw statements through isql-fb:  " << median(raw_archive) << " s (less isql's start)" << Qt::endl;
        out << "  program / raw: " << median(program) / median(raw_archive) << Qt::endl;
    } catch (const DbError &e) {
        out << "database error: " << e.text() << Qt::endl;
        return 1;
    }
    return 0;
}
