// Needle meter.
#include "widgets/VrMeter.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QEvent>
#include <QPainter>
#include <QPen>
#include <QtMath>
#include <qdrawutil.h>

#include <algorithm>
#include <cmath>

namespace {

// Face layout in logical units, one unit being one pixel at the design size; the origin is the
// needle pivot, y grows downwards.
constexpr double kFaceWidth = TVrMeter::kDesignWidth - 4 * TVrMeter::kBevelWidth;
// The face is the design size less two bevels on each side: 160 - 4 = 156 by 97 - 4 = 93 units.
// toFaceCoordinates scales these units to the real face rectangle.
constexpr double kFaceHeight = TVrMeter::kDesignHeight - 4 * TVrMeter::kBevelWidth;
// With the pivot 76 units below the face top, 17 units stay below it, which is room for the
// caption: it starts 4 units down and is 12 units tall.
constexpr double kPivotFromTop = 76;
// A band 3 units wide on radius 47.5 covers 46 to 49, so it ends exactly where the ticks begin, at
// kTickInner.
constexpr double kBandRadius = 47.5;      // centre line of the colour band
constexpr double kBandWidth = 3;
constexpr double kTickInner = 49;
constexpr double kShortTickOuter = 53;
constexpr double kLongTickOuter = 57;
constexpr double kShortTickPen = 0.6;     // thin: 61 ticks leave about 1.3 units apiece
constexpr double kLongTickPen = 1.2;
constexpr double kNeedlePen = 1.5;
// Figures are pushed out until their box reaches radius 59, which is 2 units past the long tick
// ends at 57.
constexpr double kLabelInner = 59;        // figures keep outside this radius
// The needle, at 55 units, runs through the band into the tick ring but stops short of the long
// tick ends at 57.
constexpr double kNeedleLength = 55;
constexpr double kHubRadius = 3.5;
constexpr double kCaptionTop = 4;
constexpr double kCaptionHeight = 12;
constexpr int kLabelPixelSize = 9;
constexpr int kCaptionPixelSize = 11;

const QColor kFaceColor(0x00, 0x00, 0x80);     // navy
const QColor kLabelColor(0xC0, 0xC0, 0xC0);    // silver
const QColor kNeedleColor(Qt::white);
const QColor kStaleNeedleColor(0x80, 0x80, 0x80);
// Laid over the cached face while stale: zones, ticks and figures sink towards the face colour.
const QColor kStaleVeil(0x00, 0x00, 0x80, 170);
const QColor kCaptionColor(Qt::white);

// Red breaks out of the switch, so the single return after it also covers any value outside the
// three enumerators.
QColor ZoneColor(TVrMeter::Zone zone)
{
    switch (zone) {
    case TVrMeter::Zone::Green:
        return QColor(0x00, 0xFF, 0x00);
    case TVrMeter::Zone::Yellow:
        return QColor(0xFF, 0xFF, 0x00);
    case TVrMeter::Zone::Red:
        break;
    }
    return QColor(0xFF, 0x00, 0x00);
}

// QPainter angles count counter-clockwise from 3 o'clock in 1/16 degree; ours clockwise from 12.
int QtArcAngle(double degreesFromVertical)
{
    // For example, straight up (0 degrees) gives 90 * 16 = 1440; -45 gives 135 * 16 = 2160; +45
    // gives 45 * 16 = 720. The result is rounded because QPainter takes integer angles.
    return int(std::lround((90.0 - degreesFromVertical) * 16.0));
}

// Tells screen readers the new position; costs one test while none listens.
void NotifyPosition(TVrMeter *meter, int position)
{
    if (!QAccessible::isActive())
        return;
    // The event carries the new position, so a listener need not ask for it.
    QAccessibleValueChangeEvent changed(meter, position);
    QAccessible::updateAccessibility(&changed);
}

// Tells screen readers that the description changed (an old reading or a live one).
void NotifyStale(TVrMeter *meter)
{
    if (!QAccessible::isActive())
        return;
    // This event carries no text; a screen reader reads the description again through the
    // interface's text(Description).
    QAccessibleEvent changed(meter, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&changed);
}

} // namespace

TVrMeter::TVrMeter(QWidget *parent) : QWidget(parent) {}

int TVrMeter::MinValue() const
{
    return m_min;
}

