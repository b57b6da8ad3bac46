// Choosing a span of time on the chart's time axis.
#include "windows/ReviewSpanPicker.h"

#include "chart/iPlot.h"

#include <QMouseEvent>
#include <qcustomplot.h>

#include <cmath>

// The picker is a child of the chart, so it is deleted with it. m_plot is a guarded pointer to the
// plot widget, so eventFilter can tell whether events still come from that widget without asking
// the chart.
TReviewSpanPicker::TReviewSpanPicker(TiPlot *chart) : QObject(chart), m_chart(chart), m_plot(chart->Plot())
{
    // The filter sees the plot widget's mouse events before the plot does, so a press on the time
    // axis can be taken away from the plot's own panning and zooming.
    m_plot->installEventFilter(this);
}

QCPAxis *TReviewSpanPicker::TimeAxis() const
{
    // The lowest rect is the one whose drawing area ends furthest down. Rects that are hidden or
    // not in a layout are skipped, and when none is left the picker has no axis and lets every
    // event through.
    QCPAxisRect *lowest = nullptr;
    for (QCPAxisRect *rect : m_chart->Plot()->axisRects()) {
        if (rect->visible() && rect->layout() && (!lowest || rect->rect().bottom() > lowest->rect().bottom()))
            lowest = rect;
    }
    return lowest ? lowest->axis(QCPAxis::atBottom) : nullptr;
}

bool TReviewSpanPicker::onAxis(const QMouseEvent *event) const
{
    const QCPAxis *axis = TimeAxis();
    if (!axis)
        return false;
    const QRect area = axis->axisRect()->rect();
    const QRect outer = axis->axisRect()->outerRect();
    const QPointF p = event->position();
    // The point must be horizontally inside the drawing area and vertically strictly below it,
    // down to the rect's outer edge: the band of the bottom axis and its labels. A press on the
    // curves themselves does not start a span.
    return p.x() >= area.left() && p.x() <= area.right() && p.y() > area.bottom() && p.y() <= outer.bottom();
}

bool TReviewSpanPicker::eventFilter(QObject *watched, QEvent *event)
{
    // the plot's children go while the chart is destroyed: events come then too
    if (!m_plot || watched != m_plot.data())
        return false;
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    QCPAxis *axis = TimeAxis();
    if (!axis)
        return false;
    if (type == QEvent::MouseButtonPress) {
        // Presses with other buttons, or away from the axis band, go on to the plot unchanged.
        if (mouse->button() != Qt::LeftButton || !onAxis(mouse))
            return false;
        m_dragging = true;
        m_pressX = mouse->position().x();
        // Returning true consumes the press, so the plot does not start a drag of its own.
        return true;
    }
    if (!m_dragging)
        return false;
    const QRect area = axis->axisRect()->rect();
    // The pointer is clamped to the drawing area, so the span stays within the range in view. With
    // an area from 50 to 850 px, a drag out to 900 px ends the span at 850 px.
    const double x = std::clamp(mouse->position().x(), double(area.left()), double(area.right()));
    const double from = axis->pixelToCoord(std::min(m_pressX, x));
    const double to = axis->pixelToCoord(std::max(m_pressX, x));
    // With kClickPx at 3, a press at 100 px and a pointer at 103 px count as a click; at 104 px
    // the pair counts as a span.
    const bool click = std::abs(x - m_pressX) <= kClickPx;
    if (type == QEvent::MouseButtonRelease) {
        m_dragging = false;
        if (click) {
            m_chart->ClearSelection();
            emit SpanCleared();
            return true;
        }
    }
    // A move still within the click distance emits nothing. A release after a drag emits the final
    // span once more, the same way the moves did.
    if (!click) {
        m_chart->SetSelection(from, to);
        emit SpanChosen(from, to);
    }
    return true;
}
