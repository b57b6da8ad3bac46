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
// Added on each side of the label text, so a label's box is its text's width plus 6 pixels and the
// font's height plus 2.
const QMargins kMarkerLabelPadding(3, 1, 3, 1);
constexpr int kMarkerLabelGapPx = 3;   // between the line and its label

const QColor kNoteColor(190, 190, 210);

// A trip's label box is filled with this same red, and its text is white.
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

// Only Trip and Note are picked out by name, so any other kind, Step included, gets the dashed
// one-pixel line in kMarkerColor on the translucent black box.
MarkerLook LookOf(PlotMarker::Kind kind)
{
    if (kind == PlotMarker::Kind::Trip)
        return MarkerLook{QPen(kTripColor, kTripLineWidth, Qt::SolidLine), kTripLabelText, kTripColor,
                          true};
    if (kind == PlotMarker::Kind::Note)
        return MarkerLook{QPen(kNoteColor, 1, Qt::DotLine), kNoteColor, kMarkerLabelBackground, false};
    return MarkerLook{QPen(kMarkerColor, 1, Qt::DashLine), kMarkerColor, kMarkerLabelBackground,
                      false};
}

// Gap spans take kGapFill; every other span kind takes kSimulatedFill.
const QColor kGapFill(150, 150, 150, 70);
const QColor kSimulatedFill(170, 110, 255, 45);
const QColor kSpanText(230, 230, 230);
const QColor kSelectionFill(255, 255, 255, 35);
const QColor kSelectionEdge(255, 255, 255, 200);
constexpr int kSpanLabelMarginPx = 4;

const QColor kSimulatedColor(255, 255, 255, 80);
// The notice's letters grow with the plotting area, within these bounds.
constexpr int kSimulatedMinPx = 14;
constexpr int kSimulatedMaxPx = 40;
// The letters' pixel size is the area's height divided by this, then clamped to [kSimulatedMinPx,
// kSimulatedMaxPx]: a height of 300 gives 50, clamped to 40; a height of 60 gives 10, raised to
// 14.
constexpr int kSimulatedHeightShare = 6;   // of the area's height
constexpr int kSimulatedPaddingPx = 8;

const QColor kDeviceLostText(255, 190, 40);
const QColor kDeviceLostBackground(0, 0, 0, 200);
constexpr int kDeviceLostPx = 16;   // letters, unless the left half is too narrow for them
constexpr int kDeviceLostMarginPx = 8;   // from the plotting area's edges
const QMargins kDeviceLostPadding(6, 3, 6, 3);

// Uniting with a null QRect yields the other rect, so this starts from an empty area; an empty
// list returns a null rect, which the callers test with isEmpty().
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
    // The layer is added above "main" so the overlay paints over the traces, and it must exist
    // before setLayer can find it by name.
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

// The left half of the union of the shown rects: for an area at (50, 20) that is 800 by 400, this
// gives (50, 20, 400, 400).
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

// Starts at kDeviceLostPx and scales down in proportion to the room left in the half once margins
// and padding are taken off. For a half 200 wide the room is 200 - 16 - 12 = 172; a text 215 wide
// at 16 px gets int(16 * 172 / 215) = 12 px. With no room at all the size stays 16, and it never
// goes below 1.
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

// Sized from the given font plus padding and placed kDeviceLostMarginPx in from the left and
// bottom edges of the left half; it must be called with the font from deviceLostFont so the box
// matches the text drawn.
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

QList<PlotSpan> PlotOverlay::Spans() const
{
    return m_spans;
}

void PlotOverlay::AddSpan(const PlotSpan &span)
{
    m_spans.append(span);
}

void PlotOverlay::ClearSpans()
{
    m_spans.clear();
}

void PlotOverlay::SetSelection(double from, double to)
{
    m_selectionFrom = from;
    m_selectionTo = to;
}

void PlotOverlay::applyDefaultAntialiasingHint(QCPPainter *painter) const
{
    // mAntialiased is set to false in the constructor, so lines are drawn without antialiasing.
    applyAntialiasingHint(painter, mAntialiased, QCP::aeOther);
}

QRect PlotOverlay::clipRect() const
{
    // The whole viewport rather than one axis rect, so that one overlay can draw across every
    // shown rect; each drawing step sets its own clip.
    return mParentPlot->viewport();
}

