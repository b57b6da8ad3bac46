// One trace of the strip chart.
#include "chart/iPlotChannel.h"

#include "chart/PlotTrace.h"

#include <cmath>
#include <limits>

// The channel keeps only the pointer to its PlotTrace; every point and the key offset live in that
// trace's series, and the methods below reach them through it.
TiPlotChannel::TiPlotChannel(PlotTrace *trace, const QString &name, const QString &titleText,
                             const QColor &color, std::function<double()> now, QObject *parent)
    : QObject(parent),
      m_trace(trace),
      m_name(name),
      m_titleText(titleText),
      m_color(color),
      m_now(std::move(now))
{
}

QString TiPlotChannel::Name() const
{
    return m_name;
}

QString TiPlotChannel::TitleText() const
{
    return m_titleText;
}

QColor TiPlotChannel::Color() const
{
    return m_color;
}

PlotTrace *TiPlotChannel::Trace() const
{
    return m_trace;
}

void TiPlotChannel::AddYNow(double value)
{
    // Stamps the value with m_now and then takes the AddXY path, so the same rules apply: a NaN
    // value becomes a break, and a point that is not kept emits nothing.
    AddXY(m_now(), value);
}

void TiPlotChannel::AddXY(double x, double y)
{
    // Append returns false when the point is not kept, so listeners never hear of a dropped point.
    if (!m_trace->Series().Append(x, y))
        return;
    // A NaN value is stored as a break, so AddXY(1.5, NaN) emits only BreakAdded.
    if (std::isnan(y))
        emit BreakAdded();
    else
        emit PointAdded(x, y);
}

qsizetype TiPlotChannel::AddPoints(const PlotPoint *points, qsizetype count)
{
    PlotSeries &series = m_trace->Series();
    const qsizetype kept = series.Append(points, count);
    // One signal covers the whole batch and none is emitted when nothing was kept; since kept > 0,
    // Size() - 1 is the last point kept, which may be a break with y NaN.
    if (kept > 0) {
        const PlotPoint &last = series.Point(series.Size() - 1);
        emit PointsAdded(last.x, last.y);
    }
    return kept;
}

double TiPlotChannel::KeyOffset() const
{
    return m_trace->KeyOffset();
}

void TiPlotChannel::SetKeyOffset(double offset)
{
    // An unchanged offset emits no KeyOffsetChanged.
    if (offset == m_trace->KeyOffset())
        return;
    m_trace->SetKeyOffset(offset);
    emit KeyOffsetChanged();
}

void TiPlotChannel::AddBreak()
{
    // AppendBreak returns false without points or right after a break, and then no signal is
    // emitted.
    if (m_trace->Series().AppendBreak())
        emit BreakAdded();
}

void TiPlotChannel::Clear()
{
    m_trace->Series().Clear();
    // Cleared is emitted even when the channel had no points.
    emit Cleared();
}

int TiPlotChannel::Count() const
{
    return int(m_trace->Series().Size());
}

double TiPlotChannel::X(int index) const
{
    if (index < 0 || index >= Count())
        return std::numeric_limits<double>::quiet_NaN();
    // The key offset is added as the point is read, so the stored times never change: stored 0.5
    // with offset 0.25 reads as 0.75.
    return m_trace->Series().X(index) + m_trace->KeyOffset();
}

double TiPlotChannel::Y(int index) const
{
    if (index < 0 || index >= Count())
        return std::numeric_limits<double>::quiet_NaN();
    return m_trace->Series().Y(index);
}
