// A picture of calibration curves (litres against fill height) for a person to judge a table at a glance.
#pragma once
#include <QImage>
#include <QString>
#include <QVector>

namespace zire::measure {

struct PlotCurve {
    QString name;
    QVector<qint32> litres;  // litres at 1, 2, ... cm
    bool imported = false;   // drawn bold and in colour; the database's types in grey
};

inline constexpr int plot_width = 1200;
inline constexpr int plot_height = 800;

// Draws the curves on a plot_width x plot_height image with a legend and axes.
QImage plot_calibration_curves(const QVector<PlotCurve> &curves, const QString &title);

} // namespace zire::measure