void PlotOverlay::draw(QCPPainter *painter)
{
    const QList<QCPAxisRect *> rects = m_shownRects();
    // Spans and the selection are drawn first so the marker lines and labels lie over their
    // shading.
    if (!m_spans.isEmpty() || HasSelection())
        drawSpans(painter, rects);
    if (!m_markers.isEmpty()) {
        // One set of label rows for all three kinds, made new each time the overlay is drawn, so
        // labels of different kinds step around one another; trips come last so a trip forced into
        // a full row paints over what is there.
        LabelRows rows;
        drawMarkers(painter, rects, PlotMarker::Kind::Note, &rows);
        drawMarkers(painter, rects, PlotMarker::Kind::Step, &rows);
        drawMarkers(painter, rects, PlotMarker::Kind::Trip, &rows);   // over the steps
    }
    if (m_simulated)
        drawSimulated(painter);
    if (!m_deviceLost.isEmpty())
        drawDeviceLost(painter);
}

// The label goes kMarkerLabelGapPx right of the line when it ends by area.right() + 1, the area's
// exclusive right edge. With the area from 0 to 799 and a width of 60: x = 700 gives 703 (ending
// at 763); x = 780 would end at 843, so it goes to 780 - 3 - 60 = 717, never left of area.left().
double MarkerLabelLeft(double x, double width, const QRect &area)
{
    const double right = x + kMarkerLabelGapPx;
    if (right + width <= area.right() + 1)
        return right;
    // the newest moment is at the right edge: a trip there is read in full, left of its line
    return std::max(double(area.left()), x - kMarkerLabelGapPx - width);
}

// The markers of one kind: a line through every rect; the label at the top of the first, right
// of the line.
void PlotOverlay::drawMarkers(QCPPainter *painter, const QList<QCPAxisRect *> &rects,
                              PlotMarker::Kind kind, LabelRows *rows) const
{
    const MarkerLook look = LookOf(kind);
    // The line pen is set before the per-rect save, so each restore keeps it for the next rect.
    painter->setPen(look.line);
    for (const QCPAxisRect *rect : rects) {
        const QCPAxis *time = rect->axis(QCPAxis::atBottom);
        const QRect area = rect->rect();
        painter->save();
        painter->setClipRect(area);
        for (const PlotMarker &marker : m_markers) {
            if (marker.kind != kind)
                continue;
            // Each rect maps time through its own bottom axis, so the pixel is computed again for
            // every rect.
            const double x = time->coordToPixel(marker.x);
            painter->drawLine(QLineF(x, area.top(), x, area.bottom()));
        }
        painter->restore();
    }
    // The labels go only in the first, topmost rect.
    if (rects.isEmpty())
        return;
    const QCPAxisRect *top = rects.first();
    const QRect area = top->rect();
    // The label font is the painter's current font, made bold for trips only.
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
        // A one-pixel tolerance lets a line on the very edge keep its label.
        if (x < area.left() - 1 || x > area.right() + 1)
            continue;   // outside: it takes no row
        const QRect text = metrics.boundingRect(marker.label);
        // Every label has the same height, so row n stands at kMarkerLabelGapPx + n * (height + 1)
        // from the area's top.
        const double height = metrics.height() + kMarkerLabelPadding.top() + kMarkerLabelPadding.bottom();
        const double width = text.width() + kMarkerLabelPadding.left() + kMarkerLabelPadding.right();
        const double left = MarkerLabelLeft(x, width, area);
        // the first row whose labels end left of this one
        int row = 0;
        // A row is taken when its right edge lies left of this label's start. With rows at right
        // edges {500, 620}, a label starting at 610 goes in row 0; one starting at 450 passes 500
        // and 620 and opens row 2.
        while (row < rows->size() && rows->at(row) >= left)
            ++row;
        if (row >= kLabelRows) {
            if (kind != PlotMarker::Kind::Trip)
                continue;
            row = 0;   // a trip is always named, over what stands there
        }
        const QRectF box(left, area.top() + kMarkerLabelGapPx + row * (height + 1), width, height);
        // A new row records this label's right edge. An existing row keeps the greater edge, so a
        // trip forced back into row 0 cannot shrink it.
        if (row == rows->size())
            rows->append(box.right());
        else
            (*rows)[row] = std::max(rows->at(row), box.right());
        // The label pen replaces the line pen only after all the lines of this kind have been
        // drawn.
        painter->fillRect(box, look.background);
        painter->setPen(look.text);
        painter->drawText(box, Qt::AlignCenter, marker.label);
    }
    painter->restore();
}

