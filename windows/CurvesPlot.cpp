// Characteristic curves on a QCustomPlot.
#include "windows/CurvesPlot.h"

#include <qcustomplot.h>

#include <algorithm>

namespace {

constexpr QRgb kColors[] = {0x1f77b4, 0xff7f0e, 0x2ca02c, 0xd62728, 0x9467bd, 0x8c564b, 0xe377c2, 0x7f7f7f};
// The count comes from the array, so colours repeat in a cycle: run 9 gets kColors[1], the same as
// run 1.
constexpr int kColorCount = int(sizeof kColors / sizeof kColors[0]);
constexpr double kDotSize = 7;
constexpr double kBarWidth = 8;
constexpr double kAxisMargin = 0.06;   // of the range, around the points

void fit(QCPAxis *axis, double min, double max)
{
    // Catches curves with no points at all (min stays +inf, max -inf) and NaN bounds; the axis
    // then shows 0 to 1.
    if (!(min <= max)) {
        axis->setRange(0, 1);
        return;
    }
    // The span never falls to zero: min = max = 50 gives span 5 (a tenth of |max|), so the axis
    // runs from 49.7 to 50.3.
    const double span = std::max(max - min, std::max(1e-9, std::abs(max)) * 0.1);
    axis->setRange(min - span * kAxisMargin, max + span * kAxisMargin);
}

} // namespace

QColor CurveColor(int run)
{
    return QColor::fromRgb(kColors[run % kColorCount]);
}

void DrawCurves(QCustomPlot *plot, const QVector<TCurve> &curves, TCurveX x, TCurveY y)
{
    // Removes the error bars as well as the graphs, so repeated draws do not pile up.
    plot->clearPlottables();
    plot->legend->setVisible(true);
    // curves rise to the right: the legend stands clear of them at the top left
    plot->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignLeft);
    plot->xAxis->setLabel(CurveAxisTitle(x));
    plot->yAxis->setLabel(CurveAxisTitle(y));
    double xMin = qInf(), xMax = -qInf(), yMin = qInf(), yMax = -qInf();
    for (int run = 0; run < curves.size(); ++run) {
        const TCurve &curve = curves.at(run);
        const QColor color = CurveColor(run);
        QCPGraph *graph = plot->addGraph();
        graph->setName(QStringLiteral("%1 %2").arg(run + 1).arg(curve.Name));
        graph->setPen(QPen(color, 2));
        graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, color, color, kDotSize));
        QVector<double> keys, values, below, above;
        bool bars = false;
        for (const TCurvePoint &p : curve.Points) {
            keys << p.X;
            values << p.Y;
            // Error bars are offsets from Y: Y 10 with Min 8 and Max 13 gives 2 below and 3 above;
            // a side with no reading gets 0.
            below << (p.Min ? p.Y - *p.Min : 0);
            above << (p.Max ? *p.Max - p.Y : 0);
            // Error bars are made only for a curve where at least one point has a least or
            // greatest reading.
            bars = bars || p.Min || p.Max;
            xMin = std::min(xMin, p.X);
            xMax = std::max(xMax, p.X);
            // The ranges take in the ends of the bars, so the whiskers stay inside the axes.
            yMin = std::min(yMin, p.Min ? *p.Min : p.Y);
            yMax = std::max(yMax, p.Max ? *p.Max : p.Y);
        }
        // The points are handed over as already in key order, so QCustomPlot does not sort them.
        graph->setData(keys, values, true);
        if (bars) {
            auto *errors = new QCPErrorBars(plot->xAxis, plot->yAxis);
            // Keeps the legend at one entry per run.
            errors->removeFromLegend();
            errors->setDataPlottable(graph);
            errors->setData(below, above);
            errors->setPen(QPen(color, 1));
            errors->setWhiskerWidth(kBarWidth);
        }
    }
    fit(plot->xAxis, xMin, xMax);
    fit(plot->yAxis, yMin, yMax);
    plot->replot();
}
