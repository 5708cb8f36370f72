// A depot's own calibration tables as a CSV file (type;height_cm;litres), read and checked.
#pragma once
#include <QByteArray>
#include <QString>
#include <QVector>

#include <optional>
#include <stdexcept>

namespace zire::measure {

// One tank-car type of a file: litres at every whole centimetre 1..top.
struct CalibrationTable {
    QString name;
    int top_cm = 0;
    QVector<qint32> litres;  // litres[cm - 1]
    QVector<int> lines;      // the file's line of each centimetre
    int top_line = 0;        // line of the height-0 row stating the top, else of the top centimetre
    int first_line = 0;      // the type's first line in the file

    qint32 full() const { return litres.isEmpty() ? 0 : litres.last(); }
};

// A refusal of the file, naming its line (0 when it concerns the whole file).
class CalibrationFileError : public std::runtime_error {
public:
    CalibrationFileError(int line, const QString &text);
    int line() const { return line_; }
    QString text() const { return text_; }
private:
    int line_;
    QString text_;
};

// The full volume may miss the nominal one by the calibration error R_POGR assumes.
inline constexpr double nominal_tolerance_pct = 0.4;

// Decodes UTF-8 (with or without a byte-order mark), else Windows-1251.
QString decode_calibration_text(const QByteArray &bytes);

// Reads every type of a file: a header line, then "type;height_cm;litres"
// (or with ","), one whole centimetre a line, in any order; an optional line
// of height 0 gives the type's top as GTAB's row URO=0 does, else the last
// centimetre is the top. Throws CalibrationFileError on the first fault:
// a missing or doubled centimetre, a volume that falls as the height rises,
// a non-integer or negative value, a name longer than 4 characters, a top
// beyond the table's rows, and (unless force) a full volume that misses
// nominal_litres by more than nominal_tolerance_pct.
QVector<CalibrationTable> read_calibration_csv(const QByteArray &bytes, std::optional<double> nominal_litres = {},
                                               bool force = false);

} // namespace zire::measure
