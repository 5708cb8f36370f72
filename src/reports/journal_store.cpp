// Reading the journal of changes for its window, bounded, on the window's connection.
#include "journal_store.h"

#include "conflict_retry.h"
#include "journal.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QStringList>

namespace zire::reports {

namespace {

// A text blob comes back as bytes or as text, by driver version.
QString blob_text(const QSqlRecord &row, const QString &column)
{
    // A null value gives an empty string, bytes are decoded as UTF-8, and anything else goes
    // through QVariant::toString.
    const QVariant v = row.value(column);
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

QString time_text(const QSqlRecord &row)
{
    // A value that does not convert to a valid QDateTime formats as an empty string.
    return row.value(QStringLiteral("EVENT_TIME")).toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

QString object_text(const QSqlRecord &row)
{
    const QString object = text_of(row, QStringLiteral("OBJ"));
    const QString key = text_of(row, QStringLiteral("OBJ_KEY"));
    if (object.isEmpty())
        return key;
    // For example, OBJ "CAR" with OBJ_KEY "123" gives "Цистерна 123". An object with no key gives
    // the caption alone, and a missing object gives the key alone.
    const QString caption = journal_object_caption(object);
    return key.isEmpty() ? caption : caption + QLatin1Char(' ') + key;
}

} // namespace

// One row more than the limit is requested, so the function can tell whether more exist without
// counting. With a limit of 500, a 501st row is dropped and sets more.
JournalExtract read_journal_events(const JournalFilter &filter, QSqlDatabase c, int limit)
{
    // Only fixed fragments go into the text; every value is bound.
    QString sql = QStringLiteral(
                      "select first %1 ID,EVENT_TIME,PC,OS_USER,OPERATOR,KIND,OBJ,NUMTTN,NUM_TC,OBJ_KEY,"
                      "BEFORE_TEXT,AFTER_TEXT from JOURNAL where EVENT_TIME >= :FROM_TIME and EVENT_TIME < :TO_TIME")
                      .arg(limit + 1);
    // The range is from midnight on the first day to midnight after the last day, with < on the
    // upper end, so every event of the last day is included.
    QVariantMap params{{QStringLiteral("FROM_TIME"), QDateTime(filter.from, QTime(0, 0))},
                       {QStringLiteral("TO_TIME"), QDateTime(filter.to.addDays(1), QTime(0, 0))}};
    if (!filter.kind.isEmpty()) {
        sql += QStringLiteral(" and KIND = :KIND");
        params.insert(QStringLiteral("KIND"), filter.kind);
    }
    // The car and task filters are trimmed first, so a value of only spaces means no filter.
    if (const QString car = filter.num_tc.trimmed(); !car.isEmpty()) {
        // NUM_TC is varchar(9): the engine refuses a longer value, which no event carries anyway.
        if (car.size() > num_tc_width)
            return {};
        sql += QStringLiteral(" and NUM_TC = :NUM_TC");
        params.insert(QStringLiteral("NUM_TC"), car);
    }
    if (const QString task = filter.numttn.trimmed(); !task.isEmpty()) {
        bool number = false;
        // A task filter that does not parse as a number returns an empty extract without querying.
        const qlonglong n = task.toLongLong(&number);
        // No event carries a task number that is no number at all.
        if (!number)
            return {};
        sql += QStringLiteral(" and NUMTTN = :NUMTTN");
        params.insert(QStringLiteral("NUMTTN"), n);
    }
    sql += QStringLiteral(" order by ID");

    JournalExtract extract;
    // The read is repeated on a conflict by with_conflict_retry, and the rows are taken from the
    // last run.
    extract.rows = with_conflict_retry(c, [&](Work &w) { return w.rows(sql, params); });
    if (extract.rows.size() > limit) {
        extract.rows.resize(limit);
        extract.more = true;
    }
    return extract;
}

// The columns are built once. The last two must stay before and after, because the journal layout
// takes them by position to split tall events. The third value is each column's print width.
const QVector<JournalColumn> &journal_columns()
{
    static const QVector<JournalColumn> columns{
        {QStringLiteral("Время"), [](const QSqlRecord &r) { return time_text(r); }, 27},
        {QStringLiteral("Компьютер"), [](const QSqlRecord &r) { return text_of(r, QStringLiteral("PC")); }, 22},
        {QStringLiteral("Пользователь"), [](const QSqlRecord &r) { return text_of(r, QStringLiteral("OS_USER")); }, 20},
        {QStringLiteral("Оператор"), [](const QSqlRecord &r) { return text_of(r, QStringLiteral("OPERATOR")); }, 26},
        {QStringLiteral("Вид изменения"),
         [](const QSqlRecord &r) { return journal_kind_caption(text_of(r, QStringLiteral("KIND"))); }, 30},
        {QStringLiteral("Объект"), [](const QSqlRecord &r) { return object_text(r); }, 24},
        {QStringLiteral("№ задания"), [](const QSqlRecord &r) { return text_of(r, QStringLiteral("NUMTTN")); }, 14},
        {QStringLiteral("№ цистерны"), [](const QSqlRecord &r) { return text_of(r, QStringLiteral("NUM_TC")); }, 16},
        {QStringLiteral("Было"), [](const QSqlRecord &r) { return blob_text(r, QStringLiteral("BEFORE_TEXT")); }, 49},
        {QStringLiteral("Стало"), [](const QSqlRecord &r) { return blob_text(r, QStringLiteral("AFTER_TEXT")); }, 49},
    };
    return columns;
}

QString journal_object_caption(const QString &code)
{
    static const QHash<QString, QString> captions{
        {QStringLiteral("TASK"), QStringLiteral("Задание")},
        {QStringLiteral("CAR"), QStringLiteral("Цистерна")},
        {QStringLiteral("TANK_TYPE"), QStringLiteral("Тип цистерны")},
        {QStringLiteral("CONSOLE"), QStringLiteral("Пульт")},
        {QStringLiteral("DIPSTICK"), QStringLiteral("Метрошток")},
        {QStringLiteral("DATABASE"), QStringLiteral("База данных")},
        {QStringLiteral("SETTINGS"), QStringLiteral("Установки")},
    };
    // Unknown codes are shown as they are.
    return captions.value(code, code);
}

} // namespace zire::reports
