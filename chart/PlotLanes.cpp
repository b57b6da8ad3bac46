// Axis rects of the strip chart.
#include "chart/PlotLanes.h"

#include "chart/TimeOfDayTicker.h"

#include <qcustomplot.h>

#include <utility>

namespace {

const QColor kAxisColor(220, 220, 230);
const QColor kSubTickColor(170, 170, 190);
const QColor kLabelColor(Qt::white);
const QColor kGridColor(150, 150, 180);
const QColor kSubGridColor(110, 110, 150);

const QColor kLegendBackground(0, 0, 0, 90);
const QColor kLegendBorder(255, 255, 255, 80);
constexpr QSize kLegendIconSize(20, 10);
const QMargins kLegendMargins(5, 2, 5, 2);
constexpr int kLegendColumnSpacing = 10;
// around the legend row: clear of the right edge, a little air above the plotting area
const QMargins kLegendRowMargins(0, 2, 6, 0);
// Lanes are low: fewer value labels keep them apart.
constexpr int kLaneTickCount = 3;
// The legend row takes the legend's height and the rects share the rest equally; a stretch of
// zero would leave the row to QCustomPlot's minimum.
constexpr double kLegendStretch = 0.001;

// Grid lines are dotted, and the zero line uses the same pen, so it does not stand out from the
// others.
void StyleAxis(QCPAxis *axis)
{
    axis->setBasePen(QPen(kAxisColor, 1));
    axis->setTickPen(QPen(kAxisColor, 1));
    axis->setSubTickPen(QPen(kSubTickColor, 1));
    axis->setTickLabelColor(kLabelColor);
    axis->grid()->setVisible(true);
    axis->grid()->setPen(QPen(kGridColor, 1, Qt::DotLine));
    axis->grid()->setZeroLinePen(QPen(kGridColor, 1, Qt::DotLine));
    axis->grid()->setSubGridVisible(false);
    axis->grid()->setSubGridPen(QPen(kSubGridColor, 1, Qt::DotLine));
}

// Each rect's time axis gets its own ticker, but every ticker reads the same timeline.
void StyleRect(QCPAxisRect *rect, const std::shared_ptr<const PlotTimeline> &timeline)
{
    QCPAxis *time = rect->axis(QCPAxis::atBottom);
    time->setTicker(QSharedPointer<QCPAxisTicker>(new TimeOfDayTicker(time, timeline)));
    StyleAxis(time);
    StyleAxis(rect->axis(QCPAxis::atLeft));
}

// Chart objects are not selectable and open no editors; the legend only names the traces.
void StyleLegend(QCPLegend *legend)
{
    legend->setVisible(true);
    // Entries fill along a row, so the trace names sit side by side in the row above the rects.
    legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
    legend->setColumnSpacing(kLegendColumnSpacing);
    legend->setTextColor(kLabelColor);
    legend->setBrush(QBrush(kLegendBackground));
    legend->setBorderPen(QPen(kLegendBorder, 1));
    legend->setIconSize(kLegendIconSize);
    legend->setMargins(kLegendMargins);
    legend->setSelectableParts(QCPLegend::spNone);
}

} // namespace

PlotLanes::PlotLanes(QCustomPlot *plot, std::shared_ptr<const PlotTimeline> timeline)
    : m_plot(plot),
      m_timeline(std::move(timeline)),
      m_shared(plot->axisRect()),
      m_margins(new QCPMarginGroup(plot)),
      m_legendRow(new QCPLayoutGrid)
{
    // The shared rect is styled and listed first, so index 0 of both axis lists belongs to it.
    StyleRect(m_shared, m_timeline);
    m_timeAxes.append(m_shared->axis(QCPAxis::atBottom));
    m_valueAxes.append(m_shared->axis(QCPAxis::atLeft));

    QCPLegend *legend = m_plot->legend;
    StyleLegend(legend);
    // The legend is moved out of the default rect's inset layout, so it no longer draws inside the
    // plotting area.
    m_shared->insetLayout()->take(legend);
    // The new row 0 pushes the shared rect down to row 1.
    m_plot->plotLayout()->insertRow(0);
    m_plot->plotLayout()->addElement(0, 0, m_legendRow);
    m_legendRow->setMargins(kLegendRowMargins);
    // This empty element takes the spare width through its stretch of 1, leaving the legend at the
    // right.
    m_legendRow->addElement(0, 0, new QCPLayoutElement(m_plot));   // pushes the legend right
    m_legendRow->addElement(0, 1, legend);
    m_legendRow->setColumnStretchFactor(0, 1);
    m_legendRow->setColumnStretchFactor(1, kLegendStretch);
    arrange();
}