// Shaded in every rect; labels at the bottom left of the lowest rect, inside the span.
void PlotOverlay::drawSpans(QCPPainter *painter, const QList<QCPAxisRect *> &rects) const
{
    for (const QCPAxisRect *rect : rects) {
        const QCPAxis *time = rect->axis(QCPAxis::atBottom);
        const QRect area = rect->rect();
        painter->save();
        painter->setClipRect(area);
        painter->setPen(Qt::NoPen);
        for (const PlotSpan &span : m_spans) {
            const double left = time->coordToPixel(span.from);
            // At least one pixel wide, so a span as short as one instant, or one whose end maps
            // left of its start, still shows.
            const double right = std::max(left + 1, time->coordToPixel(span.to));
            painter->fillRect(QRectF(left, area.top(), right - left, area.height()),
                              span.kind == PlotSpan::Kind::Gap ? kGapFill : kSimulatedFill);
        }
        // The selection is drawn after the spans in each rect so its shade and edges lie over
        // them.
        if (HasSelection()) {
            const double left = time->coordToPixel(m_selectionFrom);
            const double right = time->coordToPixel(m_selectionTo);
            painter->fillRect(QRectF(left, area.top(), right - left, area.height()), kSelectionFill);
            painter->setPen(QPen(kSelectionEdge, 1));
            painter->drawLine(QLineF(left, area.top(), left, area.bottom()));
            painter->drawLine(QLineF(right, area.top(), right, area.bottom()));
        }
        painter->restore();
    }
    if (rects.isEmpty())
        return;
    // The span labels go only in the last, bottom rect.
    const QCPAxisRect *bottom = rects.last();
    const QRect area = bottom->rect();
    const QCPAxis *time = bottom->axis(QCPAxis::atBottom);
    const QFontMetrics metrics(painter->font());
    painter->save();
    painter->setClipRect(area);
    painter->setPen(kSpanText);
    for (const PlotSpan &span : m_spans) {
        if (span.label.isEmpty())
            continue;
        const double left = time->coordToPixel(span.from);
        const double right = time->coordToPixel(span.to);
        // only inside its span: a span narrower than its label is seen by its shade
        const double width = metrics.horizontalAdvance(span.label);
        // A label 60 pixels wide needs a span at least 68 pixels wide (60 plus 4 on each side).
        if (right - left < width + 2 * kSpanLabelMarginPx)
            continue;
        // Starting from the larger of the span's left and the area's left keeps the label in view
        // when the span begins off the left edge; the baseline sits the margin plus the font's
        // descent above the bottom.
        painter->drawText(QPointF(std::max(left, double(area.left())) + kSpanLabelMarginPx,
                                  area.bottom() - kSpanLabelMarginPx - metrics.descent()),
                          span.label);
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
    // The text is shrunk in proportion to fit: in a half 300 wide the room is 284, so a text 400
    // wide at 40 px becomes int(40 * 284 / 400) = 28 px.
    if (width > room && room > 0) {
        pixels = std::max(1, int(pixels * room / width));
        font.setPixelSize(pixels);
    }
    painter->save();
    // Clipped to the left half so the notice never reaches the newest points at the right.
    painter->setClipRect(area);
    painter->setFont(font);
    painter->setPen(kSimulatedColor);
    painter->drawText(area, Qt::AlignCenter, text);
    painter->restore();
}

void PlotOverlay::drawDeviceLost(QCPPainter *painter) const
{
    // One font for both the box and the text, so the box matches what is drawn.
    const QFont font = deviceLostFont();
    const QRectF box = deviceLostBox(font);
    if (box.isEmpty())
        return;
    painter->save();
    painter->setClipRect(SimulatedRect());
    painter->fillRect(box, kDeviceLostBackground);
    painter->setPen(kDeviceLostText);
    // Drawn one pixel smaller on the right and bottom, so the outline falls inside the filled box.
    painter->drawRect(box.adjusted(0, 0, -1, -1));
    painter->setFont(font);
    painter->drawText(box, Qt::AlignCenter, m_deviceLost);
    painter->restore();
}
