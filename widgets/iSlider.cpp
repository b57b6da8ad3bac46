// Horizontal slider: the position is a double, every change is reported once, and the wheel is
// rate-limited by the events' own timestamps, so a fast wheel gives a steady stream of steps.
#include "widgets/iSlider.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// Layout rows from the top: groove at y 7..13, thumb at 1..19 overlapping it, ticks from 21,
// figures at 26..38, all within kHeight 41.
constexpr double kTrackTop = 7.0;      // the sunken groove, y in px
constexpr double kTrackHeight = 6.0;
constexpr double kThumbHalf = 5.0;     // the thumb: a block pointing down at the scale
constexpr double kThumbTop = 1.0;
constexpr double kThumbShoulder = 14.0;
constexpr double kThumbPoint = 19.0;
constexpr double kTickTop = 21.0;
constexpr double kMajorTick = 4.0;
constexpr double kMinorTick = 2.0;
// Ticks every 5 units make 21 ticks over 0..100, with a figure on every other tick: 11 figures.
constexpr int kMajorEvery = 10;        // units between figures
constexpr int kMinorEvery = 5;
constexpr int kFigureTop = 26;
constexpr int kFigureHeight = 12;
constexpr int kFigureWidth = 24;
constexpr int kFigurePixels = 8;

} // namespace

TiSlider::TiSlider(QWidget *parent)
    : QWidget(parent)
{
    // StrongFocus lets both Tab and a click give the slider focus, so keyPressEvent receives the
    // arrow keys.
    setFocusPolicy(Qt::StrongFocus);
    // The rows are laid out in fixed pixels, so only the width may stretch.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TiSlider::SetUnsent(bool unsent)
{
    if (unsent == m_unsent)
        return;
    m_unsent = unsent;
    update();
}

void TiSlider::SetPosition(double value)
{
    // This test must come before the clamp: std::clamp returns a NaN unchanged, and a NaN would
    // then pass the equality test below and be stored.
    if (std::isnan(value))
        return;
    value = std::clamp(value, PositionMin(), PositionMax());
    // The exact comparison after clamping means Right at 100 clamps to 100 and emits nothing.
    if (value == m_position)
        return;
    m_position = value;
    update();
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent changed(this, m_position);
        QAccessible::updateAccessibility(&changed);
    }
    emit PositionChange();
}

int TiSlider::UsableWidth(int widgetWidth)
{
    // The floor of 1 keeps TravelToUnits from dividing by zero on a very narrow widget. A width of
    // 200 gives 180.
    return std::max(1, widgetWidth - 2 * kTrackMargin);
}

double TiSlider::PositionX(double position, int widgetWidth)
{
    // For example, width 200 at position 50: 10 + 0.5 * 180 = 100.
    return kTrackMargin + position / 100.0 * UsableWidth(widgetWidth);
}

double TiSlider::TravelToUnits(double dx, int widgetWidth)
{
    // For example, width 200: a travel of 18 px is 18 * 100 / 180 = 10 units.
    return dx * 100.0 / UsableWidth(widgetWidth);
}

void TiSlider::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Right:
    case Qt::Key_Up:
        // SetPosition clamps, so Right at 99.5 gives 100, not 100.5.
        SetPosition(m_position + KeyArrowStepSize());
        break;
    case Qt::Key_Left:
    case Qt::Key_Down:
        SetPosition(m_position - KeyArrowStepSize());
        break;
    case Qt::Key_PageUp:
        SetPosition(m_position + KeyPageStepSize());
        break;
    case Qt::Key_PageDown:
        SetPosition(m_position - KeyPageStepSize());
        break;
    case Qt::Key_Home:
        SetPosition(PositionMin());
        break;
    case Qt::Key_End:
        SetPosition(PositionMax());
        break;
    default:
        // Any other key goes to QWidget's handler, which leaves the event unaccepted so it can
        // reach the parent.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void TiSlider::wheelEvent(QWheelEvent *event)
{
    // The event is accepted even when no step is taken, so the wheel over the slider never scrolls
    // a parent.
    event->accept();
    int delta = event->angleDelta().y();
    if (event->inverted())
        delta = -delta;
    if (delta == 0)
        return;
    // a turn the other way starts a new notch
    if ((delta > 0) != (m_wheelRest > 0))
        m_wheelRest = 0;
    m_wheelRest += delta;
    // Division truncates toward zero: a rest of 250 gives 2 notches and leaves 10; -130 gives -1
    // and leaves -10.
    const int notches = m_wheelRest / kWheelNotch;
    if (notches == 0)
        return;
    m_wheelRest -= notches * kWheelNotch;

    const quint64 now = event->timestamp();
    // m_wheelStepped keeps the very first event from being compared with the initial 0. For
    // example, after a step at 1000 ms, an event at 1020 is dropped and one at 1030 is taken.
    if (m_wheelStepped && now - m_lastWheelStepMs < quint64(kWheelIntervalMs))
        return;   // too soon after the last step: dropped, not saved for later
    m_wheelStepped = true;
    m_lastWheelStepMs = now;
    // Each event moves one step whatever its notch count, so a burst of 2 notches still moves 1
    // unit.
    SetPosition(m_position + (notches > 0 ? MouseWheelStepSize() : -MouseWheelStepSize()));
}

