// The journal's rows: serialising and digesting them, taking the chain's head, reading and checking the chain.
#include "journal.h"

#include "snapshot_work.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSysInfo>

#include <cstdio>
#include <pwd.h>
#include <unistd.h>

namespace zire {

namespace {

struct KindCaption {
    const char *code;
    const char *caption;
};

// Every kind of event and the caption the window and the inspector's list show.
const KindCaption kind_captions[] = {
    {"CORRECTION", "Корректировка результатов"},
    {"CAR_REMOVED", "Снятие цистерны с задания"},
    {"TASK_COMPLETED", "Завершение задания вручную"},
    {"TASK_EDITED", "Изменение задания"},
    {"TASK_DELETED", "Удаление задания"},
    {"CALIBRATION_IMPORTED", "Загрузка градуировочной таблицы"},
    {"CALIBRATION_REPLACED", "Замена градуировочной таблицы"},
    {"ARCHIVE", "Архивирование"},
    {"SCHEMA_UPGRADE", "Обновление структуры базы данных"},
    {"CONSOLE_PARAMETERS", "Запись параметров в пульт"},
    {"CONSOLE_CLOCK", "Загрузка времени и даты в пульт"},
    {"PASSWORD", "Смена пароля"},
    {"EXPORT_SETTINGS", "Изменение установок записи в IZ.mdb"},
};

// The widths of the columns the event's texts go into (characters).
constexpr int pc_width = 63, os_user_width = 63, operator_width = 50, kind_width = 31, object_width = 15,
              num_tc_width = 9, object_key_width = 60;

// Empty -> NULL; longer than its column -> cut, so an event never fails on a
// long name (the digest covers what is stored).
QString column_text(const QString &text, int width)
{
    if (text.isEmpty())
        return QString();
    return text.left(width);
}

QString os_user()
{
    if (const passwd *pw = ::getpwuid(::geteuid()); pw && pw->pw_name && *pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    const QString env = qEnvironmentVariable("USER");
    return env.isEmpty() ? QStringLiteral("uid ") + QString::number(::geteuid()) : env;
}

QString pc_name()
{
    const QString host = QSysInfo::machineHostName();
    return host.isEmpty() ? QStringLiteral("?") : host;
}

void add_field(QByteArray &out, const QString &value)
{
    if (value.isNull()) {
        out += '-';
        return;
    }
    const QByteArray bytes = value.toUtf8();
    out += QByteArray::number(bytes.size());
    out += ':';
    out += bytes;
}

QString numttn_text(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QString();
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    return ok ? QString::number(n) : v.toString();
}

// A text blob as the driver hands it: text, or its UTF-8 bytes.
QString blob_text(const QVariant &v)
{
    if (v.isNull())
        return QString();
    if (v.typeId() == QMetaType::QByteArray) {
        const QString s = QString::fromUtf8(v.toByteArray());
        return s.isNull() ? QString(QLatin1String("")) : s;
    }
    const QString s = v.toString();
    return s.isNull() ? QString(QLatin1String("")) : s;
}

QString text_or_null(const QVariant &v)
{
    if (v.isNull())
        return QString();
    const QString s = v.toString();
    return s.isNull() ? QString(QLatin1String("")) : s;
}

} // namespace

QString journal_kind_caption(const QString &code)
{
    for (const KindCaption &k : kind_captions)
        if (code == QLatin1String(k.code))
            return QString::fromUtf8(k.caption);
    return code;
}

QStringList journal_kind_codes()
{
    QStringList codes;
    for (const KindCaption &k : kind_captions)
        codes << QLatin1String(k.code);
    return codes;
}

QMap<QString, QString> journal_values(const QSqlRecord &row)
{
    QMap<QString, QString> values;
    for (int i = 0; i < row.count(); ++i)
        values.insert(row.fieldName(i), text_of(row, row.fieldName(i)));
    return values;
}

QByteArray journal_genesis_digest() { return QByteArray(64, '0'); }

QString journal_time_text(const QDateTime &t) { return t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")); }

QString journal_values_text(const QMap<QString, QString> &values)
{
    if (values.isEmpty())
        return QString();
    QStringList lines;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        // One line per value: a line break inside a value would read as a new name.
        QString v = it.value();
        v.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '))
            .replace(QLatin1Char('\r'), QLatin1Char(' '));
        lines << it.key() + QLatin1Char('=') + v;
    }
    return lines.join(QLatin1Char('\n'));
}

QByteArray journal_digest(const JournalRow &r)
{
    QByteArray s;
    s.reserve(512);
    add_field(s, QString::number(r.id));
    add_field(s, r.event_time.isValid() ? journal_time_text(r.event_time) : QString());
    add_field(s, r.pc);
    add_field(s, r.os_user);
    add_field(s, r.operator_name);
    add_field(s, r.kind);
    add_field(s, r.object);
    add_field(s, numttn_text(r.numttn));
    add_field(s, r.num_tc);
    add_field(s, r.object_key);
    add_field(s, r.before_text);
    add_field(s, r.after_text);
    add_field(s, QString::fromLatin1(r.prev_digest));
    return QCryptographicHash::hash(s, QCryptographicHash::Sha256).toHex();
}

JournalStatements journal_statements(Work &w)
{
    return {[&w](const QString &sql, const QVariantMap &params) { return w.rows(sql, params); },
            [&w](const QString &sql, const QVariantMap &params) { return w.run(sql, params).numRowsAffected(); }};
}

void record_event(Work &w, const JournalEvent &e) { record_event(journal_statements(w), e); }

void record_event(const JournalStatements &run, const JournalEvent &e)
{
    // Taken first: another PC's event waits here until this transaction ends,
    // and then conflicts and runs its own transaction again. ADDED counts the
    // events, so it is the head's ID: the head is read by the primary key,
    // and no index of its own has to be written with every event.
    if (run.exec(QStringLiteral("update KEYLOCK set ADDED=ADDED+1 where TNAME='JOURNAL'"), {}) < 1)
        throw DbError(QStringLiteral("KEYLOCK: no row for JOURNAL"));
    // The new ID, the server's time, the head's digest, and whether a row
    // already stands at the new ID.
    const Rows lock = run.select(
        run.sees_own_changes
            ? QStringLiteral("select k.ADDED, CURRENT_TIMESTAMP, j.DIGEST, (select first 1 1 from JOURNAL t where "
                             "t.ID >= k.ADDED) from KEYLOCK k left join JOURNAL j on j.ID = k.ADDED - 1 "
                             "where k.TNAME='JOURNAL'")
            : QStringLiteral("select k.ADDED + 1, CURRENT_TIMESTAMP, j.DIGEST, (select first 1 1 from JOURNAL t where "
                             "t.ID > k.ADDED) from KEYLOCK k left join JOURNAL j on j.ID = k.ADDED "
                             "where k.TNAME='JOURNAL'"),
        {});
    if (lock.isEmpty())
        throw DbError(QStringLiteral("KEYLOCK: no row for JOURNAL"));
    JournalRow r;
    r.id = lock.first().value(0).toLongLong();
    const QDateTime now = lock.first().value(1).toDateTime();
    if (!lock.first().value(3).isNull()) {
        // The count fell behind the rows (set back by hand): the head is
        // found the slow way once, and the count put right.
        const Rows last = run.select(QStringLiteral("select j.ID, j.DIGEST from JOURNAL j where j.ID = "
                                                    "(select max(ID) from JOURNAL)"), {});
        r.id = last.first().value(0).toLongLong() + 1;
        r.prev_digest = last.first().value(1).toString().trimmed().toLatin1();
        run.exec(QStringLiteral("update KEYLOCK set ADDED=:ID where TNAME='JOURNAL'"),
                 {{QStringLiteral("ID"), r.id}});
    } else if (r.id <= 1) {
        r.id = 1;
        r.prev_digest = journal_genesis_digest();
    } else if (lock.first().value(2).isNull()) {
        // The head's row is gone (deleted by hand): the chain is broken there
        // whatever this row says, and --verify names the gap; the depot's
        // work goes on.
        r.prev_digest = journal_genesis_digest();
    } else {
        r.prev_digest = lock.first().value(2).toString().trimmed().toLatin1();
    }
    // The driver reads the server's time in whole milliseconds, and writes
    // them back unchanged: the digest covers the value stored.
    r.event_time = now;
    r.pc = column_text(pc_name(), pc_width);
    r.os_user = column_text(os_user(), os_user_width);
    r.operator_name = column_text(e.operator_name.trimmed(), operator_width);
    r.kind = column_text(e.kind, kind_width);
    r.object = column_text(e.object, object_width);
    r.numttn = e.numttn.isValid() && !e.numttn.isNull() ? QVariant(e.numttn.toLongLong()) : QVariant();
    r.num_tc = column_text(e.num_tc.trimmed(), num_tc_width);
    r.object_key = column_text(e.object_key, object_key_width);
    r.before_text = journal_values_text(e.before);
    r.after_text = journal_values_text(e.after);
    r.digest = journal_digest(r);

    const auto value = [](const QString &s) { return s.isNull() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(s); };
    run.exec(QStringLiteral("insert into JOURNAL(ID,EVENT_TIME,PC,OS_USER,OPERATOR,KIND,OBJ,NUMTTN,NUM_TC,OBJ_KEY,"
                         "BEFORE_TEXT,AFTER_TEXT,PREV_DIGEST,DIGEST) values(:ID,:T,:PC,:U,:OP,:K,:O,:N,:TC,:KEY,"
                         ":B,:A,:PREV,:D)"),
          {{QStringLiteral("ID"), r.id},
           {QStringLiteral("T"), r.event_time},
           {QStringLiteral("PC"), r.pc},
           {QStringLiteral("U"), r.os_user},
           {QStringLiteral("OP"), value(r.operator_name)},
           {QStringLiteral("K"), r.kind},
           {QStringLiteral("O"), value(r.object)},
           {QStringLiteral("N"), r.numttn.isValid() ? r.numttn : QVariant(QMetaType(QMetaType::LongLong))},
           {QStringLiteral("TC"), value(r.num_tc)},
           {QStringLiteral("KEY"), value(r.object_key)},
           {QStringLiteral("B"), value(r.before_text)},
           {QStringLiteral("A"), value(r.after_text)},
           {QStringLiteral("PREV"), QString::fromLatin1(r.prev_digest)},
           {QStringLiteral("D"), QString::fromLatin1(r.digest)}});
}

void record_event(QSqlDatabase c, const JournalEvent &e)
{
    with_conflict_retry(c, [&](Work &w) {
        record_event(w, e);
        return 0;
    });
}

namespace {

// A value written into a statement's text, for a transaction that takes no
// parameters: NULL, a number, a timestamp, or a quoted text.
QString sql_literal(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QStringLiteral("NULL");
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return QString::number(v.toLongLong());
    case QMetaType::QDateTime:
        return QStringLiteral("cast('%1' as timestamp)")
            .arg(v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
    default:
        break;
    }
    QString t = v.toString();
    return QLatin1Char('\'') + t.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

} // namespace

void record_event(SnapshotWork &w, QSqlDatabase c, const JournalEvent &e)
{
    static const QRegularExpression parameter(QStringLiteral(":([A-Za-z_][A-Za-z0-9_]*)"));
    JournalStatements run;
    run.sees_own_changes = false;
    run.exec = [&w](const QString &sql, const QVariantMap &params) {
        QString text;
        qsizetype done = 0;
        for (auto it = parameter.globalMatch(sql); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            text += sql.mid(done, m.capturedStart() - done);
            text += params.contains(m.captured(1)) ? sql_literal(params.value(m.captured(1))) : m.captured(0);
            done = m.capturedEnd();
        }
        text += sql.mid(done);
        return w.run(text);
    };
    run.select = [c](const QString &sql, const QVariantMap &params) {
        Work read(c);
        const Rows rows = read.rows(sql, params);
        read.commit();
        return rows;
    };
    record_event(run, e);
}

namespace {

const QString journal_columns = QStringLiteral(
    "ID, EVENT_TIME, PC, OS_USER, OPERATOR, KIND, OBJ, NUMTTN, NUM_TC, OBJ_KEY, BEFORE_TEXT, AFTER_TEXT, PREV_DIGEST, "
    "DIGEST");

// The row a query of journal_columns stands on.
JournalRow row_of(const QSqlQuery &q)
{
    JournalRow r;
    r.id = q.value(0).toLongLong();
    r.event_time = q.value(1).toDateTime();
    r.pc = text_or_null(q.value(2));
    r.os_user = text_or_null(q.value(3));
    r.operator_name = text_or_null(q.value(4));
    r.kind = text_or_null(q.value(5));
    r.object = text_or_null(q.value(6));
    r.numttn = q.value(7).isNull() ? QVariant() : QVariant(q.value(7).toLongLong());
    r.num_tc = text_or_null(q.value(8));
    r.object_key = text_or_null(q.value(9));
    r.before_text = blob_text(q.value(10));
    r.after_text = blob_text(q.value(11));
    r.prev_digest = q.value(12).toString().trimmed().toLatin1();
    r.digest = q.value(13).toString().trimmed().toLatin1();
    return r;
}

} // namespace

void read_journal(QSqlDatabase c, const QString &where, const QVariantMap &params,
                  const std::function<bool(const JournalRow &)> &row)
{
    Work w(c);
    QSqlQuery q = w.run(QStringLiteral("select ") + journal_columns + QStringLiteral(" from JOURNAL ") + where
                            + QStringLiteral(" order by ID"),
                        params);
    while (q.next()) {
        const JournalRow r = row_of(q);
        if (!row(r))
            return;
    }
    Work::checkFetched(q);
    w.commit();
}

namespace {

// The fields come as they are stored and are written here as
// journal_digest writes them: having the server write them costs it more
// than the rest of the check. The time comes as milliseconds since 2000,
// which spares the driver a QDateTime per row.
void add_bytes(QByteArray &s, const QByteArray &bytes)
{
    s += QByteArray::number(bytes.size());
    s += ':';
    s += bytes;
}

void add_value(QByteArray &s, const QVariant &v)
{
    if (v.isNull())
        s += '-';
    else
        add_bytes(s, v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8());
}

void add_number(QByteArray &s, const QVariant &v)
{
    if (v.isNull())
        s += '-';
    else
        add_bytes(s, QByteArray::number(v.toLongLong()));
}

// yyyy-MM-ddTHH:mm:ss.zzz, as journal_time_text writes it.
void add_time(QByteArray &s, const QVariant &v)
{
    if (v.isNull()) {
        s += '-';
        return;
    }
    constexpr qint64 day_ms = 86400000;
    const qint64 ms = v.toLongLong();
    qint64 days = ms / day_ms, rest = ms % day_ms;
    if (rest < 0) {
        rest += day_ms;
        --days;
    }
    const QDate d = QDate(2000, 1, 1).addDays(days);
    char text[40];
    const int n = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", d.year(), d.month(), d.day(),
                                int(rest / 3600000), int(rest / 60000 % 60), int(rest / 1000 % 60), int(rest % 1000));
    add_bytes(s, QByteArray(text, n));
}

// A short text (as most are) comes as a plain string, which spares the
// driver a blob opened, read and closed per text; a long one comes as NULL
// there and whole in the blob column beside it. Both NULL: a NULL text.
constexpr int short_text_bytes = 1000;
QString short_text(const char *column)
{
    return QStringLiteral("iif(octet_length(%1) > %2, null, cast(%1 as varchar(%2))), iif(octet_length(%1) > %2, %1, null)")
        .arg(QLatin1String(column))
        .arg(short_text_bytes);
}

} // namespace

JournalCheck verify_journal(QSqlDatabase c)
{
    JournalCheck check;
    check.head = journal_genesis_digest();
    qint64 expected_id = 1;
    Work w(c);
    QSqlQuery q = w.run(QStringLiteral("select ID, datediff(millisecond from timestamp '2000-01-01 00:00:00' to "
                                       "EVENT_TIME), PC, OS_USER, OPERATOR, KIND, OBJ, NUMTTN, NUM_TC, OBJ_KEY, %1, "
                                       "%2, PREV_DIGEST, DIGEST from JOURNAL order by ID")
                            .arg(short_text("BEFORE_TEXT"), short_text("AFTER_TEXT")));
    QByteArray s;
    s.reserve(1024);
    while (q.next()) {
        const qint64 id = q.value(0).toLongLong();
        const QByteArray prev = q.value(14).toString().trimmed().toLatin1();
        const QByteArray digest = q.value(15).toString().trimmed().toLatin1();
        s.clear();
        add_number(s, q.value(0));
        add_time(s, q.value(1));
        for (int field = 2; field <= 6; ++field)
            add_value(s, q.value(field));
        add_number(s, q.value(7));
        add_value(s, q.value(8));
        add_value(s, q.value(9));
        for (int text : {10, 12}) {
            const QVariant plain = q.value(text);
            add_value(s, plain.isNull() ? q.value(text + 1) : plain);
        }
        add_value(s, QString::fromLatin1(prev));
        const QByteArray computed = QCryptographicHash::hash(s, QCryptographicHash::Sha256).toHex();
        QString reason;
        if (id != expected_id)
            reason = QStringLiteral("ID missing or out of order");
        else if (prev != check.head)
            reason = QStringLiteral("previous digest differs");
        else if (computed != digest)
            reason = QStringLiteral("digest differs");
        if (!reason.isEmpty()) {
            check.whole = false;
            check.broken_id = id;
            check.reason = reason;
            return check;
        }
        ++check.checked;
        ++expected_id;
        check.head = digest;
    }
    Work::checkFetched(q);
    // KEYLOCK counts the events written: rows deleted from the chain's end
    // leave it ahead of the last row.
    const Rows count = w.rows(QStringLiteral("select ADDED from KEYLOCK where TNAME='JOURNAL'"));
    if (!count.isEmpty() && count.first().value(0).toLongLong() > check.checked) {
        check.whole = false;
        check.broken_id = check.checked + 1;
        check.reason = QStringLiteral("ID missing or out of order");
    }
    w.commit();
    return check;
}

} // namespace zire
