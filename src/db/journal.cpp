// The journal's rows: serialising and digesting them, taking the chain's head, reading and checking the chain.
#include "journal.h"

#include "snapshot_work.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSysInfo>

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
    // and then conflicts and runs its own transaction again.
    if (run.exec(QStringLiteral("update KEYLOCK set ADDED=ADDED+1 where TNAME='JOURNAL'"), {}) < 1)
        throw DbError(QStringLiteral("KEYLOCK: no row for JOURNAL"));
    const Rows head = run.select(QStringLiteral(
        "select first 1 ID, DIGEST, CURRENT_TIMESTAMP from JOURNAL order by ID desc"), {});
    JournalRow r;
    QDateTime now;
    if (head.isEmpty()) {
        r.id = 1;
        r.prev_digest = journal_genesis_digest();
        now = run.select(QStringLiteral("select CURRENT_TIMESTAMP from RDB$DATABASE"), {}).value(0).value(0).toDateTime();
    } else {
        r.id = head.first().value(0).toLongLong() + 1;
        r.prev_digest = head.first().value(1).toString().trimmed().toLatin1();
        now = head.first().value(2).toDateTime();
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

void read_journal(QSqlDatabase c, const QString &where, const QVariantMap &params,
                  const std::function<bool(const JournalRow &)> &row)
{
    Work w(c);
    QSqlQuery q = w.run(QStringLiteral("select ID, EVENT_TIME, PC, OS_USER, OPERATOR, KIND, OBJ, NUMTTN, NUM_TC, "
                                       "OBJ_KEY, BEFORE_TEXT, AFTER_TEXT, PREV_DIGEST, DIGEST from JOURNAL ")
                            + where + QStringLiteral(" order by ID"),
                        params);
    JournalRow r;
    while (q.next()) {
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
        if (!row(r))
            return;
    }
    Work::checkFetched(q);
    w.commit();
}

JournalCheck verify_journal(QSqlDatabase c)
{
    JournalCheck check;
    check.head = journal_genesis_digest();
    qint64 expected_id = 1;
    read_journal(c, QString(), {}, [&](const JournalRow &r) {
        QString reason;
        if (r.id != expected_id)
            reason = QStringLiteral("ID missing or out of order");
        else if (r.prev_digest != check.head)
            reason = QStringLiteral("previous digest differs");
        else if (journal_digest(r) != r.digest)
            reason = QStringLiteral("digest differs");
        if (!reason.isEmpty()) {
            check.whole = false;
            check.broken_id = r.id;
            check.reason = reason;
            return false;
        }
        ++check.checked;
        ++expected_id;
        check.head = r.digest;
        return true;
    });
    return check;
}

} // namespace zire