void TVrMeter::SetMinValue(int value)
{
    // A minimum at or above the maximum is refused. Together with the check in SetMaxValue and the
    // defaults 0 and 100, this keeps m_min < m_max at all times.
    if (value == m_min || value >= m_max)
        return;
    applyRange(value, m_max);
}

int TVrMeter::MaxValue() const
{
    return m_max;
}

void TVrMeter::SetMaxValue(int value)
{
    if (value == m_max || value <= m_min)
        return;
    applyRange(m_min, value);
}

void TVrMeter::applyRange(int min, int max)
{
    m_min = min;
    m_max = max;
    // The position is pulled into the new range. For example, at 80 in 0..100, setting the maximum
    // to 50 moves it to 50; RangeChanged is emitted first, then PositionChanged(50).
    const int clamped = std::clamp(m_position, m_min, m_max);
    const bool moved = clamped != m_position;
    m_position = clamped;
    // The figures depend on min and max, so the cached face is dropped. invalidateFace also
    // schedules the repaint that moves the needle.
    invalidateFace();
    emit RangeChanged();
    if (moved) {
        NotifyPosition(this, m_position);
        emit PositionChanged(m_position);
    }
}

int TVrMeter::Position() const
{
    return m_position;
}

void TVrMeter::SetPosition(int value)
{
    // The value is clamped before the comparison. At position 100 with max 100, SetPosition(150)
    // becomes 100, equal to the current value, so no signal is sent.
    const int clamped = std::clamp(value, m_min, m_max);
    if (clamped == m_position)
        return;
    m_position = clamped;
    // Only update() is needed, not invalidateFace: the needle is painted over the cached face on
    // every paint.
    update();
    NotifyPosition(this, m_position);
    emit PositionChanged(m_position);
}

QString TVrMeter::Caption() const
{
    return m_caption;
}

void TVrMeter::SetCaption(const QString &caption)
{
    if (caption == m_caption)
        return;
    // The caption is drawn into the cached face, so the cache must be rebuilt.
    m_caption = caption;
    invalidateFace();
}

int TVrMeter::Labels() const
{
    return m_labels;
}

void TVrMeter::SetLabels(int count)
{
    // The count is floored here so that LabelValue and LabelAngle never divide by count - 1 = 0.
    count = std::max(count, kMinLabels);
    if (count == m_labels)
        return;
    m_labels = count;
    invalidateFace();
}

bool TVrMeter::Stale() const
{
    return m_stale;
}

void TVrMeter::SetStale(bool stale)
{
    if (stale == m_stale)
        return;
    m_stale = stale;
    // The veil and the needle colours are painted over the cache in paintEvent, so the cached face
    // stays valid.
    update();
    NotifyStale(this);
    emit StaleChanged(stale);
}

QColor TVrMeter::NeedleColor(bool stale)
{
    return stale ? kStaleNeedleColor : kNeedleColor;
}

QSize TVrMeter::sizeHint() const
{
    return QSize(kDesignWidth, kDesignHeight);
}

double TVrMeter::NeedleAngle(int position, int min, int max)
{
    // This guards the division below against a zero or negative span, since this static function
    // accepts any arguments.
    if (max <= min)
        return -kAngle;
    const int shown = std::clamp(position, min, max);
    // in double: max - min overflows int for the widest ranges
    const double fraction = (double(shown) - min) / (double(max) - min);
    // For example, range 0..100 at position 25 gives fraction 0.25, so the angle is -45 + 90 *
    // 0.25 = -22.5 degrees.
    return -kAngle + 2.0 * kAngle * fraction;
}

double TVrMeter::TickAngle(int tick)
{
    // Tick 0 is at -45 degrees, tick 30 at 0 and tick 60 at +45, so neighbouring ticks are 1.5
    // degrees apart.
    return -kAngle + 2.0 * kAngle * tick / (kTicks - 1);
}

int TVrMeter::YellowFromTick()
{
    // (61 - 1) * 60 / 100 = 36, and RedFromTick gives 60 * 85 / 100 = 51. So ticks 0..35 are
    // green, 36..50 yellow and 51..60 red; integer division truncates if kTicks changes.
    return (kTicks - 1) * 60 / 100;
}

int TVrMeter::RedFromTick()
{
    return (kTicks - 1) * 85 / 100;
}

TVrMeter::Zone TVrMeter::TickZone(int tick)
{
    if (tick < YellowFromTick())
        return Zone::Green;
    if (tick < RedFromTick())
        return Zone::Yellow;
    return Zone::Red;
}

