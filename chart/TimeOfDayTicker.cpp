// Ticker for a time axis in chart time.
#include "chart/TimeOfDayTicker.h"

#include "chart/PlotTime.h"

#include <QFontMetrics>

#include <algorithm>
#include <utility>

namespace {

const QString kWidestLabel = QStringLiteral("00:00:00");
// A range so wide for its step that it would need more ticks than this gets none.
constexpr qint64 kMaxTicks = 10000;

} // namespace

TimeOfDayTicker::TimeOfDayTicker(QCPAxis *axis, std::shared_ptr<const PlotTimeline> timeline)
    : m_axis(axis), m_timeline(std::move(timeline))
{
}

double TimeOfDayTicker::minLabelPitch() const
{
    const QFont font = m_axis ? m_axis->tickLabelFont() : QFont();
    return QFontMetrics(font).horizontalAdvance(kWidestLabel) + kLabelGapPx;
}

double TimeOfDayTicker::getTickStep(const QCPRange &range)
{
    // Ticks are made before the layout of a replot, so after a resize the axis rectangle still
    // has its old size; the viewport is already new and the margins hardly change.
    double length = 0;
    if (m_axis && m_axis->axisRect()) {
        const QRect viewport = m_axis->parentPlot()->viewport();
        const QMargins margins = m_axis->axisRect()->margins();
        length = m_axis->orientation() == Qt::Horizontal
                     ? viewport.width() - margins.left() - margins.right()
                     : viewport.height() - margins.top() - margins.bottom();
    }
    return TimeTickStepDays(range.size(), length, minLabelPitch());
}

int TimeOfDayTicker::getSubTickCount(double tickStep)
{
    return TimeSubTickCount(tickStep);
}

QVector<double> TimeOfDayTicker::createTickVector(double tickStep, const QCPRange &range)
{
    QVector<double> ticks;
    const qint64 stepMs = std::max<qint64>(1, ScaleMsFromDays(tickStep));
    // one tick beyond each end, as the base class makes, for the sub-ticks next to the ends
    const QList<PlotTimeline::Span> spans =
        m_timeline->LocalSpans(range.lower - tickStep, range.upper + tickStep);
    bool any = false;
    qint64 last = 0;
    for (const PlotTimeline::Span &span : spans) {
        const qint64 localFrom = span.fromMs + span.localMinusChartMs;
        const qint64 localTo = span.toMs + span.localMinusChartMs;
        if ((localTo - localFrom) / stepMs > kMaxTicks)
            return QVector<double>();
        // the first multiple of the step at or after localFrom
        qint64 local = localFrom / stepMs * stepMs;   // division truncates toward zero
        if (local < localFrom)
            local += stepMs;
        for (; local < localTo; local += stepMs) {
            const qint64 chart = local - span.localMinusChartMs;
            if (any && chart - last < stepMs)
                continue;
            ticks.append(DaysFromScaleMs(chart));
            last = chart;
            any = true;
        }
    }
    return ticks;
}

QString TimeOfDayTicker::getTickLabel(double tick, const QLocale &, QChar, int)
{
    return TimeOfDayText(m_timeline->LocalDaysAt(tick));
}
