// What the strip chart draws over its traces.
#include "chart/PlotOverlay.h"

#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>

#include <algorithm>
#include <utility>

namespace {

const QColor kMarkerColor(255, 200, 80);
const QColor kMarkerLabelBackground(0, 0, 0, 170);
const QMargins kMarkerLabelPadding(3, 1, 3, 1);
constexpr int kMarkerLabelGapPx = 3;   // between the line and its label

const QColor kTripColor(255, 40, 40);
const QColor kTripLabelText(Qt::white);
constexpr int kTripLineWidth = 2;   // wider than a trace, which is one pixel

// How a kind of marker looks: its line, and its label's text and background.
struct MarkerLook
{
    QPen line;
    QColor text;
    QColor background;
    bool bold;
};

MarkerLook LookOf(PlotMarker::Kind kind)
{
    if (kind == PlotMarker::Kind::Trip)
        return MarkerLook{QPen(kTripColor, kTripLineWidth, Qt::SolidLine), kTripLabelText, kTripColor,
                          true};
    return MarkerLook{QPen(kMarkerColor, 1, Qt::DashLine), kMarkerColor, kMarkerLabelBackground,
                      false};
}

const QColor kSimulatedColor(255, 255, 255, 80);
// The notice's letters grow with the plotting area, within these bounds.
constexpr int kSimulatedMinPx = 14;
constexpr int kSimulatedMaxPx = 40;
constexpr int kSimulatedHeightShare = 6;   // of the area's height
constexpr int kSimulatedPaddingPx = 8;

const QColor kDeviceLostText(255, 190, 40);
const QColor kDeviceLostBackground(0, 0, 0, 200);
constexpr int kDeviceLostPx = 16;   // letters, unless the left half is too narrow for them
constexpr int kDeviceLostMarginPx = 8;   // from the plotting area's edges
const QMargins kDeviceLostPadding(6, 3, 6, 3);

QRect UnionOf(const QList<QCPAxisRect *> &rects)
{
    QRect area;
    for (const QCPAxisRect *rect : rects)
        area |= rect->rect();
    return area;
}

} // namespace

PlotOverlay::PlotOverlay(QCustomPlot *plot, std::function<QList<QCPAxisRect *>()> shownRects)
    : QCPLayerable(plot), m_shownRects(std::move(shownRects))
{
    plot->addLayer(kLayerName, plot->layer("main"), QCustomPlot::limAbove);
    setLayer(kLayerName);
    setAntialiased(false);   // one-pixel lines, as the traces; text is smoothed all the same
}

bool PlotOverlay::Simulated() const
{
    return m_simulated;
}

void PlotOverlay::SetSimulated(bool simulated)
{
    m_simulated = simulated;
}

QRectF PlotOverlay::SimulatedRect() const
{
    const QRect area = UnionOf(m_shownRects());
    if (area.isEmpty())
        return QRectF();
    return QRectF(area.left(), area.top(), area.width() / 2.0, area.height());
}

QString PlotOverlay::DeviceLostText() const
{
    return m_deviceLost;
}

void PlotOverlay::SetDeviceLostText(const QString &text)
{
    m_deviceLost = text;
}

QRectF PlotOverlay::DeviceLostRect() const
{
    return deviceLostBox(deviceLostFont());
}

QFont PlotOverlay::deviceLostFont() const
{
    QFont font = mParentPlot->font();
    font.setBold(true);
    font.setPixelSize(kDeviceLostPx);
    const QRectF half = SimulatedRect();
    const double room = half.width() - 2 * kDeviceLostMarginPx - kDeviceLostPadding.left()
                        - kDeviceLostPadding.right();
    const int width = QFontMetrics(font).horizontalAdvance(m_deviceLost);
    if (width > room && room > 0)
        font.setPixelSize(std::max(1, int(kDeviceLostPx * room / width)));
    return font;
}

QRectF PlotOverlay::deviceLostBox(const QFont &font) const
{
    const QRectF half = SimulatedRect();
    if (m_deviceLost.isEmpty() || half.isEmpty())
        return QRectF();
    const QFontMetricsF metrics(font);
    const QSizeF size(metrics.horizontalAdvance(m_deviceLost) + kDeviceLostPadding.left()
                          + kDeviceLostPadding.right(),
                      metrics.height() + kDeviceLostPadding.top() + kDeviceLostPadding.bottom());
    return QRectF(QPointF(half.left() + kDeviceLostMarginPx,
                          half.bottom() - kDeviceLostMarginPx - size.height()),
                  size);
}

