// Axis tracking of the strip chart: how the time window and the value range follow the points
// added, so the newest data stay in view; and the ranges the view commands set.
#pragma once

// An axis range [min, min + span].
struct AxisWindow
{
    double min;
    double span;
};

// The time window after a point at time t: the first point ever added to the chart, if outside,
// starts the window; a later point beyond the end scrolls the window so the point sits at the
// right edge; a point before the start (the clock set back) moves the start to it.
// A time that is not finite leaves the window.
AxisWindow TrackTimeWindow(AxisWindow window, double t, bool firstPoint);

// The value range after a point of value v: a value above the top raises the top to it, one
// below the bottom moves the whole range down so its bottom is v. The range never shrinks.
// A value that is not finite leaves the range.
AxisWindow TrackValueRange(AxisWindow range, double v);

// The range after values from min to max, in that order, were tracked: it holds both.
AxisWindow GrownValueRange(AxisWindow range, double min, double max);

// window scaled by factor about anchor: the anchor keeps its place. A factor above 1 zooms out.
AxisWindow ScaledWindow(AxisWindow window, double anchor, double factor);
// The time window scaled by factor while following the points: the newest point, at time newest,
// keeps its place, so that it stays in view and following goes on. Once the window scrolls the
// newest point sits at its right edge, and the right end stays where it is; before that (the
// first ten minutes of a run) the newest point keeps its place inside. A newest time outside
// the window, or not finite (no point yet), leaves the right end where it is.
AxisWindow FollowingZoomWindow(AxisWindow window, double newest, double factor);
// A value range zoomed so: a range that does not reach below zero is not taken below zero by
// zooming out (rpm and volts stay positive); it moves up to start at zero instead.
AxisWindow ZoomedValueRange(AxisWindow range, double anchor, double factor);

// Share of the span left free above and below the data when fitting.
constexpr double kFitMargin = 0.05;
// The range that fits values min .. max: the margin on either side, but not below zero when no
// value is. A single value gets a span of a fifth of its size, or 1 at zero, around it.
AxisWindow FitValueRange(double min, double max);
