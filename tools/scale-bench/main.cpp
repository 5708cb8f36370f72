// zire-scale-bench: Zire over ten years of a busy depot, about a million tank
// cars in the current and archive tables. Start-up, the task list over a year,
// the correction window, the acceptance act of a day and the report on a
// year's completed tasks (those two from the current tables and from the
// archive) are each timed from the menu item to the window shown and filled,
// each in a fresh process of this bench, so that each peak RSS is that case's own.
#include "../bench/login_environment.h"
#include "../bench/machine_load.h"
#include "act_windows.h"
#include "correction_window.h"
#include "database.h"
#include "main_window.h"
#include "messages.h"
#include "page_preview.h"
#include "row_list.h"
#include "settings_files.h"
#include "task_list_window.h"
#include "task_report_layout.h"
#include "task_report_store.h"
#include "task_report_window.h"

#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

using namespace zire;

namespace {

QTextStream out(stdout);

// Ten years of a depot taking about 100 000 tank cars a year, in tasks of 20;
// the last year in the current tables, the nine before it archived.
constexpr int cars_per_task = 20;
constexpr int big_task_cars = 100; // one train, one waybill, read today: the act's case
constexpr int days = 3650;
constexpr int tasks_per_statement = 500;

constexpr double rss_goal_mb = 250, open_goal_ms = 2000;

const QStringList cases{QStringLiteral("startup"),       QStringLiteral("task-list"),   QStringLiteral("correction"),
                        QStringLiteral("act"),           QStringLiteral("act-archive"), QStringLiteral("report"),
                        QStringLiteral("report-archive")};

// A field of /proc/self/status, in kB.
qint64 status_kb(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray name = QByteArray(field) + ':';
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(name))
            return line.mid(name.size()).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Decimal megabytes, as the goal is written.
double mb(qint64 kb)
{
    return double(kb) * 1024.0 / 1e6;
}

bool run_tool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setProcessEnvironment(bench::login_environment());
    p.start(program, args);
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        out << program << ' ' << args.join(QLatin1Char(' ')) << " failed: " << p.readAll() << Qt::endl;
        return false;
    }
    return true;
}

// Tasks [first, last) of `per_task` cars each into `tasks`/`cars`, task i read on
// start + i * span / total days; every task completed, one waybill per task.
QString fill_statement(const QString &tasks, const QString &cars, qint64 first, qint64 last, int per_task,
                       const QDate &start, int span, qint64 total)
{
    return QStringLiteral(
               "execute block as declare i bigint = %1; declare j integer; declare d date; "
               "declare s integer; declare p integer; begin while (i < %2) do begin "
               "d = dateadd(cast(:i * %3 / %4 as integer) day to date '%5'); "
               "s = mod(:i, 3) + 1; p = mod(:i, 4) + 1; "
               "insert into %6(KODP,KODMS,DATE1,TIME1,NUMTTN,KOL_TC,TIP_BD,FIO,PRIZN,KODSEND) "
               "values(1,1,:d,'08:15:00',:i+1,%7,iif(mod(:i,10)=0,2,1),"
               "iif(mod(:i,2)=0,'Иванов И.И.','Петрова А.С.'),3,-1); "
               "j = 0; while (j < %7) do begin "
               "insert into %8(NUMTTN,KODNP,NUM_TC,TIP_TC,PRIZN_TC,DATE1,TIME1,DD,MM,YYYY,HH,NN,HF,HW,T,P,V,M,"
               "NUMTIP_TC,NUM_PK,H_NAK,T_NAK,P_NAK,M_NAK,PLOMBA,V1,M1,VW,POG_PROC,POG_M,PRIZ_HW,PRIZ_P,P_20,KODSEND,"
               "N_NAKLAD,NUMZ,DATEZ,TIMEZ) "
               "values(:i+1,:p,lpad(mod(:i*%7+:j,100000000),8,'0'),'66',2,:d,'12:00:00',extract(day from :d),"
               "extract(month from :d),mod(extract(year from :d),100),12,0,2850.5+mod(:j*37,300),0,15.5,745.2,"
               "80123.4+:j,59707.9+:j,1,'PS-1',2851,15,745,59800,'исправна',80123.4+:j,59707.9+:j,0,0.46,274.7,1,"
               "iif(mod(:i,7)=0,1,0),0,:s,'N-'||(:i+1),:j+1,:d,'12:00'); "
               "j = j + 1; end i = i + 1; end end")
        .arg(first)
        .arg(last)
        .arg(span)
        .arg(total)
        .arg(start.toString(Qt::ISODate), tasks)
        .arg(per_task)
        .arg(cars);
}