QList<PlotMarker> PlotOverlay::Markers() const
{
    return m_markers;
}

void PlotOverlay::AddMarker(const PlotMarker &marker)
{
    m_markers.append(marker);
}

void PlotOverlay::ClearMarkers()
{
    m_markers.clear();
}

void PlotOverlay::applyDefaultAntialiasingHint(QCPPainter *painter) const
{
    applyAntialiasingHint(painter, mAntialiased, QCP::aeOther);
}

QRect PlotOverlay::clipRect() const
{
    return mParentPlot->viewport();
}

void PlotOverlay::draw(QCPPainter *painter)
{
    const QList<QCPAxisRect *> rects = m_shownRects();
    if (!m_markers.isEmpty()) {
        drawMarkers(painter, rects, PlotMarker::Kind::Step);
        drawMarkers(painter, rects, PlotMarker::Kind::Trip);   // over the steps
    }
    if (m_simulated)
        drawSimulated(painter);
    if (!m_deviceLost.isEmpty())
        drawDeviceLost(painter);
}

// The markers of one kind: a line through every rect; the label at the top of the first, right
// of the line.
void PlotOverlay::drawMarkers(QCPPainter *painter, const QList<QCPAxisRect *> &rects,
                              PlotMarker::Kind kind) const
{
    const MarkerLook look = LookOf(kind);
    painter->setPen(look.line);
    for (const QCPAxisRect *rect : rects) {
        const QCPAxis *time = rect->axis(QCPAxis::atBottom);
        const QRect area = rect->rect();
        painter->save();
        painter->setClipRect(area);
        for (const PlotMarker &marker : m_markers) {
            if (marker.kind != kind)
                continue;
            const double x = time->coordToPixel(marker.x);
            painter->drawLine(QLineF(x, area.top(), x, area.bottom()));
        }
        painter->restore();
    }
    if (rects.isEmpty())
        return;
    const QCPAxisRect *top = rects.first();
    const QRect area = top->rect();
    QFont font = painter->font();
    font.setBold(look.bold);
    const QFontMetrics metrics(font);
    painter->save();
    painter->setClipRect(area);
    painter->setFont(font);
    for (const PlotMarker &marker : m_markers) {
        if (marker.kind != kind || marker.label.isEmpty())
            continue;
        const double x = top->axis(QCPAxis::atBottom)->coordToPixel(marker.x);
        const QRect text = metrics.boundingRect(marker.label);
        const QRectF box(x + kMarkerLabelGapPx, area.top() + kMarkerLabelGapPx,
                         text.width() + kMarkerLabelPadding.left() + kMarkerLabelPadding.right(),
                         metrics.height() + kMarkerLabelPadding.top()
                             + kMarkerLabelPadding.bottom());
        painter->fillRect(box, look.background);
        painter->setPen(look.text);
        painter->drawText(box, Qt::AlignCenter, marker.label);
    }
    painter->restore();
}

void PlotOverlay::drawSimulated(QCPPainter *painter) const
{
    const QRectF area = SimulatedRect();
    if (area.isEmpty())
        return;
    const QString text = QString::fromLatin1(kSimulatedText);
    QFont font = painter->font();
    font.setBold(true);
    int pixels =
        std::clamp(int(area.height()) / kSimulatedHeightShare, kSimulatedMinPx, kSimulatedMaxPx);
    font.setPixelSize(pixels);
    // narrower than the half it stands in
    const double room = area.width() - 2 * kSimulatedPaddingPx;
    const int width = QFontMetrics(font).horizontalAdvance(text);
    if (width > room && room > 0) {
        pixels = std::max(1, int(pixels * room / width));
        font.setPixelSize(pixels);
    }
    painter->save();
    painter->setClipRect(area);
    painter->setFont(font);
    painter->setPen(kSimulatedColor);
    painter->drawText(area, Qt::AlignCenter, text);
    painter->restore();
}

void PlotOverlay::drawDeviceLost(QCPPainter *painter) const
{
    const QFont font = deviceLostFont();
    const QRectF box = deviceLostBox(font);
    if (box.isEmpty())
        return;
    painter->save();
    painter->setClipRect(SimulatedRect());
    painter->fillRect(box, kDeviceLostBackground);
    painter->setPen(kDeviceLostText);
    painter->drawRect(box.adjusted(0, 0, -1, -1));
    painter->setFont(font);
    painter->drawText(box, Qt::AlignCenter, m_deviceLost);
    painter->restore();
}
