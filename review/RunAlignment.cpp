// Where compared runs stand on the time axis.
#include "review/RunAlignment.h"

#include <cmath>

namespace {
constexpr double kSecondsPerDay = 86400.0;
} // namespace

QVector<TRunPlacement> PlaceRuns(const QVector<TRunAnchor> &runs, TAlignment alignment,
                                 const QVector<double> &nudgeSeconds)
{
    QVector<TRunPlacement> placements;
    if (runs.isEmpty())
        return placements;
    const TRunAnchor &first = runs.first();
    for (int i = 0; i < runs.size(); ++i) {
        const TRunAnchor &run = runs.at(i);
        TRunPlacement placement;
        const bool step1 = alignment == TAlignment::Step1 && !std::isnan(first.Step1X) && !std::isnan(run.Step1X);
        placement.ByStart = alignment == TAlignment::Step1 && !step1;
        // the run's anchor lands where the first run's anchor stands on the first run's clock
        const double anchor = step1 ? run.Step1X : run.FirstX;
        const double target = step1 ? first.Step1X : first.FirstX;
        placement.Offset = first.OriginChartDays + target - anchor;
        if (i < nudgeSeconds.size())
            placement.Offset += nudgeSeconds.at(i) / kSecondsPerDay;
        placements.append(placement);
    }
    return placements;
}
