// A picture of calibration curves (litres against fill height) for a person to judge a table at a glance.
#include "calibration_plot.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace zire::measure {

namespace {

// A round step for axis ticks: 1, 2 or 5 times a power of ten.
double tick_step(double range, int ticks)
{
    const double raw = range / ticks;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0})
        if (m * power >= raw)
            return m * power;
    return 10 * power;
}

} // namespace

QImage plot_calibration_curves(const QVector<PlotCurve> &curves, const QString &title)
{
    QImage image(plot_width, plot_height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    int max_cm = 1;
    qint32 max_litres = 1;
    for (const PlotCurve &c : curves) {
        max_cm = std::max(max_cm, int(c.litres.size()));
        for (qint32 v : c.litres)
            max_litres = std::max(max_litres, v);
    }
    const double x_step = tick_step(max_cm, 10);
    const double y_step = tick_step(max_litres, 8);
    const double x_max = std::ceil(max_cm / x_step) * x_step;
    const double y_max = std::ceil(max_litres / y_step) * y_step;

    const QRectF area(110, 60, plot_width - 390, plot_height - 130);
    auto at = [&](double cm, double litres) {
        return QPointF(area.left() + cm / x_max * area.width(), area.bottom() - litres / y_max * area.height());
    };

    QFont font = p.font();
    font.setPixelSize(14);
    p.setFont(font);
    p.setPen(QColor(0xdd, 0xdd, 0xdd));
    for (double x = 0; x <= x_max + 0.5; x += x_step)
        p.drawLine(at(x, 0), at(x, y_max));
    for (double y = 0; y <= y_max + 0.5; y += y_step)
        p.drawLine(at(0, y), at(x_max, y));
    p.setPen(Qt::black);
    p.drawRect(area);
    for (double x = 0; x <= x_max + 0.5; x += x_step)
        p.drawText(QRectF(at(x, 0) + QPointF(-40, 6), QSizeF(80, 20)), Qt::AlignHCenter | Qt::AlignTop, QString::number(x));
    for (double y = 0; y <= y_max + 0.5; y += y_step)
        p.drawText(QRectF(at(0, y) + QPointF(-105, -10), QSizeF(98, 20)), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(qint64(y)));
    p.drawText(QRectF(area.left(), area.bottom() + 30, area.width(), 24), Qt::AlignHCenter, QStringLiteral("fill height, cm"));
    p.save();
    p.translate(20, area.center().y());
    p.rotate(-90);
    p.drawText(QRectF(-150, -12, 300, 24), Qt::AlignHCenter, QStringLiteral("volume, l"));
    p.restore();
    font.setPixelSize(18);
    p.setFont(font);
    p.drawText(QRectF(0, 15, plot_width, 30), Qt::AlignHCenter, title);
    font.setPixelSize(14);
    p.setFont(font);

    const QColor imported_colours[] = {QColor(0xd0, 0x20, 0x20), QColor(0x10, 0x70, 0xd0), QColor(0x10, 0x99, 0x40),
                                       QColor(0xe0, 0x80, 0x00)};
    int imported_seen = 0;
    int stored_seen = 0;
    int legend_row = 0;
    for (const PlotCurve &c : curves) {
        QColor colour;
        if (c.imported)
            colour = imported_colours[imported_seen++ % 4];
        else
            colour = QColor::fromHsv(0, 0, 90 + (stored_seen++ * 40) % 120);
        QPen pen(colour, c.imported ? 3.0 : 1.5, c.imported ? Qt::SolidLine : Qt::DashLine);
        p.setPen(pen);
        QPainterPath path(at(0, 0));
        for (int cm = 1; cm <= c.litres.size(); ++cm)
            path.lineTo(at(cm, c.litres[cm - 1]));
        p.drawPath(path);

        const QPointF legend(area.right() + 20, area.top() + 10 + 24 * legend_row++);
        p.drawLine(legend, legend + QPointF(30, 0));
        p.setPen(Qt::black);
        const QString label = c.name + (c.imported ? QStringLiteral(" (file)") : QString()) + QStringLiteral(": ")
            + QString::number(c.litres.size()) + QStringLiteral(" cm, ")
            + QString::number(c.litres.isEmpty() ? 0 : c.litres.last()) + QStringLiteral(" l");
        p.drawText(QRectF(legend + QPointF(38, -10), QSizeF(230, 20)), Qt::AlignLeft | Qt::AlignVCenter, label);
    }
    p.end();
    return image;
}

} // namespace zire::measure