// The depot's reference rows, then the ten years.
void fill(Database &db, int cars)
{
    for (const QString &sql : {
             QStringLiteral("insert into NP(KODNP,NAMENP,CODENP,DEL) values(1,'Бензин АИ-92','0092',0)"),
             QStringLiteral("insert into NP(KODNP,NAMENP,CODENP,DEL) values(2,'Бензин АИ-95','0095',0)"),
             QStringLiteral("insert into NP(KODNP,NAMENP,CODENP,DEL) values(3,'Дизельное топливо','0050',0)"),
             QStringLiteral("insert into NP(KODNP,NAMENP,CODENP,DEL) values(4,'Мазут','0100',0)"),
             QStringLiteral("insert into POSTAV(KODSEND,NAMESEND,DEL) values(1,'Лукойл',0)"),
             QStringLiteral("insert into POSTAV(KODSEND,NAMESEND,DEL) values(2,'Роснефть',0)"),
             QStringLiteral("insert into POSTAV(KODSEND,NAMESEND,DEL) values(3,'Газпромнефть',0)"),
             QStringLiteral("insert into XRAN(NAMEX,ADDR,TEL,FAX,PR) "
                            "values('Нефтебаза','ул. Заводская, 1','123-45-67','123-45-68',1)"),
             QStringLiteral("insert into XRAN(NAMEX,ADDR,TEL,FAX,PR) "
                            "values('Топливная компания','ул. Мира, 5','765-43-21','765-43-22',2)"),
             QStringLiteral("insert into STN values('Сортировочная')"),
             QStringLiteral("insert into ADDRPULT(KODP,PORT,ADDR,POWERPK,TEK_P,DEL) values(1,'COM1',1,0,1,0)"),
             QStringLiteral("insert into MSHTOK(KODMS,KODP,N_MS,N_KANAL,POWER,VERSPO,TEK,DEL) values(1,1,1,1,0,0,1,0)"),
         })
        db.exec(sql);

    const qint64 tasks = std::max(10, cars / cars_per_task);
    const qint64 archived = tasks - tasks / 10;
    const QDate today = QDate::currentDate(), start = today.addDays(1 - days);
    QElapsedTimer t;
    t.start();
    for (qint64 first = 0; first < tasks; first += tasks_per_statement) {
        const qint64 last = std::min(tasks, first + tasks_per_statement);
        // A statement never straddles the archive's edge.
        const qint64 end = first < archived ? std::min(last, archived) : last;
        const bool archive = first < archived;
        db.exec(fill_statement(archive ? QStringLiteral("TTN_Y") : QStringLiteral("TTN"),
                               archive ? QStringLiteral("TTN_TCY") : QStringLiteral("TTN_TC"), first, end,
                               cars_per_task, start, days, tasks));
        if (end != last)
            db.exec(fill_statement(QStringLiteral("TTN"), QStringLiteral("TTN_TC"), end, last, cars_per_task, start,
                                   days, tasks));
        if ((first / tasks_per_statement) % 10 == 9 || last == tasks)
            out << "  " << last * cars_per_task << " tank cars, " << t.elapsed() / 1000 << " s" << Qt::endl;
    }
    // The big task, read today.
    db.exec(
        fill_statement(QStringLiteral("TTN"), QStringLiteral("TTN_TC"), tasks, tasks + 1, big_task_cars, today, 0, 1));
    db.exec(QStringLiteral("delete from NUMTTN"));
    db.exec(QStringLiteral("insert into NUMTTN values(%1)").arg(tasks + 2));
}

qint32 big_task(Database &db)
{
    return db.scalar(QStringLiteral("select max(NUMTTN) from TTN")).toInt();
}

// --- one case, in a process of its own ---------------------------------------------------------

// A span of the clock and of this process's processor time, every thread (the
// embedded engine's and the report's worker too): on a machine shared with
// others the processor time moves less than the clock does.
struct Span {
    double ms = -1, cpu_ms = -1;
};

