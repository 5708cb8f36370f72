// Volumes and errors worked out from the shells of db/tankcars.txt and the
// published error formula, without the database: what the tests expect.
#pragma once
#include "testsupport.h"

#include <QFile>
#include <QStringList>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <map>

namespace zire::test {

struct Shell {
    double diameter = 0, cylinder = 0, head = 0; // mm
    int column = 0;                               // line order in the file: TIPTC.NUM
};

inline std::map<QString, Shell> shells_of_tankcars_txt()
{
    std::map<QString, Shell> shells;
    QFile f(source_dir() + "/db/tankcars.txt");
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QTextStream in(&f);
    int column = 0;
    while (!in.atEnd()) {
        const QStringList w = in.readLine().simplified().split(' ');
        if (w.size() < 5 || w[0].startsWith('#'))
            continue;
        shells[w[0]] = {w[1].toDouble(), w[2].toDouble(), w[3].toDouble(), ++column};
    }
    return shells;
}

// Litres in the car filled to h mm: the cylinder's slice at level angle θ is
// 2·L·r·sin θ wide, the two heads an ellipsoid whose slice is π·c·r·sin²θ;
// Simpson's rule over θ.
inline double litres_at(const Shell &s, double h)
{
    const double r = s.diameter / 2;
    h = std::clamp(h, 0.0, s.diameter);
    const double theta = std::acos((r - h) / r);
    const int steps = 2000;
    double sum = 0;
    for (int i = 0; i <= steps; ++i) {
        const double t = theta * i / steps;
        const double slice = 2 * s.cylinder * r * std::sin(t) + M_PI * s.head * r * std::sin(t) * std::sin(t);
        const double dy = r * std::sin(t);
        sum += (i == 0 || i == steps ? 1 : i % 2 ? 4 : 2) * slice * dy;
    }
    return sum * theta / steps / 3 / 1e6;
}

// The table's value at a whole centimetre: litres rounded.
inline long gtab_litres(const Shell &s, int cm) { return std::lround(litres_at(s, cm * 10.0)); }

inline double tenth(double v) { return std::round(v * 10) / 10; }

// The volume of a car at a height in tenths of a millimetre and a temperature
// in degrees, as the reading computes it: the table's rows, linear in whole
// millimetres between them, then the steel shell's widening of 2 · 12.5e-6
// per degree above 20 C.
inline double reading_volume(const Shell &s, int height, double t)
{
    const int cm = height / 100;
    double v20 = gtab_litres(s, cm);
    if (height % 100 != 0) {
        const int mm = height / 10 + (height % 10 >= 5 ? 1 : 0);
        const double lower = cm == 0 ? 0 : gtab_litres(s, cm);
        v20 = tenth(lower + (gtab_litres(s, cm + 1) - lower) * (mm - cm * 10) / 10.0);
    }
    return tenth(v20 * (1 + 2 * 12.5e-6 * (t - 20)));
}

// Relative error of the mass in per cent (indirect static method): the
// table's error 0.4 %, the level error of 1 mm as volume, the density error
// 0.5 kg/m3 and the temperature errors 0.5 C through the product's expansion.
inline double mass_error_percent(double v, double v_1mm_lower, double density)
{
    const double dh = v > 0 ? std::abs(v - v_1mm_lower) / v * 100 : 0;
    const double p = density;
    const double dr = 0.5 / p * 100;
    const double b = p < 770.88 ? 346.4228 / (p * p) + 0.4388 / p
        : p < 788.07            ? -0.0033762 + 2690.744 / (p * p)
        : p < 838.32            ? 594.5418 / (p * p)
                                : 186.9696 / (p * p) + 0.4862 / p;
    const double bt = b * 100 * 0.5;
    return std::round(1.1 * std::sqrt(0.4 * 0.4 + dr * dr + 2 * bt * bt + dh * dh) * 100) / 100;
}

} // namespace zire::test