void PlotLanes::AddLane(const QString &title, const QColor &color)
{
    auto *lane = new QCPAxisRect(m_plot);
    StyleRect(lane, m_timeline);
    // The margin group gives every lane equal left and right margins, so the plotting areas line
    // up even when value labels differ in width.
    lane->setMarginGroup(QCP::msLeft | QCP::msRight, m_margins);
    QCPAxis *value = lane->axis(QCPAxis::atLeft);
    value->setLabel(title);
    value->setLabelColor(color);
    value->ticker()->setTickCount(kLaneTickCount);
    m_lanes.append(lane);
    m_timeAxes.append(lane->axis(QCPAxis::atBottom));
    m_valueAxes.append(value);
    // A lane added while lanes are shown appears at once.
    arrange();
}

int PlotLanes::LaneCount() const
{
    return int(m_lanes.size());
}

bool PlotLanes::LanesShown() const
{
    return m_lanesShown;
}

void PlotLanes::SetLanesShown(bool shown)
{
    if (shown == m_lanesShown)
        return;
    m_lanesShown = shown;
    arrange();
}

QCPAxisRect *PlotLanes::Rect(int lane) const
{
    // Any other index out of range, kNone included, gives nullptr through QList::value.
    return lane == kShared ? m_shared : m_lanes.value(lane);
}

// Index 0 holds the shared rect's axes: kShared is -1.
QCPAxis *PlotLanes::TimeAxis(int lane) const
{
    // A lane index is shifted by one to skip the shared rect's entry; at() requires an index in
    // range.
    return m_timeAxes.at(lane + 1);
}

QCPAxis *PlotLanes::ValueAxis(int lane) const
{
    return m_valueAxes.at(lane + 1);
}

const QList<QCPAxis *> &PlotLanes::TimeAxes() const
{
    return m_timeAxes;
}

const QList<QCPAxis *> &PlotLanes::ShownTimeAxes() const
{
    return m_shownTimeAxes;
}

QList<QCPAxisRect *> PlotLanes::ShownRects() const
{
    QList<QCPAxisRect *> rects;
    for (const int lane : ShownLanes())
        rects.append(Rect(lane));
    return rects;
}

QList<int> PlotLanes::ShownLanes() const
{
    // With no lanes to show, the shared rect is shown even when lanes are asked for.
    if (!m_lanesShown || m_lanes.isEmpty())
        return {kShared};
    QList<int> lanes;
    for (int i = 0; i < LaneCount(); ++i)
        lanes.append(i);
    return lanes;
}

int PlotLanes::LaneAt(const QPointF &pixel) const
{
    for (const int lane : ShownLanes()) {
        // rect() is the inner plotting area, so a pixel over the axis labels belongs to no lane.
        if (Rect(lane)->rect().contains(pixel.toPoint()))
            return lane;
    }
    return kNone;
}

int PlotLanes::LaneOfChannel(int channel) const
{
    // With lanes hidden, or for a channel without a lane, the trace draws in the shared rect.
    return m_lanesShown && channel >= 0 && channel < LaneCount() ? channel : kShared;
}

QCPLegend *PlotLanes::Legend() const
{
    return m_plot->legend;
}

// The legend row stays the first row; the rects shown fill the rows below it. Only the lowest
// time axis shows its labels.
void PlotLanes::arrange()
{
    QCPLayoutGrid *grid = m_plot->plotLayout();
    for (QCPAxisRect *rect : QList<QCPAxisRect *>{m_shared} + m_lanes) {
        // Only a rect currently in the grid is taken out; rects shown before are the only ones
        // there.
        if (rect->layout() == grid)
            grid->take(rect);
        rect->setVisible(false);
    }
    // simplify removes the emptied rows, so the shown rects can be added again from row 1; the
    // legend row keeps row 0 because it is not empty.
    grid->simplify();
    const QList<int> lanes = ShownLanes();
    m_shownTimeAxes.clear();
    for (int row = 0; row < lanes.size(); ++row) {
        m_shownTimeAxes.append(TimeAxis(lanes[row]));
        QCPAxisRect *rect = Rect(lanes[row]);
        rect->setVisible(true);
        grid->addElement(row + 1, 0, rect);
        // Each shown rect gets the same stretch and so an equal share of the height below the
        // legend row.
        grid->setRowStretchFactor(row + 1, 1);
        // Only the bottom row shows time labels; the rows above share its time span.
        TimeAxis(lanes[row])->setTickLabels(row == lanes.size() - 1);
    }
    // The tiny stretch keeps the legend row at the legend's own height.
    grid->setRowStretchFactor(0, kLegendStretch);
}
