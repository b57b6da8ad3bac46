// Axis tracking of the strip chart.
#include "chart/AxisTracking.h"

#include <cmath>

AxisWindow TrackTimeWindow(AxisWindow window, double t, bool firstPoint)
{
    if (!std::isfinite(t))
        return window;
    if (firstPoint && (t < window.min || t > window.min + window.span))
        window.min = t;
    // Also catches later points: with a 600-wide window at 0 and t = 1700, min becomes 1100, so t
    // sits on the right edge.
    if (t > window.min + window.span)
        window.min = t - window.span;
    if (t < window.min)
        window.min = t;
    return window;
}

AxisWindow TrackValueRange(AxisWindow range, double v)
{
    if (!std::isfinite(v))
        return range;
    // Only the span grows here; min stays, so the top lands exactly on v.
    if (v > range.min + range.span)
        range.span = v - range.min;
    if (v < range.min)
        range.min = v;
    return range;
}

AxisWindow GrownValueRange(AxisWindow range, double min, double max)
{
    return TrackValueRange(TrackValueRange(range, min), max);
}

AxisWindow ScaledWindow(AxisWindow window, double anchor, double factor)
{
    // The anchor's distance from min is scaled too, so it keeps its place: {0, 100} about 100 by 2
    // gives {-100, 200}.
    return AxisWindow{anchor - (anchor - window.min) * factor, window.span * factor};
}

AxisWindow FollowingZoomWindow(AxisWindow window, double newest, double factor)
{
    const double end = window.min + window.span;
    const bool inside = std::isfinite(newest) && newest >= window.min && newest <= end;
    return ScaledWindow(window, inside ? newest : end, factor);
}

AxisWindow ZoomedValueRange(AxisWindow range, double anchor, double factor)
{
    AxisWindow zoomed = ScaledWindow(range, anchor, factor);
    // Only zooming out clamps, and only the start moves; the span is kept, so the range shifts up.
    if (factor > 1 && range.min >= 0 && zoomed.min < 0)
        zoomed.min = 0;
    return zoomed;
}

AxisWindow FitValueRange(double min, double max)
{
    constexpr double kSingleValueShare = 0.2;
    double span = max - min;
    double bottom = min - span * kFitMargin;
    double top = max + span * kFitMargin;
    // Also taken when span is NaN; min = max = 5 gives span 1 and the range {4.5, 1}.
    if (!(span > 0)) {
        span = min != 0 ? std::abs(min) * kSingleValueShare : 1;
        bottom = min - span / 2;
        top = min + span / 2;
    }
    if (min >= 0 && bottom < 0)
        bottom = 0;
    return AxisWindow{bottom, top - bottom};
}
