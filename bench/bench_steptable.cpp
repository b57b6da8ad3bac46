// Step summaries window: the cost of a refresh with a few hundred steps, as the window calls
// it once a second while a program runs: SetResults alone, and SetResults with the repaint of
// a shown window (offscreen).
#include "windows/StepTable.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>

namespace {

QVector<TStepResult> results(int steps)
{
    QVector<TStepResult> all;
    for (int i = 0; i < steps; ++i) {
        TStepResult r;
        r.Step = i + 1;
        r.Source = TBenchStep{i % 2 ? TStepKind::Ramp : TStepKind::Hold, 1 + i % 99, 30.0, 2.0};
        r.Start = 30000LL * i;
        r.End = r.Start + 30000;
        r.Finished = true;
        r.Summarised = r.Source.Kind == TStepKind::Hold;
        r.Count = 140;
        for (int ch = 0; ch < kChannelCount; ++ch) {
            r.Counts[ch] = 140;
            r.Mean[ch] = 10.0 * (ch + 1) + i * 0.001;
            r.Min[ch] = *r.Mean[ch] - 0.5;
            r.Max[ch] = *r.Mean[ch] + 0.5;
        }
        r.PowerMean = 17.25;
        r.Response.RiseSeconds = 1.25;
        r.Response.SettlingSeconds = 3.5;
        r.Response.OvershootPercent = 4.2;
        all.append(r);
    }
    return all;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int steps = argc > 1 ? std::atoi(argv[1]) : 500;
    constexpr int kRefreshes = 200;

    TStepTable table;
    table.show();
    QCoreApplication::processEvents();
    QVector<TStepResult> all = results(steps);
    table.SetResults(all, steps);
    QCoreApplication::processEvents();

    // the running step's figures change at every refresh, as while a hold runs
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kRefreshes; ++i) {
        all.last().End += 1000;
        table.SetResults(all, steps);
    }
    const double setOnly = clock.nsecsElapsed() / 1e3 / kRefreshes;

    clock.restart();
    for (int i = 0; i < kRefreshes; ++i) {
        all.last().End += 1000;
        table.SetResults(all, steps);
        table.repaint();
    }
    const double withPaint = clock.nsecsElapsed() / 1e3 / kRefreshes;

    std::printf("%d steps, %d refreshes\n", steps, kRefreshes);
    std::printf("SetResults alone:          %8.1f us per refresh\n", setOnly);
    std::printf("SetResults and repaint:    %8.1f us per refresh (a %dx%d window)\n", withPaint, table.width(),
                table.height());
    return 0;
}
