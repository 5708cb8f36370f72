// Volume of product from the fill height through GTAB, R_V20 and R_V, and the error through R_POGR.
#include "volume.h"

#include <QRegularExpression>
#include <QSqlField>
#include <QSqlQuery>

#include <limits>

namespace zire::measure {

namespace {

QString calibration_text(CalibrationError::Fault fault, int uro, int column, const QString &value)
{
    using F = CalibrationError::Fault;
    switch (fault) {
    case F::MissingRow:
        return QStringLiteral("В градуировочной таблице GTAB нет строки URO=%1.").arg(uro);
    case F::MissingColumn:
        return QStringLiteral("В градуировочной таблице GTAB нет столбца %1 (строка URO=%2).").arg(column).arg(uro);
    case F::MissingValue:
        return QStringLiteral("В градуировочной таблице GTAB нет значения в строке URO=%1, столбце %2.").arg(uro).arg(column);
    case F::NotInteger:
        return QStringLiteral("В градуировочной таблице GTAB в строке URO=%1, столбце %2 не целое число: \"%3\".")
            .arg(uro).arg(column).arg(value);
    case F::NoFigure:
        break; // has a constructor of its own
    }
    return {};
}

QString number_text_message(const QString &what, const QString &text)
{
    return QStringLiteral("Значение \"%1\" (%2) не число.").arg(text, what);
}

// One statement; the first row it returns.
QSqlRecord one_row(Statements &db, const QString &sql, QStringList *statements)
{
    if (statements)
        statements->append(sql);
    const Rows rows = db.select(sql);
    if (rows.isEmpty())
        throw DbError(QStringLiteral("Запрос не вернул строки: ") + sql);
    return rows.first();
}

// The text of a type's value in one GTAB row, checked to be a whole number.
QString gtab_value(Statements &db, int uro, const QString &sql, int column, QStringList *statements, int *as_integer)
{
    if (statements)
        statements->append(sql);
    const Rows rows = db.select(sql);
    using F = CalibrationError::Fault;
    if (rows.isEmpty())
        throw CalibrationError(F::MissingRow, uro, column);
    const QSqlRecord &row = rows.first();
    if (column < 0 || column >= row.count())
        throw CalibrationError(F::MissingColumn, uro, column);
    const QVariant v = row.value(column);
    const QString text = v.toString().trimmed();
    if (v.isNull() || text.isEmpty())
        throw CalibrationError(F::MissingValue, uro, column);
    static const QRegularExpression whole(QStringLiteral("^[-+]?[0-9]+$"));
    bool ok = false;
    const qlonglong n = text.toLongLong(&ok);
    if (!whole.match(text).hasMatch() || !ok || n < std::numeric_limits<qint32>::min()
        || n > std::numeric_limits<qint32>::max())
        throw CalibrationError(F::NotInteger, uro, column, text);
    if (as_integer)
        *as_integer = static_cast<int>(n);
    return text;
}

// A procedure's figure as plain decimal text: the driver hands numeric
// columns over as doubles, whose shortest text may be "1e+05".
QString figure_text(const QVariant &v)
{
    if (v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float)
        return v.toString().trimmed();
    QString t = QString::number(v.toDouble(), 'f', 6);
    while (t.endsWith(QLatin1Char('0')))
        t.chop(1);
    if (t.endsWith(QLatin1Char('.')))
        t.chop(1);
    return t == QStringLiteral("-0") ? QStringLiteral("0") : t;
}

// The figure in `column` of the one row a procedure returns. A NULL is no
// figure: the driver would hand it over as a null double, whose text is "0",
// and a car would be stored empty or with no error at all.
QString procedure_figure(Statements &db, const QString &sql, const QString &column, QStringList *statements)
{
    const QVariant v = one_row(db, sql, statements).value(column);
    if (v.isNull())
        throw CalibrationError(column, sql);
    return figure_text(v);
}

QString checked_number(const QString &what, const QString &text)
{
    if (!is_number_text(text))
        throw NumberTextError(what, text);
    return text;
}

} // namespace

Rows OwnTransactions::select(const QString &sql, const QVariantMap &params) { return db_.select(sql, params); }

int OwnTransactions::exec(const QString &sql, const QVariantMap &params) { return db_.exec(sql, params); }

Rows InTransaction::select(const QString &sql, const QVariantMap &params)
{
    QSqlQuery q = work_.run(sql, params);
    return read_rows(q);
}

int InTransaction::exec(const QString &sql, const QVariantMap &params) { return work_.run(sql, params).numRowsAffected(); }

CalibrationError::CalibrationError(Fault fault, int uro, int column, const QString &value)
    : DbError(calibration_text(fault, uro, column, value)), fault_(fault), uro_(uro), column_(column), value_(value)
{
}

CalibrationError::CalibrationError(const QString &column, const QString &statement)
    : DbError(QStringLiteral("Запрос не вернул значения %1: %2").arg(column, statement)), fault_(Fault::NoFigure),
      uro_(0), column_(-1), value_(column)
{
}

NumberTextError::NumberTextError(const QString &what, const QString &text)
    : DbError(number_text_message(what, text))
{
}

QString calibration_problem_message(const QString &car_number, const QString &car_type, const CalibrationError &e)
{
    return QStringLiteral("Цистерна %1, тип %2: ").arg(car_number.trimmed(), car_type.trimmed()) + e.text();
}

bool is_number_text(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$"));
    return number.match(text).hasMatch();
}

QString volume_from_level(Database &db, int height, int column, const QString &temperature, QStringList *statements)
{
    OwnTransactions run(db);
    return volume_from_level(run, height, column, temperature, statements);
}

QString volume_from_level(Statements &db, int height, int column, const QString &temperature, QStringList *statements)
{
    const QString t = checked_number(QStringLiteral("температура"), temperature);
    const int n = height / 100; // truncates towards zero, as the remainders below keep the height's sign

    int top = 0;
    gtab_value(db, 0, QStringLiteral("select * from GTAB where URO=0"), column, statements, &top);
    if (n > top)
        return QStringLiteral("-1");

    const QString row_sql = QStringLiteral("select * from GTAB where URO = ");
    QString v20;
    if (height % 100 != 0) {
        int a = 0;
        int b = 0;
        gtab_value(db, n, row_sql + QString::number(n), column, statements, &a);
        gtab_value(db, n + 1, row_sql + QString::number(n + 1), column, statements, &b);
        // Whole millimetres, halves upward.
        int mm = height / 10;
        if (height % 10 >= 5)
            mm += 1;
        const QString sql = QStringLiteral("select * from R_V20(%1,%2,%3,%4)").arg(b).arg(a).arg(mm).arg(n * 10);
        v20 = checked_number(QStringLiteral("V20"), procedure_figure(db, sql, QStringLiteral("V20"), statements));
    } else {
        v20 = gtab_value(db, n, row_sql + QString::number(n), column, statements, nullptr);
    }
    const QString sql = QStringLiteral("select * from R_V(") + v20 + QLatin1Char(',') + t + QLatin1Char(')');
    return checked_number(QStringLiteral("V"), procedure_figure(db, sql, QStringLiteral("V"), statements));
}

CarVolumes volumes_at_reading(Database &db, int height, int column, const QString &temperature, QStringList *statements)
{
    OwnTransactions run(db);
    return volumes_at_reading(run, height, column, temperature, statements);
}

CarVolumes volumes_at_reading(Statements &db, int height, int column, const QString &temperature, QStringList *statements)
{
    CarVolumes v{QStringLiteral("0"), QStringLiteral("0")};
    if (height != 0 && column != 0)
        v.volume = volume_from_level(db, height, column, temperature, statements);
    if (height != 10 && column != 0)
        v.volume_1mm_lower = volume_from_level(db, height - 10, column, temperature, statements);
    return v;
}

CarVolumes volumes_at_correction(Database &db, int height, int column, const QString &temperature, QStringList *statements)
{
    OwnTransactions run(db);
    return volumes_at_correction(run, height, column, temperature, statements);
}

CarVolumes volumes_at_correction(Statements &run, int height, int column, const QString &temperature,
                                 QStringList *statements)
{
    return {volume_from_level(run, height, column, temperature, statements),
            volume_from_level(run, height - 10, column, temperature, statements)};
}

QString measurement_error(Database &db, const CarVolumes &volumes, const QString &temperature,
                          const QString &density, int height, QStringList *statements)
{
    OwnTransactions run(db);
    return measurement_error(run, volumes, temperature, density, height, statements);
}

QString measurement_error(Statements &db, const CarVolumes &volumes, const QString &temperature,
                          const QString &density, int height, QStringList *statements)
{
    const QString beyond = QStringLiteral("-1");
    if (volumes.volume == beyond || volumes.volume_1mm_lower == beyond)
        return QStringLiteral("0");
    const QString sql = QStringLiteral("select * from  R_POGR(") + checked_number(QStringLiteral("V"), volumes.volume)
        + QLatin1Char(',') + checked_number(QStringLiteral("V"), volumes.volume_1mm_lower) + QLatin1Char(',')
        + checked_number(QStringLiteral("температура"), temperature) + QLatin1Char(',')
        + checked_number(QStringLiteral("плотность"), density) + QLatin1Char(',') + QString::number(height / 10)
        + QLatin1Char(')');
    return procedure_figure(db, sql, QStringLiteral("RES"), statements);
}

} // namespace zire::measure