double cpu_ms_now() { return bench::process_cpu_seconds() * 1e3; }

class Clock
{
public:
    void start()
    {
        timer_.start();
        cpu_ = cpu_ms_now();
    }
    Span elapsed() const { return {timer_.nsecsElapsed() / 1e6, cpu_ms_now() - cpu_}; }

private:
    QElapsedTimer timer_;
    double cpu_ = 0;
};

struct Figure {
    Span open;
    QString detail;
};

// The window named `window` opened by the menu item `item`; `drive` runs when
// it shows and sets the span to the moment it is shown and filled.
Span open_by_menu(MainWindow &main, ui::Capture &capture, const QString &item, const QString &window,
                  const std::function<void(QDialog &, Clock &, Span &)> &drive)
{
    Clock t;
    Span span;
    capture.script(window, [&](QDialog &d) { drive(d, t, span); });
    QAction *action = main.findChild<QAction *>(item);
    if (!action)
        return {};
    t.start();
    action->trigger();
    return span;
}

// What the screen shows, drawn: a window is open when it is painted.
Span painted(QWidget &w, const Clock &t)
{
    w.grab();
    return t.elapsed();
}

int measure_case(const QString &what, const QString &database)
{
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + QStringLiteral("/data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/config")));
    QDir().mkpath(home.path() + QStringLiteral("/data/Zire"));
    // Zire opens its own Zire.gdb: the depot's database under that name.
    if (!QFile::link(QFileInfo(database).absoluteFilePath(), home.path() + QStringLiteral("/data/Zire/Zire.gdb"))) {
        out << "cannot link the database" << Qt::endl;
        return 1;
    }
    write_settings_ints(QStringLiteral("VP.dat"), {0});
    write_settings_bytes(QStringLiteral("TFD.dat"), pack_int32({0, 1}) + QByteArray(250, '\0'));

    ui::Capture capture; // no port on COM1: its message is recorded, not shown
    Figure f;
    const qint64 before_kb = status_kb("VmRSS");
    Clock t;
    t.start();
    MainWindow main;
    main.show();
    main.start();
    QCoreApplication::processEvents();
    const Span startup = painted(main, t);
    const qint64 started_kb = status_kb("VmRSS");
    const QDate today = QDate::currentDate();

    if (what == QLatin1String("startup")) {
        f.open = startup;
        f.detail = QStringLiteral("RSS %1 MB before the main window").arg(mb(before_kb), 0, 'f', 0);
    } else if (what == QLatin1String("task-list")) {
        // "Просмотр": yesterday and today, then the period set to the whole year.
        int tasks = 0, cars = 0;
        Span first;
        f.open = open_by_menu(main, capture, QStringLiteral("N_viewt"), QStringLiteral("TF_editTC"),
                              [&](QDialog &d, Clock &timer, Span &ms) {
                                  auto &w = static_cast<tasks::TaskListWindow &>(d);
                                  first = painted(w, timer);
                                  w.fromDate->setDate(today.addYears(-1));
                                  ms = painted(w, timer);
                                  tasks = w.taskList->rowCount();
                                  cars = w.tankCarList->rowCount();
                              });
        f.detail = QStringLiteral("%1 tasks listed, %2 cars of the current one; the two days' list %3 ms")
                       .arg(tasks)
                       .arg(cars)
                       .arg(first.ms, 0, 'f', 0);
    } else if (what == QLatin1String("correction")) {
        int tasks = 0, cars = 0;
        Span filter, last;
        f.open = open_by_menu(main, capture, QStringLiteral("N_vvplot"), QStringLiteral("TF_vvplot"),
                              [&](QDialog &d, Clock &timer, Span &ms) {
                                  auto &w = static_cast<measure::CorrectionWindow &>(d);
                                  ms = painted(w, timer);
                                  tasks = w.taskList->rowCount();
                                  // The last task, then a tank car's number typed into the filter.
                                  Clock step;
                                  step.start();
                                  w.taskList->goLast();
                                  w.openCurrentTask();
                                  last = painted(w, step);
                                  step.start();
                                  w.filterEdit->setText(QStringLiteral("0"));
                                  filter = painted(w, step);
                                  cars = w.carList->rowCount();
                              });
        // The slowest of the three counts, as in the act's case.
        if (f.open.ms >= 0 && last.ms >= 0 && filter.ms >= 0)
            for (const Span &span : {last, filter})
                if (span.ms > f.open.ms)
                    f.open = span;
        f.detail = QStringLiteral("%1 completed tasks listed; the last task %2 ms, a filter typed %3 ms (%4 cars)")
                       .arg(tasks)
                       .arg(last.ms, 0, 'f', 0)
                       .arg(filter.ms, 0, 'f', 0)
                       .arg(cars);
    } else if (what == QLatin1String("act") || what == QLatin1String("act-archive")) {
        // "Акт приемки": current data over yesterday and today with the big task
        // picked, or archive data over the last archived day with its first task;
        // "Подробнее" to its list, then "Печать" to the preview. The case counts
        // its slowest window.
        const bool archive = what == QLatin1String("act-archive");
        Database &db = Database::current();
        const QDate day = archive ? db.scalar(QStringLiteral("select max(DATE1) from TTN_Y")).toDate() : today;
        const qint32 task = archive ? db.scalar(QStringLiteral("select min(NUMTTN) from TTN_Y where DATE1 = :D"),
                                                {{QStringLiteral("D"), day}})
                                          .toInt()
                                    : big_task(db);
        int tasks = 0, details = 0, rows = 0, pages = 0;
        Span window, details_shown, act;
        open_by_menu(main, capture, QStringLiteral("N_akt"), QStringLiteral("TF_repaktpriem"),
                     [&](QDialog &d, Clock &timer, Span &) {
                         auto &w = static_cast<reports::ActWindow &>(d);
                         if (archive) {
                             w.fromDate->setDate(day.addDays(-1));
                             w.toDate->setDate(day);
                             w.archiveData->click();
                         }
                         window = painted(w, timer);
                         tasks = w.taskList->rowCount();
                         if (!w.taskList->locate(QStringLiteral("NUMTTN"), task))
                             return;
                         w.reopenConsignments();
                         capture.script(QStringLiteral("TF_viewakt"), [&](QDialog &v) {
                             details_shown = painted(v, timer);
                             details = reports::waybill_cars_window()->carList->rowCount();
                         });
                         timer.start();
                         w.detailsButton->click();
                         capture.script(QStringLiteral("TF_aktpriem"), [&](QDialog &preview) {
                             auto &p = static_cast<reports::PreviewWindow &>(preview);
                             p.pages->viewport()->grab();
                             act = painted(p, timer);
                             pages = int(p.document().pages.size());
                         });
                         timer.start();
                         w.printButton->click();
                         rows = db.scalar(QStringLiteral("select count(*) from REPAKTP")).toInt();
                     });
        // A window that never showed fails the case; otherwise the slowest counts.
        if (window.ms >= 0 && details_shown.ms >= 0 && act.ms >= 0)
            for (const Span &span : {window, details_shown, act})
                if (span.ms > f.open.ms)
                    f.open = span;
        f.detail = QStringLiteral("the window %1 ms with %2 tasks; \"Подробнее\" %3 ms (%4 cars of the waybill); "
                                  "the act of task %5 %6 ms: %7 tank cars, %8 pages")
                       .arg(window.ms, 0, 'f', 0)
                       .arg(tasks)
                       .arg(details_shown.ms, 0, 'f', 0)
                       .arg(details)
                       .arg(task)
                       .arg(act.ms, 0, 'f', 0)
                       .arg(rows)
                       .arg(pages);
    } else if (what == QLatin1String("report") || what == QLatin1String("report-archive")) {
        // "Отчеты по заданиям" over the last year, or the archive's last year,
        // "Печать" to the preview's first page.
        const bool archive = what == QLatin1String("report-archive");
        const QDate to = archive ? today.addYears(-1).addDays(-1) : today;
        int pages = 0;
        f.open = open_by_menu(main, capture, QStringLiteral("N_repttn"), QStringLiteral("TF_repTTN"),
                              [&](QDialog &d, Clock &timer, Span &ms) {
                                  auto &w = static_cast<reports::TaskReportWindow &>(d);
                                  w.fromDate->setDate(to.addYears(-1));
                                  w.toDate->setDate(to);
                                  (archive ? w.archiveData : w.currentData)->click();
                                  capture.script(QStringLiteral("TF_prrepTTN"), [&](QDialog &preview) {
                                      auto &p = static_cast<reports::PreviewWindow &>(preview);
                                      p.pages->viewport()->grab();
                                      ms = painted(p, timer);
                                      pages = p.pages->pageCount();
                                  });
                                  timer.start(); // from "Печать"
                                  w.printButton->click();
                              });
        f.detail = QStringLiteral("%1 pages").arg(pages);
    } else if (what == QLatin1String("report-stages")) {
        // The same year's report taken apart, in this thread: the rows read back
        // from REPTTN, then the whole document laid out, each with the memory it keeps.
        Clock step;
        step.start();
        const qint64 kb0 = status_kb("VmRSS");
        const reports::TaskReport report =
            reports::prepare_task_report(reports::Source::Current, today.addYears(-1), today);
        const Span read = step.elapsed();
        const qint64 kb1 = status_kb("VmRSS");
        step.start();
        const reports::Document doc = reports::task_report_document(report);
        const Span layout = step.elapsed();
        const qint64 kb2 = status_kb("VmRSS");
        qint64 items = 0, texts = 0;
        for (const reports::Page &page : doc.pages) {
            items += page.size();
            for (const reports::Item &item : page.items())
                texts += item.kind == reports::Item::Kind::Text;
        }
        f.open = {read.ms + layout.ms, read.cpu_ms + layout.cpu_ms};
        f.detail = QStringLiteral("%1 rows filled into REPTTN and read back in %2, +%3 MB kept (%4 bytes a row); "
                                  "laid out in %5 into %6 pages, %7 items (%8 texts, %9 bytes an item), +%10 MB kept")
                       .arg(report.rows.size())
                       .arg(QStringLiteral("%1 ms (%2 ms of processor time)")
                                .arg(read.ms, 0, 'f', 0)
                                .arg(read.cpu_ms, 0, 'f', 0))
                       .arg(mb(kb1 - kb0), 0, 'f', 0)
                       .arg(report.rows.isEmpty() ? 0 : (kb1 - kb0) * 1024 / report.rows.size())
                       .arg(QStringLiteral("%1 ms (%2 ms of processor time)")
                                .arg(layout.ms, 0, 'f', 0)
                                .arg(layout.cpu_ms, 0, 'f', 0))
                       .arg(doc.pages.size())
                       .arg(items)
                       .arg(texts)
                       .arg(items ? (kb2 - kb1) * 1024 / items : 0)
                       .arg(mb(kb2 - kb1), 0, 'f', 0);
    } else {
        out << "unknown case " << what << Qt::endl;
        return 1;
    }
    main.finish();
    const QStringList unexpected = capture.unexpected;
    // One line for the bench that started this process: figures first, then words.
    out << "result " << f.open.ms << ' ' << f.open.cpu_ms << ' ' << status_kb("VmHWM") << ' ' << started_kb << ' '
        << f.detail;
    if (!unexpected.isEmpty())
        out << "; unexpected: " << unexpected.join(QStringLiteral(", "));
    out << Qt::endl;
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser cli;
    cli.setApplicationDescription(
        QStringLiteral("Times Zire's start-up and windows over ten years of a busy depot, each with its peak RSS."));
    cli.addHelpOption();
    const QCommandLineOption cars_opt(QStringLiteral("cars"), QStringLiteral("Tank cars to make (default 1000000)."),
                                      QStringLiteral("n"), QStringLiteral("1000000"));
    const QCommandLineOption database_opt(
        QStringLiteral("database"), QStringLiteral("The database: reused when it exists, else made there and kept."),
        QStringLiteral("path"));
    const QCommandLineOption keep_opt(QStringLiteral("keep"),
                                      QStringLiteral("Keep the database made and print its path."));
    const QCommandLineOption measure_opt(
        QStringLiteral("measure"),
        QStringLiteral("Measure one case in this process: %1 or report-stages.").arg(cases.join(QStringLiteral(", "))),
        QStringLiteral("case"));
    const QCommandLineOption only_opt(QStringLiteral("case"), QStringLiteral("Measure only this case (repeatable)."),
                                      QStringLiteral("case"));
    cli.addOptions({cars_opt, database_opt, keep_opt, measure_opt, only_opt});
    cli.process(app);

    try {
        if (cli.isSet(measure_opt))
            return measure_case(cli.value(measure_opt), cli.value(database_opt));

        QTemporaryDir dir;
        QString path = cli.value(database_opt);
        if (path.isEmpty()) {
            path = dir.filePath(QStringLiteral("depot.gdb"));
            dir.setAutoRemove(!cli.isSet(keep_opt));
        }
        path = QFileInfo(path).absoluteFilePath();
        Database &db = Database::current();
        if (QFile::exists(path)) {
            out << "reusing " << path << Qt::endl;
        } else {
            const int cars = cli.value(cars_opt).toInt();
            out << "making " << path << " with about " << cars << " tank cars" << Qt::endl;
            QElapsedTimer t;
            t.start();
            const QString bin = QCoreApplication::applicationDirPath();
            // Made under another name and renamed once whole: a run that dies
            // midway leaves no half-filled database for the next to reuse.
            const QString making = path + QStringLiteral(".making");
            QFile::remove(making);
            if (!run_tool(bin + QStringLiteral("/zire-setup"), {QStringLiteral("--database"), making}))
                return 1;
            const double setup_s = t.elapsed() / 1000.0;
            // No disk sync per page while filling: the file is worthless if this run dies anyway.
            if (!run_tool(QStringLiteral("gfix"), {QStringLiteral("-write"), QStringLiteral("async"), making}))
                return 1;
            db.open(making, {});
            fill(db, cars);
            db.close();
            if (!run_tool(QStringLiteral("gfix"), {QStringLiteral("-write"), QStringLiteral("sync"), making})
                || !QFile::rename(making, path))
                return 1;
            out << "made in " << t.elapsed() / 1000.0 << " s (set-up " << setup_s << " s)" << Qt::endl;
        }
        if (cli.isSet(keep_opt) || cli.isSet(database_opt))
            out << "database kept: " << path << Qt::endl;
        db.open(path, {});
        const auto count = [&](const char *table) {
            return db.scalar(QStringLiteral("select count(*) from ") + QLatin1String(table)).toLongLong();
        };
        out << "current: " << count("TTN") << " tasks, " << count("TTN_TC") << " tank cars; archive: " << count("TTN_Y")
            << " tasks, " << count("TTN_TCY") << " tank cars; file " << QFileInfo(path).size() / 1000000 << " MB"
            << Qt::endl;
        db.close();

        const QStringList chosen = cli.isSet(only_opt) ? cli.values(only_opt) : cases;
        bool met = true;
        for (const QString &c : chosen) {
            QProcess p;
            p.setProcessChannelMode(QProcess::SeparateChannels);
            p.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--measure"), c, QStringLiteral("--database"), path});
            if (!p.waitForFinished(1200000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
                out << c << ": failed: " << p.readAllStandardOutput() << p.readAllStandardError() << Qt::endl;
                met = false;
                continue;
            }
            QString result;
            for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')))
                if (line.startsWith(QLatin1String("result ")))
                    result = line;
            const QStringList parts = result.split(QLatin1Char(' '));
            if (parts.size() < 5) {
                out << c << ": no result" << Qt::endl;
                met = false;
                continue;
            }
            const double ms = parts[1].toDouble(), cpu = parts[2].toDouble();
            const double peak = mb(parts[3].toLongLong()), started = mb(parts[4].toLongLong());
            // The stages of the report are no window: only their memory is held to the goal.
            const bool ok = ms >= 0 && (ms <= open_goal_ms || c == QLatin1String("report-stages")) && peak >= 0
                            && peak <= rss_goal_mb;
            met = met && ok;
            out << c << ": open " << qRound(ms) << " ms (" << qRound(cpu) << " ms of processor time), peak RSS "
                << qRound(peak) << " MB (" << qRound(started) << " MB after start-up) " << (ok ? "ok" : "OVER GOAL")
                << "; " << parts.mid(5).join(QLatin1Char(' ')) << Qt::endl;
        }
        out << "goals: Zire never above " << rss_goal_mb << " MB, no window slower to open than " << open_goal_ms
            << " ms: " << (met ? "met" : "NOT met") << "; load average " << bench::load_average() << Qt::endl;
        return met ? 0 : 3;
    } catch (const DbError &e) {
        out << "database error: " << e.text() << Qt::endl;
        return 1;
    }
}