void TiSlider::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // a press only takes hold; the position follows the travel, not the press point
    m_dragging = true;
    // The start point and start position are saved so each move adds its travel to them and a
    // press never makes the thumb jump.
    m_dragStartX = event->position().x();
    m_dragStartPosition = m_position;
    event->accept();
}

void TiSlider::mouseMoveEvent(QMouseEvent *event)
{
    // Moves without the left button, or with no drag taken hold, are passed on.
    if (!m_dragging || !(event->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    // For example, width 200, drag started at 40, moved 27 px right: 40 + 27 * 100 / 180 = 55.
    // SetPosition clamps the result to the ends.
    SetPosition(m_dragStartPosition + TravelToUnits(event->position().x() - m_dragStartX, width()));
    event->accept();
}

void TiSlider::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_dragging) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_dragging = false;
    event->accept();
}

void TiSlider::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QPalette &pal = palette();
    const int usable = UsableWidth(width());

    // logical x: 0 at the left end of the track, usable at the right end
    p.translate(kTrackMargin, 0);

    const QRectF groove(0.0, kTrackTop, usable, kTrackHeight);
    p.fillRect(groove, pal.base());
    p.setPen(pal.color(QPalette::Dark));
    p.drawLine(groove.topLeft(), groove.topRight());
    p.drawLine(groove.topLeft(), groove.bottomLeft());
    p.setPen(pal.color(QPalette::Light));
    p.drawLine(groove.bottomLeft(), groove.bottomRight());
    p.drawLine(groove.topRight(), groove.bottomRight());
    // the stretch from 0 to the position, inside the bevel
    const double at = m_position / 100.0 * usable;
    // The filled stretch is drawn only once it is wider than the groove's 1-pixel bevel; it is
    // grey while unsent.
    if (at > 1.0)
        p.fillRect(QRectF(1.0, kTrackTop + 1.0, at - 1.0, kTrackHeight - 2.0), m_unsent ? pal.mid() : pal.highlight());

    QFont figureFont = font();
    figureFont.setPixelSize(kFigurePixels);
    p.setFont(figureFont);
    p.setPen(pal.color(QPalette::WindowText));
    for (int unit = 0; unit <= 100; unit += kMinorEvery) {
        // Rounding and then adding 0.5 puts each 1-pixel tick on a pixel centre, so it stays crisp
        // with antialiasing off. For example, usable 180 and unit 5 give 9.5.
        const double x = std::round(unit / 100.0 * usable) + 0.5;
        const bool major = unit % kMajorEvery == 0;
        p.drawLine(QPointF(x, kTickTop), QPointF(x, kTickTop + (major ? kMajorTick : kMinorTick)));
        if (major) {
            const QRectF figure(x - kFigureWidth / 2.0, kFigureTop, kFigureWidth, kFigureHeight);
            p.drawText(figure, Qt::AlignHCenter | Qt::AlignTop, QString::number(unit));
        }
    }

    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath thumb;
    // The thumb is a pentagon centred on 'at': a block from y 1 to 14 with a point at y 19, just
    // above the ticks.
    thumb.moveTo(at - kThumbHalf, kThumbTop);
    thumb.lineTo(at + kThumbHalf, kThumbTop);
    thumb.lineTo(at + kThumbHalf, kThumbShoulder);
    thumb.lineTo(at, kThumbPoint);
    thumb.lineTo(at - kThumbHalf, kThumbShoulder);
    thumb.closeSubpath();
    p.setPen(QPen(pal.color(m_unsent ? QPalette::Mid : QPalette::WindowText), 1.0));
    p.setBrush(m_unsent ? pal.mid() : hasFocus() ? pal.highlight() : pal.button());
    // The half-pixel shift puts the 1-pixel antialiased outline on pixel centres.
    p.drawPath(thumb.translated(0.5, 0.5));
    p.setRenderHint(QPainter::Antialiasing, false);

    if (hasFocus()) {
        // The focus frame is drawn around the whole widget in widget coordinates, so the track
        // translation is removed first.
        p.resetTransform();
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect();
        focus.backgroundColor = pal.color(QPalette::Window);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
    }
}