int TVrMeter::LabelValue(int index, int count, int min, int max)
{
    // This is the same floor as SetLabels, so the divisor below is at least 1. The index is
    // clamped to an existing figure.
    count = std::max(count, kMinLabels);
    index = std::clamp(index, 0, count - 1);
    // The arithmetic is done in double, as in NeedleAngle. For example, 5 figures over 0..100 give
    // 0, 25, 50, 75, 100; 4 figures over 0..10 give index 1 the value 3.33, which rounds to 3.
    const double value = min + (double(max) - min) * index / (count - 1);
    return int(std::lround(value));
}

double TVrMeter::LabelAngle(int index, int count)
{
    count = std::max(count, kMinLabels);
    // With 5 figures the angles are -45, -22.5, 0, 22.5 and 45, so figure k sits where the needle
    // points for its value before rounding.
    return -kAngle + 2.0 * kAngle * index / (count - 1);
}

QPointF TVrMeter::LabelCentre(double degrees, QSizeF box, double innerRadius)
{
    const double radians = qDegreesToRadians(degrees);
    const double s = std::sin(radians);
    const double c = std::cos(radians);
    // half the box's extent along the ray, so wide figures at the ends clear the ticks
    const double reach = box.width() / 2 * std::abs(s) + box.height() / 2 * std::abs(c);
    // The angle is clockwise from up, so x is r·sin. y is negated because y grows downwards in
    // face coordinates.
    return QPointF((innerRadius + reach) * s, -(innerRadius + reach) * c);
}

void TVrMeter::invalidateFace()
{
    // A null pixmap makes the next paintEvent paint the face again.
    m_face = QPixmap();
    update();
}

void TVrMeter::changeEvent(QEvent *event)
{
    // The bevels take their colours from palette(). Dropping the cache on these changes makes the
    // next paint draw the face again.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        m_face = QPixmap();
    QWidget::changeEvent(event);
}

// The face layout keeps its proportions and is centred when the widget is resized; the origin
// is the needle's pivot.
void TVrMeter::toFaceCoordinates(QPainter &painter, const QRect &face) const
{
    // The smaller ratio keeps the proportions. For example, a 160 x 190 widget has a 156 x 186
    // face, so scale = min(1, 2) = 1. The 93-unit layout is centred with (186 - 93) / 2 = 46.5
    // units above it, which puts the pivot at y = 2 + 46.5 + 76.
    const double scale = std::min(face.width() / kFaceWidth, face.height() / kFaceHeight);
    painter.translate(face.x() + face.width() / 2.0,
                      face.y() + (face.height() - scale * kFaceHeight) / 2.0 + scale * kPivotFromTop);
    painter.scale(scale, scale);
}

