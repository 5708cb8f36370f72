// Volume of product from the fill height through GTAB, R_V20 and R_V, and the error through R_POGR.
#pragma once
#include "conflict_retry.h"
#include "database.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace zire::measure {

// Where the statements of a calculation run.
class Statements {
public:
    virtual ~Statements() = default;
    // Throw DbError with the driver's text.
    virtual Rows select(const QString &sql, const QVariantMap &params = {}) = 0;
    virtual int exec(const QString &sql, const QVariantMap &params = {}) = 0;
};

// Each statement in its own short transaction, committed at once.
class OwnTransactions : public Statements {
public:
    explicit OwnTransactions(Database &db) : db_(db) {}
    Rows select(const QString &sql, const QVariantMap &params = {}) override;
    int exec(const QString &sql, const QVariantMap &params = {}) override;
private:
    Database &db_;
};

// Every statement inside the unit of work the caller holds open and
// commits, so that several statements are kept or rolled back together.
class InTransaction : public Statements {
public:
    explicit InTransaction(Work &work) : work_(work) {}
    Rows select(const QString &sql, const QVariantMap &params = {}) override;
    int exec(const QString &sql, const QVariantMap &params = {}) override;
private:
    Work &work_;
};

// GTAB cannot answer for a tank-car type: a row or the type's column is
// missing, or a value is empty or not a whole number; or R_V20, R_V or
// R_POGR answered without its figure (NULL). A DbError, so every window
// that shows database failures shows this one too.
class CalibrationError : public DbError {
public:
    enum class Fault { MissingRow, MissingColumn, MissingValue, NotInteger, NoFigure };
    CalibrationError(Fault fault, int uro, int column, const QString &value = {});
    // NoFigure: the procedure's column (value()) was NULL in the row the statement returned.
    CalibrationError(const QString &column, const QString &statement);
    Fault fault() const { return fault_; }
    int uro() const { return uro_; }
    int column() const { return column_; }
    QString value() const { return value_; }
private:
    Fault fault_;
    int uro_;
    int column_;
    QString value_;
};

// A temperature, density or volume text that is not a plain decimal number
// ("12.5", "-3", "0.0"); such a text never reaches a statement.
class NumberTextError : public DbError {
public:
    NumberTextError(const QString &what, const QString &text);
};

// The message the reading shows when a tank car's table cannot answer:
// "Цистерна <number>, тип <type>: " followed by the error's own text.
QString calibration_problem_message(const QString &car_number, const QString &car_type, const CalibrationError &e);

// True for a plain decimal number text: optional "-", digits, optional "." and digits.
bool is_number_text(const QString &text);

// The volume in litres at a fill height, as text: column V of R_V, or "-1"
// when the height lies beyond the type's table.
//   height       fill height in tenths of a millimetre
//   column       the type's GTAB column position (TIPTC.NUM, TTN_TC.NUMTIP_TC)
//   temperature  passed to R_V as it is (degrees at reading, tenths in the correction)
// Up to five single-row queries, each in its own transaction (or all in the
// caller's, through InTransaction); nothing is cached, so a mended table
// counts at once. Throws CalibrationError, NumberTextError or DbError.
// statements, when given, receives each statement run, in order.
QString volume_from_level(Database &db, int height, int column, const QString &temperature,
                          QStringList *statements = nullptr);
QString volume_from_level(Statements &run, int height, int column, const QString &temperature,
                          QStringList *statements = nullptr);

// The volume and the volume 1 mm lower of one tank car.
struct CarVolumes {
    QString volume;
    QString volume_1mm_lower;
};

// At reading: no volume ("0") without a height or a type, none 1 mm lower
// at a height of exactly 1 mm or without a type.
CarVolumes volumes_at_reading(Database &db, int height, int column, const QString &temperature,
                              QStringList *statements = nullptr);
CarVolumes volumes_at_reading(Statements &run, int height, int column, const QString &temperature,
                              QStringList *statements = nullptr);
// In the correction: both volumes, without the reading's guards.
CarVolumes volumes_at_correction(Database &db, int height, int column, const QString &temperature,
                                 QStringList *statements = nullptr);
CarVolumes volumes_at_correction(Statements &run, int height, int column, const QString &temperature,
                                 QStringList *statements = nullptr);

// The relative error of the measurement in per cent, as text: column RES of
// R_POGR, or "0" when either volume lies beyond the table ("-1").
// height is in tenths of a millimetre; R_POGR gets it in whole millimetres.
QString measurement_error(Database &db, const CarVolumes &volumes, const QString &temperature,
                          const QString &density, int height, QStringList *statements = nullptr);
QString measurement_error(Statements &run, const CarVolumes &volumes, const QString &temperature,
                          const QString &density, int height, QStringList *statements = nullptr);

} // namespace zire::measure
