// Data cursor of the strip chart.
#include "chart/PlotCursor.h"

#include "chart/PlotTrace.h"

#include <qcustomplot.h>

#include <algorithm>
#include <array>
#include <utility>

#include <cmath>
#include <limits>

namespace {

const QColor kLineColor(255, 255, 255, 170);
const QColor kMarkerPenColor(Qt::white);
const QColor kLabelText(Qt::white);
const QColor kLabelBackground(0, 0, 0, 170);
const QColor kLabelBorder(255, 255, 255, 110);
const QMargins kLabelPadding(4, 2, 4, 2);

// Both the type and the axes must be set for setCoords to be read as data values on keyAxis and
// valueAxis.
void PutOnAxes(QCPItemPosition *position, QCPAxis *keyAxis, QCPAxis *valueAxis)
{
    position->setType(QCPItemPosition::ptPlotCoords);
    position->setAxes(keyAxis, valueAxis);
}

// Finds the point of a series nearest a pixel by descending its summaries: a block's bounding box
// in pixels gives the least distance any of its points can have.
class NearestSearch
{
public:
    // Holds a reference to series, so the series must outlive the search.
    NearestSearch(const PlotSeries &series, double keyOffset, const QCPAxis *keyAxis, const QCPAxis *valueAxis,
                  const QPointF &pixel)
        : m_series(series), m_keyOffset(keyOffset), m_key(keyAxis), m_value(valueAxis), m_pixel(pixel)
    {
    }

    // Starts at the single top-level block, which covers the whole series; if that block holds no
    // values (only breaks), the result stays -1 and the distance stays infinite.
    qsizetype Run(double *distancePx)
    {
        if (!m_series.IsEmpty()) {
            const int top = m_series.LevelCount() - 1;
            if (LeastDistance(m_series.Summary(top, 0)) < kInf)
                Visit(top, 0);
        }
        *distancePx = m_bestDistance;
        return m_best;
    }

private:
    static constexpr double kInf = std::numeric_limits<double>::infinity();

    // Gives a lower bound on the pixel distance from m_pixel to any point of block; a block
    // without values gives infinity, so it is never visited.
    double LeastDistance(const PlotSummary &block) const
    {
        if (!block.HasValues())
            return kInf;
        // The distance from at to the interval, or 0 inside it; min and max are taken because a
        // reversed axis can map the larger coordinate to the smaller pixel. Example: a block at
        // pixels 100..140 and the pixel at x 90 gives 10.
        const auto gap = [](double a, double b, double at) {
            const double low = std::min(a, b);
            const double high = std::max(a, b);
            return std::max({0.0, low - at, at - high});
        };
        const double dx = gap(m_key->coordToPixel(block.xMin + m_keyOffset),
                              m_key->coordToPixel(block.xMax + m_keyOffset), m_pixel.x());
        const double dy = gap(m_value->coordToPixel(block.yMin),
                              m_value->coordToPixel(block.yMax), m_pixel.y());
        return std::hypot(dx, dy);
    }

    // At level 0, every non-break point of the block is measured; the strict less-than keeps the
    // first of equally near points.
    void Visit(int level, qsizetype block)
    {
        if (level == 0) {
            const qsizetype end = m_series.EndPoint(0, block);
            for (qsizetype i = PlotSeries::FirstPoint(0, block); i < end; ++i) {
                const PlotPoint &point = m_series.Point(i);
                if (std::isnan(point.y))
                    continue;
                const double d = std::hypot(m_key->coordToPixel(point.x + m_keyOffset) - m_pixel.x(),
                                            m_value->coordToPixel(point.y) - m_pixel.y());
                if (d < m_bestDistance) {
                    m_bestDistance = d;
                    m_best = i;
                }
            }
            return;
        }
        // children nearest first
        std::array<std::pair<double, qsizetype>, PlotSeries::kFanout> children;
        size_t count = 0;
        const qsizetype endChild = m_series.EndChild(level, block);
        for (qsizetype child = PlotSeries::FirstChild(block); child < endChild; ++child)
            children[count++] = {LeastDistance(m_series.Summary(level - 1, child)), child};
        // The pairs sort by least distance, and by child index on ties.
        std::sort(children.begin(), children.begin() + long(count));
        for (size_t i = 0; i < count; ++i) {
            // The children are in ascending order of least distance, so once one cannot beat the
            // best found, none after it can; infinite children stop the loop as well.
            if (!(children[i].first < m_bestDistance))
                break;
            Visit(level - 1, children[i].second);
        }
    }

    const PlotSeries &m_series;
    double m_keyOffset;
    const QCPAxis *m_key;
    const QCPAxis *m_value;
    QPointF m_pixel;
    qsizetype m_best = -1;
    double m_bestDistance = kInf;
};

} // namespace

qsizetype NearestPointIndex(const PlotTrace &trace, const QPointF &pixel, double *distancePx)
{
    const QCPAxis *keyAxis = trace.keyAxis();
    const QCPAxis *valueAxis = trace.valueAxis();
    // A trace not yet on axes cannot be measured in pixels, so it reports no point.
    if (!keyAxis || !valueAxis) {
        *distancePx = std::numeric_limits<double>::infinity();
        return -1;
    }
    return NearestSearch(trace.Series(), trace.KeyOffset(), keyAxis, valueAxis, pixel).Run(distancePx);
}

