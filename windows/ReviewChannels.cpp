// How a review draws a run's traces.
#include "windows/ReviewChannels.h"

namespace {
// Towards white (positive) or black (negative), a share of the way.
constexpr double kShadeSteps[] = {0, 0.55, -0.4, 0.8};
constexpr int kShadeCount = int(sizeof kShadeSteps / sizeof kShadeSteps[0]);

int mix(int from, int to, double share)
{
    return int(from + (to - from) * share + 0.5);
}
} // namespace

QColor RunShade(const QColor &color, int run)
{
    const double step = kShadeSteps[((run % kShadeCount) + kShadeCount) % kShadeCount];
    const int target = step >= 0 ? 255 : 0;
    const double share = step >= 0 ? step : -step;
    return QColor(mix(color.red(), target, share), mix(color.green(), target, share), mix(color.blue(), target, share));
}

QString RunTraceTitle(int trace, int run)
{
    const QString title = QLatin1String(ReviewTraces[trace].Title);
    return run == 0 ? title : QStringLiteral("%1 %2").arg(title).arg(run + 1);
}
