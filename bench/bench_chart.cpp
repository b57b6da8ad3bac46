// Chart scale: memory per point and the time to replot the ten-minute window and the whole range
// once the chart holds 1, 10, 25 and 100 million points (25 million is a day at full line rate,
// four channels), beside the same figures for a bare QCustomPlot chart of four plain graphs
// holding the same data. bench_chart [MILLIONS] stops after that many million points.
#include "chart/PlotSeries.h"
#include "chart/PlotTime.h"
#include "chart/PlotTrace.h"
#include "chart/iPlot.h"

#include <QApplication>
#include <QElapsedTimer>

#include <qcustomplot.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <vector>

namespace {

constexpr int kChannels = 4;
constexpr long long kPointsPerDay = 25000000;   // all channels together
constexpr double kTenMinutes = 10.0 / 1440.0;
constexpr int kReplots = 15;   // the median is printed: other work on the machine stays out
const QSize kChartSize(785, 373);

long long heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return (long long)(info.uordblks + info.hblkhd);
}

double replotMs(QCustomPlot *plot)
{
    plot->replot(QCustomPlot::rpImmediateRefresh);   // once to settle the layout
    std::vector<double> ms;
    for (int i = 0; i < kReplots; ++i) {
        QElapsedTimer clock;
        clock.start();
        plot->replot(QCustomPlot::rpImmediateRefresh);
        ms.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::nth_element(ms.begin(), ms.begin() + kReplots / 2, ms.end());
    return ms[kReplots / 2];
}

void showRange(QCustomPlot *plot, double from, double to)
{
    for (int i = 0; i < plot->axisRectCount(); ++i)
        plot->axisRect(i)->axis(QCPAxis::atBottom)->setRange(from, to);
}

// Point n of channel ch: a day holds kPointsPerDay of all channels.
double timeOf(double start, long long n)
{
    return start + double(n) * kChannels / double(kPointsPerDay);
}

double valueOf(int ch, long long n)
{
    return 100.0 * ch + double(n % 1000) * 0.1;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    TiPlot chart;
    chart.resize(kChartSize);
    const QColor colours[] = {Qt::yellow, QColor(128, 255, 255), Qt::red, Qt::green};
    const char *names[] = {"V", "A", "R", "C"};
    for (int i = 0; i < kChannels; ++i)
        chart.AddChannel(names[i], names[i], colours[i]);
    chart.SetTrackingEnabled(false);   // the bench sets the ranges
    chart.show();
    QCoreApplication::processEvents();

    QCustomPlot bare;
    bare.resize(chart.Plot()->size());
    for (int i = 0; i < kChannels; ++i)
        bare.addGraph()->setPen(QPen(colours[i], 1));
    bare.yAxis->setRange(0, 400);
    bare.show();
    QCoreApplication::processEvents();
    chart.Plot()->yAxis->setRange(0, 400);

    // an argument stops after that many million points
    const long long limit = argc > 1 ? std::atoll(argv[1]) * 1000000 : 100000000;
    const long long steps[] = {1000000, 10000000, 25000000, 100000000};
    const double start = NowDays() - 1;
    long long added = 0;
    long long chartHeap = 0;
    long long bareHeap = 0;
    std::printf("%-11s | %-25s | %-26s | %-26s\n", "", "bytes a point", "ten-minute replot, ms",
                "whole-range replot, ms");
    std::printf("%11s | %7s %7s %9s | %8s %8s %8s | %8s %8s %8s\n", "points", "chart", "(heap)",
                "bare heap", "chart", "bare", "ratio", "chart", "bare", "ratio");
    for (const long long target : steps) {
        if (target > limit)
            break;
        const long long first = added;
        long long before = heapInUse();
        for (long long k = first; k < target; ++k) {
            const int ch = int(k % kChannels);
            const long long n = k / kChannels;
            chart.GetChannel(ch)->AddXY(timeOf(start, n), valueOf(ch, n));
        }
        chartHeap += heapInUse() - before;
        before = heapInUse();
        for (long long k = first; k < target; ++k) {
            const int ch = int(k % kChannels);
            const long long n = k / kChannels;
            bare.graph(ch)->addData(timeOf(start, n), valueOf(ch, n));
        }
        bareHeap += heapInUse() - before;
        added = target;

        size_t accounted = 0;
        for (int i = 0; i < kChannels; ++i)
            accounted += chart.GetChannel(i)->Trace()->Series().MemoryBytes();
        const double end = timeOf(start, added / kChannels - 1);

        showRange(chart.Plot(), end - kTenMinutes, end);
        showRange(&bare, end - kTenMinutes, end);
        const double chartWindow = replotMs(chart.Plot());
        const double bareWindow = replotMs(&bare);
        showRange(chart.Plot(), start, end);
        showRange(&bare, start, end);
        const double chartWhole = replotMs(chart.Plot());
        const double bareWhole = replotMs(&bare);

        std::printf("%11lld | %7.1f %7.1f %9.1f | %8.2f %8.2f %8.2f | %8.2f %8.2f %8.2f\n",
                    added, double(accounted) / double(added), double(chartHeap) / double(added),
                    double(bareHeap) / double(added), chartWindow, bareWindow,
                    chartWindow / bareWindow, chartWhole, bareWhole, chartWhole / bareWhole);
        std::fflush(stdout);
    }
    return 0;
}