PlotCursor::PlotCursor(QCustomPlot *plot) : m_plot(plot)
{
    // above the traces and the legend, below the zoom box
    m_plot->addLayer(kLayerName, m_plot->layer("legend"), QCustomPlot::limAbove);
    m_layer = m_plot->layer(kLayerName);
    // A buffered layer has its own paint buffer, so QCPLayer::replot repaints only the cursor and
    // not the traces below it.
    m_layer->setMode(QCPLayer::lmBuffered);
    m_layer->setVisible(false);

    m_line = new QCPItemStraightLine(m_plot);
    m_line->setLayer(m_layer);
    m_line->setSelectable(false);
    m_line->setPen(QPen(kLineColor, 1));
    // These are the chart's default axes, used until SetReading moves the items onto a trace's
    // axes.
    PutOnAxes(m_line->point1, m_plot->xAxis, m_plot->yAxis);
    PutOnAxes(m_line->point2, m_plot->xAxis, m_plot->yAxis);

    m_marker = new QCPItemTracer(m_plot);
    m_marker->setLayer(m_layer);
    m_marker->setSelectable(false);
    m_marker->setStyle(QCPItemTracer::tsCircle);
    m_marker->setSize(kMarkerSizePx);
    m_marker->setPen(QPen(kMarkerPenColor, 1));
    PutOnAxes(m_marker->position, m_plot->xAxis, m_plot->yAxis);

    m_label = new QCPItemText(m_plot);
    m_label->setLayer(m_layer);
    m_label->setSelectable(false);
    m_label->setColor(kLabelText);
    m_label->setBrush(QBrush(kLabelBackground));
    m_label->setPen(QPen(kLabelBorder, 1));
    m_label->setPadding(kLabelPadding);
    // the box hangs off the marker by a gap in pixels
    m_label->position->setType(QCPItemPosition::ptAbsolute);
    m_label->position->setParentAnchor(m_marker->position);

    // m_reading starts with channel -1, so this hides the line, the marker and the box.
    showItems();
}

bool PlotCursor::IsVisible() const
{
    return m_visible;
}

void PlotCursor::SetVisible(bool visible)
{
    // Skips the replot when nothing changes.
    if (visible == m_visible)
        return;
    m_visible = visible;
    m_layer->setVisible(visible);
    m_layer->replot();
}

PlotReading PlotCursor::Reading() const
{
    return m_reading;
}

QString PlotCursor::Text() const
{
    return m_label->text();
}

// The items move to the axes of the trace read, and draw only in its axis rect.
void PlotCursor::SetReading(const PlotReading &reading, const QString &text, const QColor &color,
                            QCPAxis *keyAxis, QCPAxis *valueAxis)
{
    m_reading = reading;
    m_label->setText(text);
    m_marker->setBrush(QBrush(color));
    // Without both axes, the items keep their previous placement, but the text and the colour
    // still change.
    if (keyAxis && valueAxis) {
        PutOnAxes(m_line->point1, keyAxis, valueAxis);
        PutOnAxes(m_line->point2, keyAxis, valueAxis);
        PutOnAxes(m_marker->position, keyAxis, valueAxis);
        for (QCPAbstractItem *item : {static_cast<QCPAbstractItem *>(m_line),
                                      static_cast<QCPAbstractItem *>(m_marker),
                                      static_cast<QCPAbstractItem *>(m_label)})
            item->setClipAxisRect(keyAxis->axisRect());
        // Two points with the same x make the straight line vertical and endless, whatever the y
        // values.
        m_line->point1->setCoords(reading.x, 0);
        m_line->point2->setCoords(reading.x, 1);
        m_marker->position->setCoords(reading.x, reading.y);
        placeLabel(keyAxis, valueAxis);
    }
    showItems();
    // A hidden layer is not repainted here; SetVisible repaints it when it is shown again.
    if (m_visible)
        m_layer->replot();
}

void PlotCursor::showItems()
{
    // A reading is valid only for channel 0 or above.
    const bool valid = m_reading.channel >= 0;
    m_line->setVisible(valid);
    m_marker->setVisible(valid);
    m_label->setVisible(valid);
}

void PlotCursor::placeLabel(const QCPAxis *keyAxis, const QCPAxis *valueAxis)
{
    const QPointF point(keyAxis->coordToPixel(m_reading.x), valueAxis->coordToPixel(m_reading.y));
    const QPointF middle = keyAxis->axisRect()->rect().center();
    // The box goes toward the middle of the rect. Example: the centre is at x 300 and the point at
    // 420, so the box is right-aligned and offset by -6 px, ending left of the marker.
    const bool toLeft = point.x() > middle.x();
    // Pixel y grows downward, so a point in the upper half gets its box below it.
    const bool below = point.y() < middle.y();
    m_label->setPositionAlignment((toLeft ? Qt::AlignRight : Qt::AlignLeft)
                                  | (below ? Qt::AlignTop : Qt::AlignBottom));
    m_label->position->setCoords(toLeft ? -kLabelGapPx : kLabelGapPx,
                                 below ? kLabelGapPx : -kLabelGapPx);
}