void TVrMeter::paintFace(QPainter &painter, const QRect &face) const
{
    // A raised outer bevel and a sunken inner one, each kBevelWidth wide, leave the face two
    // bevels in, as paintEvent computes it.
    const QRect inner = rect().adjusted(kBevelWidth, kBevelWidth, -kBevelWidth, -kBevelWidth);
    qDrawShadePanel(&painter, rect(), palette(), false, kBevelWidth);
    qDrawShadePanel(&painter, inner, palette(), true, kBevelWidth);
    // When the widget is too small for a face, only the bevels are drawn.
    if (face.isEmpty())
        return;
    painter.fillRect(face, kFaceColor);
    // The clip keeps anything that reaches past the face, such as figures at the scale ends, off
    // the bevels.
    painter.setClipRect(face);
    painter.setRenderHint(QPainter::Antialiasing);
    toFaceCoordinates(painter, face);

    const QRectF bandRect(-kBandRadius, -kBandRadius, 2 * kBandRadius, 2 * kBandRadius);
    // These are the bounds of three arcs: 0 to 36, 36 to 51 and 51 to 60. Each arc takes the zone
    // colour of its first tick.
    const int zoneStarts[] = {0, YellowFromTick(), RedFromTick(), kTicks - 1};
    for (int z = 0; z < 3; ++z) {
        const double from = TickAngle(zoneStarts[z]);
        const double to = TickAngle(zoneStarts[z + 1]);
        painter.setPen(QPen(ZoneColor(TickZone(zoneStarts[z])), kBandWidth, Qt::SolidLine, Qt::FlatCap));
        // The arc starts at its clockwise end, 'to', and sweeps counter-clockwise back to 'from'.
        // For green: from -45 (2160) to 9 degrees (1296), a span of 864, which is 54 degrees.
        painter.drawArc(bandRect, QtArcAngle(to), QtArcAngle(from) - QtArcAngle(to));
    }

    for (int tick = 0; tick < kTicks; ++tick) {
        // Every fifth tick is long: 0, 5, ..., 60, which makes 13 long ticks.
        const bool isLong = tick % kLongTickEvery == 0;
        painter.save();
        // Rotating about the pivot lets every tick be drawn as the same vertical line upward from
        // radius 49.
        painter.rotate(TickAngle(tick));
        painter.setPen(QPen(ZoneColor(TickZone(tick)), isLong ? kLongTickPen : kShortTickPen));
        painter.drawLine(QPointF(0, -kTickInner), QPointF(0, isLong ? -kLongTickOuter : -kShortTickOuter));
        painter.restore();
    }

    QFont labelFont(QStringLiteral("Arial"));
    // The pixel size is in logical units, so the figures scale with the face like everything else.
    labelFont.setPixelSize(kLabelPixelSize);
    painter.setFont(labelFont);
    painter.setPen(kLabelColor);
    // The metrics come from the unscaled font and so are in logical units, matching the scaled
    // painter.
    const QFontMetricsF metrics(labelFont);
    for (int k = 0; k < m_labels; ++k) {
        const QString text = QString::number(LabelValue(k, m_labels, m_min, m_max));
        const QSizeF box(metrics.horizontalAdvance(text), metrics.height());
        const QPointF centre = LabelCentre(LabelAngle(k, m_labels), box, kLabelInner);
        painter.drawText(QRectF(centre - QPointF(box.width() / 2, box.height() / 2), box), Qt::AlignCenter,
                         text);
    }

    QFont captionFont(QStringLiteral("Arial"));
    captionFont.setPixelSize(kCaptionPixelSize);
    captionFont.setBold(true);
    painter.setFont(captionFont);
    painter.setPen(kCaptionColor);
    // The caption box spans the full face width and starts 4 units below the pivot.
    painter.drawText(QRectF(-kFaceWidth / 2, kCaptionTop, kFaceWidth, kCaptionHeight), Qt::AlignCenter,
                     m_caption);
}

void TVrMeter::paintEvent(QPaintEvent *)
{
    const QRect inner = rect().adjusted(kBevelWidth, kBevelWidth, -kBevelWidth, -kBevelWidth);
    // This is the same face rectangle as in paintFace: two bevels in from each edge.
    const QRect face = inner.adjusted(kBevelWidth, kBevelWidth, -kBevelWidth, -kBevelWidth);
    const qreal ratio = devicePixelRatioF();
    // The size is compared in device pixels, so a resize or a change of device pixel ratio
    // rebuilds the cache, as does a dropped one.
    if (m_face.isNull() || m_face.size() != size() * ratio) {
        // The pixmap is made in device pixels and tagged with the ratio, so the face painter works
        // in logical pixels and stays sharp on high-density screens.
        m_face = QPixmap(size() * ratio);
        m_face.setDevicePixelRatio(ratio);
        m_face.fill(Qt::transparent);
        QPainter facePainter(&m_face);
        paintFace(facePainter, face);
    }
    QPainter painter(this);
    // Everything after this line is painted fresh on every paint, over the cached face.
    painter.drawPixmap(0, 0, m_face);
    if (face.isEmpty())
        return;
    // The veil goes over the cached face but under the needle, so the grey needle and hub stay
    // clear on top.
    if (m_stale)
        painter.fillRect(face, kStaleVeil);
    // This painter is new, so the clip and the face transform are set up again exactly as in
    // paintFace.
    painter.setClipRect(face);
    painter.setRenderHint(QPainter::Antialiasing);
    toFaceCoordinates(painter, face);
    painter.save();
    painter.rotate(NeedleAngle(m_position, m_min, m_max));
    painter.setPen(QPen(NeedleColor(m_stale), kNeedlePen, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(0, 0), QPointF(0, -kNeedleLength));
    painter.restore();
    painter.setPen(Qt::NoPen);
    // The hub is silver, like the figures, when live, and the stale needle grey when stale.
    painter.setBrush(m_stale ? NeedleColor(true) : kLabelColor);
    painter.drawEllipse(QPointF(0, 0), kHubRadius, kHubRadius);
}
