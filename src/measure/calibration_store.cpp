// The calibration types of a database (TIPTC and their GTAB columns), read and added to.
#include "calibration_store.h"

#include "conflict_retry.h"
#include "journal.h"

#include <QCryptographicHash>
#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

namespace zire::measure {

namespace {

QString sql_error_text(const QSqlError &e)
{
    QString t = e.databaseText();
    if (t.isEmpty())
        t = e.text();
    return t.trimmed();
}

// One statement prepared once inside the caller's transaction, run per row.
class Statement {
public:
    Statement(Database &db, const QString &sql) : q_(db.connection())
    {
        if (!q_.prepare(sql))
            throw DbError(sql_error_text(q_.lastError()));
    }
    void run(const QVariantMap &params)
    {
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            q_.bindValue(QLatin1Char(':') + it.key(), it.value());
        if (!q_.exec())
            throw DbError(sql_error_text(q_.lastError()));
    }
private:
    QSqlQuery q_;
};

// A type's GTAB column as the journal records it: its rows (URO with a
// value) and the SHA-256 of "URO;value" lines in URO order.
QMap<QString, QString> column_values(Work &w, const ImportedType &it)
{
    QCryptographicHash digest(QCryptographicHash::Sha256);
    int rows = 0;
    QString top;
    for (const QSqlRecord &row : w.rows(QStringLiteral("select URO, %1 from GTAB where %1 is not null order by URO")
                                            .arg(it.column))) {
        const QString uro = row.value(0).toString(), value = row.value(1).toString();
        if (uro == QLatin1String("0"))
            top = value;
        digest.addData((uro + QLatin1Char(';') + value + QLatin1Char('\n')).toUtf8());
        ++rows;
    }
    return {{QStringLiteral("COLUMN"), it.column},
            {QStringLiteral("NUM"), QString::number(it.num)},
            {QStringLiteral("ROWS"), QString::number(rows)},
            {QStringLiteral("SHA256"), QString::fromLatin1(digest.result().toHex())},
            {QStringLiteral("TOP_CM"), top}};
}

} // namespace

QVector<StoredType> stored_types(Database &db)
{
    QVector<StoredType> types;
    for (const QSqlRecord &row : db.select(QStringLiteral("select NAME, NUM from TIPTC where NUM>0 order by NUM")))
        types.append({text_of(row, QStringLiteral("NAME")), row.value(QStringLiteral("NUM")).toInt(), 0, {}});
    if (types.isEmpty())
        return types;
    const Rows rows = db.select(QStringLiteral("select * from GTAB where URO>=0 order by URO"));
    for (StoredType &t : types) {
        for (const QSqlRecord &row : rows) {
            const int uro = row.value(0).toInt();
            if (t.num >= row.count())
                break;
            const int value = row.value(t.num).toInt();
            if (uro == 0)
                t.top_cm = value;
            else if (uro <= t.top_cm)
                t.litres.append(value);
        }
    }
    return types;
}

QVector<ImportedType> import_calibration_tables(Database &db, const QVector<CalibrationTable> &tables, bool replace,
                                                bool dry_run)
{
    const QStringList columns = db.columns(QStringLiteral("GTAB"));
    QHash<QString, int> nums;
    int highest = 0;
    for (const QSqlRecord &row : db.select(QStringLiteral("select NAME, NUM from TIPTC"))) {
        const int num = row.value(QStringLiteral("NUM")).toInt();
        nums.insert(text_of(row, QStringLiteral("NAME")), num);
        highest = std::max(highest, num);
    }

    QVector<ImportedType> plan;
    int next = columns.size();
    for (const CalibrationTable &t : tables) {
        ImportedType it{t.name, 0, {}, false};
        if (nums.contains(t.name)) {
            if (!replace)
                throw CalibrationFileError(t.first_line, QStringLiteral("type %1 is already in the database (TIPTC.NUM=%2); "
                                                                        "--replace replaces its table")
                                                             .arg(t.name).arg(nums[t.name]));
            it.num = nums[t.name];
            it.replaced = true;
            if (it.num <= 0 || it.num >= columns.size())
                throw CalibrationFileError(t.first_line, QStringLiteral("type %1 has TIPTC.NUM=%2, but GTAB has no column there")
                                                             .arg(t.name).arg(it.num));
            it.column = columns[it.num];
        } else {
            // The new column lands at the end of GTAB: its position must be the next type number.
            if (highest + 1 != columns.size())
                throw CalibrationFileError(t.first_line, QStringLiteral("GTAB has %1 type columns but the highest TIPTC.NUM is %2: "
                                                                        "a new column would not stand at its type's number")
                                                             .arg(columns.size() - 1).arg(highest));
            it.num = next++;
            it.column = QStringLiteral("T") + QString::number(it.num);
            if (columns.contains(it.column))
                throw CalibrationFileError(t.first_line, QStringLiteral("GTAB already has a column %1").arg(it.column));
        }
        plan.append(it);
    }
    if (dry_run)
        return plan;

    QStringList added;
    for (const ImportedType &it : plan)
        if (!it.replaced)
            added << QStringLiteral("add ") + it.column + QStringLiteral(" integer");
    if (!added.isEmpty())
        db.exec(QStringLiteral("alter table GTAB ") + added.join(QStringLiteral(", ")));

    try {
        // The values and each type's journal event in one transaction; the
        // event's chain head may conflict with a PC's event, which runs it again.
        with_conflict_retry(db.connection(), [&](Work &w) {
            QSet<int> rows;
            for (const QSqlRecord &row : w.rows(QStringLiteral("select URO from GTAB")))
                rows.insert(row.value(0).toInt());
            for (int k = 0; k < plan.size(); ++k) {
                const ImportedType &it = plan[k];
                const CalibrationTable &t = tables[k];
                JournalEvent e;
                e.kind = it.replaced ? QStringLiteral("CALIBRATION_REPLACED") : QStringLiteral("CALIBRATION_IMPORTED");
                e.object = QStringLiteral("TANK_TYPE");
                e.object_key = t.name;
                if (it.replaced) {
                    e.before = column_values(w, it);
                    Statement(db, QStringLiteral("update GTAB set ") + it.column + QStringLiteral("=null")).run({});
                } else {
                    Statement(db, QStringLiteral("insert into TIPTC(NAME,NUM) values(:NAME,:NUM)"))
                        .run({{QStringLiteral("NAME"), t.name}, {QStringLiteral("NUM"), it.num}});
                }
                Statement update(db, QStringLiteral("update GTAB set ") + it.column + QStringLiteral("=:V where URO=:U"));
                Statement insert(db, QStringLiteral("insert into GTAB(URO,") + it.column + QStringLiteral(") values(:U,:V)"));
                for (int uro = 0; uro <= t.top_cm + 1; ++uro) {
                    const qint32 value = uro == 0 ? t.top_cm : uro <= t.top_cm ? t.litres[uro - 1] : t.full();
                    const QVariantMap params{{QStringLiteral("U"), uro}, {QStringLiteral("V"), value}};
                    if (rows.contains(uro)) {
                        update.run(params);
                    } else {
                        insert.run(params);
                        rows.insert(uro);
                    }
                }
                e.after = column_values(w, it);
                record_event(w, e);
            }
            return 0;
        });
    } catch (const DbError &) {
        if (!added.isEmpty()) {
            QStringList dropped;
            for (const ImportedType &it : plan)
                if (!it.replaced)
                    dropped << QStringLiteral("drop ") + it.column;
            try {
                db.exec(QStringLiteral("alter table GTAB ") + dropped.join(QStringLiteral(", ")));
            } catch (const DbError &) {
                // The first failure is the one to report.
            }
        }
        throw;
    }
    return plan;
}

} // namespace zire::measure
