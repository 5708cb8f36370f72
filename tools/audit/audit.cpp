// zire-audit: recomputes the journal's digest chain, and lists the events of a
// period as text or as CSV for an inspector.
#include "database.h"
#include "database_settings.h"
#include "journal.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QTextStream>

namespace {

using namespace zire;

// Both streams are function-local statics, built on first use and shared by every later call, so
// output through out() keeps its order.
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

// Exit codes: 0 done (a whole chain), 1 the database failed, 2 a wrong
// command line, 3 the chain is broken.
constexpr int database_failed = 1, wrong_usage = 2, chain_broken = 3;

// Returns 0 when verify_journal reports the chain whole. Otherwise it names the first broken row's
// ID and the reason, and returns chain_broken. The digest line is printed only when at least one
// event was checked.
int verify(Database &db)
{
    const JournalCheck check = verify_journal(db.connection());
    if (check.whole) {
        out() << "zire-audit: " << check.checked << " events checked, the chain is whole";
        if (check.checked > 0)
            out() << " (last ID " << check.checked << ", digest " << check.head << ")";
        out() << Qt::endl;
        return 0;
    }
    out() << "zire-audit: the chain breaks at ID " << check.broken_id << ": " << check.reason << " ("
          << check.checked << " events before it are whole)" << Qt::endl;
    return chain_broken;
}

// Tries the ISO form first, then the day-first form. Text that neither format turns into a valid
// date, such as the 31st of a 30-day month, yields nullopt.
std::optional<QDate> parse_date(const QString &text)
{
    for (const char *format : {"yyyy-MM-dd", "dd.MM.yyyy"}) {
        const QDate d = QDate::fromString(text, QLatin1String(format));
        if (d.isValid())
            return d;
    }
    return std::nullopt;
}

// RFC 4180: a field with a comma, a quote or a line break goes in quotes, its quotes doubled.
QString csv_field(const QString &text)
{
    // A field comes back unchanged unless it holds a comma, a quote, a CR or an LF. Otherwise its
    // quotes are doubled and the whole field is wrapped in quotes, so a"b becomes "a""b".
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')))
        return text;
    QString t = text;
    return QLatin1Char('"') + t.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// The column headings, in the same order as the twelve fields that fields_of builds for each row.
const QStringList titles = {
    QStringLiteral("№"),         QStringLiteral("Дата и время"), QStringLiteral("Компьютер"),
    QStringLiteral("Пользователь"), QStringLiteral("Оператор"),  QStringLiteral("Событие"),
    QStringLiteral("Объект"),    QStringLiteral("Задание"),      QStringLiteral("Цистерна"),
    QStringLiteral("Ключ"),      QStringLiteral("Было"),         QStringLiteral("Стало")};

// Turns one journal row into display text: the time down to the second, the kind through its
// caption, and an empty field when numttn holds no value.
QStringList fields_of(const JournalRow &r)
{
    return {QString::number(r.id),
            r.event_time.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")),
            r.pc,
            r.os_user,
            r.operator_name,
            journal_kind_caption(r.kind),
            r.object,
            r.numttn.isValid() ? QString::number(r.numttn.toLongLong()) : QString(),
            r.num_tc,
            r.object_key,
            r.before_text,
            r.after_text};
}

int list(Database &db, const QDate &from, const QDate &to, bool csv)
{
    // For CSV, each field is quoted as needed, fields are joined by commas and the line ends in
    // CRLF. Plain text swaps each LF inside a field for "; " and joins fields by tabs, so every
    // event stays on one line.
    const auto line = [csv](const QStringList &fields) {
        QStringList shown;
        for (const QString &f : fields) {
            if (csv) {
                shown << csv_field(f);
            } else {
                QString t = f;
                shown << t.replace(QLatin1Char('\n'), QStringLiteral("; "));
            }
        }
        out() << shown.join(csv ? QStringLiteral(",") : QStringLiteral("\t")) << (csv ? "\r\n" : "\n");
    };
    line(titles);
    qint64 listed = 0;
    // The upper bound is midnight after the --to day, and it is exclusive, so the whole last day
    // is listed. For --from and --to on days 1 and 3 of a month, events of day 3 up to 23:59:59
    // are included.
    read_journal(db.connection(), QStringLiteral("where EVENT_TIME >= :FROM and EVENT_TIME < :TO"),
                 {{QStringLiteral("FROM"), QDateTime(from, QTime(0, 0))},
                  {QStringLiteral("TO"), QDateTime(to.addDays(1), QTime(0, 0))}},
                 [&](const JournalRow &r) {
                     line(fields_of(r));
                     ++listed;
                     return true;
                 });
    // stdout is flushed before the count goes to stderr, so on a shared terminal the summary
    // follows the rows. Keeping the count on stderr also keeps redirected CSV free of it.
    out().flush();
    err() << "zire-audit: " << listed << " events from " << from.toString(QStringLiteral("dd.MM.yyyy")) << " to "
          << to.toString(QStringLiteral("dd.MM.yyyy")) << Qt::endl;
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zire-audit"));
    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral(
        "Checks the journal of changes in Zire's database: --verify recomputes its digest chain and prints the\n"
        "number of events checked, or the first row where the chain breaks and why (exit code 3). --from and --to\n"
        "list the events of those days, as tab-separated text or, with --csv, as CSV (RFC 4180, UTF-8).\n"
        "The database and its login are Zire's own, as zire-backup takes them from zire.ini."));
    cli.addHelpOption();
    const QCommandLineOption database_opt({QStringLiteral("d"), QStringLiteral("database")},
        QStringLiteral("Database file or Firebird connection string (default: Database in zire.ini, else Zire.gdb "
                       "in the data folder)."),
        QStringLiteral("path"));
    const QCommandLineOption verify_opt(QStringLiteral("verify"), QStringLiteral("Recomputes the digest chain."));
    const QCommandLineOption from_opt(QStringLiteral("from"),
        QStringLiteral("First day of the events listed (YYYY-MM-DD or DD.MM.YYYY)."), QStringLiteral("date"));
    const QCommandLineOption to_opt(QStringLiteral("to"),
        QStringLiteral("Last day of the events listed (YYYY-MM-DD or DD.MM.YYYY)."), QStringLiteral("date"));
    const QCommandLineOption csv_opt(QStringLiteral("csv"), QStringLiteral("Lists the events as CSV."));
    cli.addOptions({database_opt, verify_opt, from_opt, to_opt, csv_opt});
    cli.process(app);
    if (!cli.positionalArguments().isEmpty()) {
        err() << "zire-audit: unexpected argument " << cli.positionalArguments().first() << " (see --help)" << Qt::endl;
        return wrong_usage;
    }
    const bool listing = cli.isSet(from_opt) || cli.isSet(to_opt);
    // Exactly one of verifying or listing must be asked for, a listing needs both bounds, and
    // --csv is valid only with a listing. For example, --verify with --from is refused by the
    // first test.
    if (cli.isSet(verify_opt) == listing || (listing && !(cli.isSet(from_opt) && cli.isSet(to_opt)))
        || (cli.isSet(csv_opt) && !listing)) {
        err() << "zire-audit: give either --verify or --from DATE --to DATE [--csv] (see --help)" << Qt::endl;
        return wrong_usage;
    }
    std::optional<QDate> from, to;
    if (listing) {
        from = parse_date(cli.value(from_opt));
        to = parse_date(cli.value(to_opt));
        if (!from || !to) {
            err() << "zire-audit: a date is YYYY-MM-DD or DD.MM.YYYY" << Qt::endl;
            return wrong_usage;
        }
        // Equal dates are allowed and list a single day.
        if (*to < *from) {
            err() << "zire-audit: --to is before --from" << Qt::endl;
            return wrong_usage;
        }
    }

    prepare_firebird_environment();
    const ToolDatabase target = tool_database(cli.value(database_opt));
    Database &db = Database::current();
    int code = 0;
    try {
        open_tool_database(db, target.name, target.credentials);
        // The dates are dereferenced only when listing, where the checks above have set both.
        code = listing ? list(db, *from, *to, cli.isSet(csv_opt)) : verify(db);
    } catch (const DbError &e) {
        err() << "zire-audit: " << e.text() << Qt::endl;
        code = database_failed;
    }
    db.close();
    end_firebird_engine();
    return code;
}
