// A chart trace as QCustomPlot draws it.
#include "chart/PlotTrace.h"

#include <cmath>
#include <utility>
#include <limits>

namespace {

// Alpha out of 255 for a dimmed legend sample.
constexpr int kDimmedAlpha = 80;
constexpr double kLegendLineOverhang = 5;   // the sample reaches a little into the text gap

// Maps an axis linearly as lower coordinate, its pixel, and pixels per unit: range 0 .. 10 over
// pixels 100 .. 600 gives {0, 100, 50}; for a vertical axis the slope is negative.
AxisPixels PixelsOf(const QCPAxis *axis)
{
    const QCPRange range = axis->range();
    const double atLower = axis->coordToPixel(range.lower);
    return AxisPixels{range.lower, atLower, (axis->coordToPixel(range.upper) - atLower) / range.size()};
}

bool InDomain(double v, QCP::SignDomain domain)
{
    return domain == QCP::sdBoth || (domain == QCP::sdPositive && v > 0)
           || (domain == QCP::sdNegative && v < 0);
}

} // namespace

PlotTrace::PlotTrace(QCPAxis *keyAxis, QCPAxis *valueAxis)
    : QCPAbstractPlottable(keyAxis, valueAxis)
{
    setSelectable(QCP::stNone);
    // crisp one-pixel lines, and half the cost of a replot of dense data
    setAntialiased(false);
}

PlotSeries &PlotTrace::Series()
{
    return m_series;
}

const PlotSeries &PlotTrace::Series() const
{
    return m_series;
}

// The trace is drawn only while its parent layerable, the axis rect, is visible.
void PlotTrace::SetAxes(QCPAxis *keyAxis, QCPAxis *valueAxis)
{
    setKeyAxis(keyAxis);
    setValueAxis(valueAxis);
    // Drawing and visibility follow the new key axis's axis rect.
    setParentLayerable(keyAxis->axisRect());
}

bool PlotTrace::LegendDimmed() const
{
    return m_legendDimmed;
}

void PlotTrace::SetLegendDimmed(bool dimmed)
{
    m_legendDimmed = dimmed;
}

LineView PlotTrace::View() const
{
    LineView view;
    const QCPAxis *key = keyAxis();
    const QCPAxis *value = valueAxis();
    if (!key || !value)
        return view;
    view.key = PixelsOf(key);
    // Lowering the origin by the offset places series times, which lack the offset, where chart
    // times would be: a point at x lands at atLower + (x + offset - lower) * slope.
    view.key.lower -= m_keyOffset;
    view.value = PixelsOf(value);
    const QRect area = key->axisRect()->rect();
    view.left = area.left();
    // One past the rect's last pixel column, since QRect::right() is left + width - 1.
    view.right = area.left() + area.width();
    return view;
}

double PlotTrace::selectTest(const QPointF &, bool, QVariant *) const
{
    return -1;
}

QCPRange PlotTrace::getKeyRange(bool &foundRange, QCP::SignDomain inSignDomain) const
{
    QCPRange range;
    foundRange = false;
    if (inSignDomain == QCP::sdBoth) {
        // The series stores times without the offset, so its range is shifted into chart time
        // afterwards.
        foundRange = m_series.KeyRange(&range.lower, &range.upper);
        range.lower += m_keyOffset;
        range.upper += m_keyOffset;
        return range;
    }
    // other domains serve logarithmic axes, which the chart does not use: every point is read
    for (qsizetype i = 0; i < m_series.Size(); ++i) {
        const double x = m_series.X(i) + m_keyOffset;
        if (!InDomain(x, inSignDomain))
            continue;
        range = foundRange ? QCPRange(qMin(range.lower, x), qMax(range.upper, x)) : QCPRange(x, x);
        foundRange = true;
    }
    return range;
}

QCPRange PlotTrace::getValueRange(bool &foundRange, QCP::SignDomain inSignDomain,
                                  const QCPRange &inKeyRange) const
{
    constexpr double kInf = std::numeric_limits<double>::infinity();
    // A default QCPRange() is taken to mean every key, so a real key range of exactly 0 .. 0 is
    // read the same way.
    const bool allKeys = inKeyRange == QCPRange();
    // The key range comes in chart time; subtracting the offset compares it with series times.
    const double from = allKeys ? -kInf : inKeyRange.lower - m_keyOffset;
    const double to = allKeys ? kInf : inKeyRange.upper - m_keyOffset;
    QCPRange range;
    foundRange = false;
    if (inSignDomain == QCP::sdBoth) {
        foundRange = m_series.ValueRange(from, to, &range.lower, &range.upper);
        return range;
    }
    for (qsizetype i = 0; i < m_series.Size(); ++i) {
        const double x = m_series.X(i);
        const double y = m_series.Y(i);
        if (x < from || x > to || !InDomain(y, inSignDomain))
            continue;
        range = foundRange ? QCPRange(qMin(range.lower, y), qMax(range.upper, y)) : QCPRange(y, y);
        foundRange = true;
    }
    return range;
}

// Pieces of one point are drawn as a dot: a reading between two breaks is still seen. The
// spans of dense columns are filled as one-pixel rectangles, which costs less than stroking
// them.
void PlotTrace::draw(QCPPainter *painter)
{
    if (!keyAxis() || !valueAxis() || m_series.IsEmpty())
        return;
    // The series is reduced to pixels, then split into polylines broken by NaN x and one-pixel
    // vertical spans; the members reuse their capacity between draws.
    LineFromSummaries(m_series, View(), &m_line);
    SplitForPainting(m_line, &m_ends, &m_spans);
    applyDefaultAntialiasingHint(painter);
    QPen pen = mPen;
    // A cosmetic pen keeps its width in device pixels whatever the painter's transform.
    pen.setCosmetic(true);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    const QPointF *points = m_ends.constData();
    const qsizetype count = m_ends.size();
    qsizetype start = 0;
    // Running to count inclusive flushes the last run. Points A, B, NaN, C draw the polyline A-B,
    // then C alone as a dot.
    for (qsizetype i = 0; i <= count; ++i) {
        if (i < count && !std::isnan(points[i].x()))
            continue;
        const qsizetype length = i - start;
        if (length == 1)
            painter->drawPoint(points[start]);
        else if (length > 1)
            painter->drawPolyline(points + start, int(length));
        start = i + 1;
    }
    const QBrush fill(mPen.color());
    for (const LineSpan &span : std::as_const(m_spans)) {
        // Flooring both ends and adding 1 covers every row the span touches: top 10.4 and bottom
        // 12.9 fill rows 10 to 12, height 3.
        const int top = int(std::floor(span.top));
        painter->fillRect(QRect(int(std::floor(span.x)), top, 1,
                                int(std::floor(span.bottom)) - top + 1),
                          fill);
    }
}

void PlotTrace::drawLegendIcon(QCPPainter *painter, const QRectF &rect) const
{
    QPen pen = mPen;
    // A copy of the pen is faded, so the trace's own line keeps full colour.
    if (m_legendDimmed) {
        QColor color = pen.color();
        color.setAlpha(kDimmedAlpha);
        pen.setColor(color);
    }
    applyDefaultAntialiasingHint(painter);
    painter->setPen(pen);
    const double y = rect.top() + rect.height() / 2.0;
    painter->drawLine(QLineF(rect.left(), y, rect.right() + kLegendLineOverhang, y));
}
