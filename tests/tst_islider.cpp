// Slider: keys, wheel and dragging move the position within 0..100, and PositionChange comes
// once for every change and never for a request that leaves the position where it was.
#include "widgets/iSlider.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// One wheel event to replay; the rows need both fields, because the slider must go by the event's
// own timestamp to drop a notch that comes too soon after its last step, and must add up deltas
// smaller than a notch.
struct WheelTurn
{
    quint64 ms;    // event timestamp
    int delta;     // angleDelta().y(); 120 is one notch, positive is up
};

// Builds a purely vertical wheel event at a fixed point and delivers it synchronously, so the
// slider has handled each turn before the next is built; the pixel delta is left empty, so only
// the angle delta carries the turn.
void sendWheel(QWidget *w, const WheelTurn &turn)
{
    const QPointF at(100, 20);
    QWheelEvent event(at, w->mapToGlobal(at), QPoint(), QPoint(0, turn.delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // The rows' times come only from here: the turns are sent back to back, so real elapsed time
    // is near zero, and the 10, 29 and 30 ms cases exist only as these stamps.
    event.setTimestamp(turn.ms);
    QApplication::sendEvent(w, &event);
}

// Mimics what a real mouse reports: press and move have the left button held and release has none
// held; the causing button is left for press and release and none for a move.
void sendMouse(QWidget *w, QEvent::Type type, QPointF pos)
{
    // Every move claims the left button held, including the one drag sends after the release, so
    // the slider has to go by the press and release it saw rather than by the buttons a move
    // reports.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, pos, w->mapToGlobal(pos), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

} // namespace

// Lets QList<WheelTurn> be a test-data column and be read back with QFETCH; addColumn and QFETCH
// need the type known to the meta-type system.
Q_DECLARE_METATYPE(QList<WheelTurn>)

class TestISlider : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void settings();
    void geometry_data();
    void geometry();
    void setPositionClamps_data();
    void setPositionClamps();
    void keys_data();
    void keys();
    void wheel_data();
    void wheel();
    void drag_data();
    void drag();
    void clickWithoutMovingChangesNothing();

private:
    std::unique_ptr<TiSlider> m_slider;
};

// Qt Test runs this before each test function and again before each data row, so no row sees the
// position another row left.
void TestISlider::init()
{
    m_slider = std::make_unique<TiSlider>();
    // The drag rows convert pixels with UsableWidth(kWidth), which only matches the widget if it
    // really has that width.
    m_slider->resize(TiSlider::kWidth, TiSlider::kHeight);
}

void TestISlider::cleanup()
{
    // Destroys the slider after each row, together with whatever state it built up.
    m_slider.reset();
}

// Checks the defaults the other tests' expected numbers rest on: range 0 to 100, arrow and wheel
// steps of 1, page step of 10.
void TestISlider::settings()
{
    QCOMPARE(m_slider->Position(), 0.0);
    QCOMPARE(m_slider->PositionMin(), 0.0);
    QCOMPARE(m_slider->PositionMax(), 100.0);
    QCOMPARE(m_slider->KeyArrowStepSize(), 1.0);
    QCOMPARE(m_slider->KeyPageStepSize(), 10.0);
    QCOMPARE(m_slider->MouseWheelStepSize(), 1.0);
    QCOMPARE(m_slider->focusPolicy(), Qt::StrongFocus);
}

// Worked example of the expected figures: width 200 leaves 180 usable, the track starts at x 10
// and position p lies at 10 + p * 180 / 100, so 37.5 gives 10 + 67.5 = 77.5; width 420 with 25
// gives 10 + 100 = 110.
void TestISlider::geometry_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("usable");
    QTest::addColumn<double>("position");
    QTest::addColumn<double>("x");

    QTest::newRow("main window, left end") << 200 << 180 << 0.0 << 10.0;
    QTest::newRow("main window, right end") << 200 << 180 << 100.0 << 190.0;
    QTest::newRow("main window, 37.5") << 200 << 180 << 37.5 << 77.5;
    QTest::newRow("wider") << 420 << 400 << 25.0 << 110.0;
    // narrower than the margins: a track of one pixel, never zero
    QTest::newRow("too narrow") << 12 << 1 << 100.0 << 11.0;
}

void TestISlider::geometry()
{
    QFETCH(int, width);
    QFETCH(int, usable);
    QFETCH(double, position);
    QFETCH(double, x);

    QCOMPARE(TiSlider::UsableWidth(width), usable);
    QCOMPARE(TiSlider::PositionX(position, width), x);
    // Travelling the whole usable width is the whole range, so one pixel is 100 / usable units,
    // the figure the drag rows multiply by.
    QCOMPARE(TiSlider::TravelToUnits(usable, width), 100.0);
}

// Rows cover clamping to 0..100, fractions kept exactly, and requests that must not signal: the
// same value, a clamp that lands on the end already held, and NaN, which leaves the position;
// minus infinity clamps to 0 like any low value.
void TestISlider::setPositionClamps_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("request");
    QTest::addColumn<double>("result");
    QTest::addColumn<int>("changeCount");

    QTest::newRow("below the range") << 10.0 << -5.0 << 0.0 << 1;
    QTest::newRow("above the range") << 10.0 << 250.0 << 100.0 << 1;
    QTest::newRow("fraction kept") << 10.0 << 99.8 << 99.8 << 1;
    QTest::newRow("same position") << 37.5 << 37.5 << 37.5 << 0;
    QTest::newRow("below at 0") << 0.0 << -5.0 << 0.0 << 0;
    QTest::newRow("above at 100") << 100.0 << 250.0 << 100.0 << 0;
    QTest::newRow("not a number") << 37.5 << qQNaN() << 37.5 << 0;
    QTest::newRow("minus infinity") << 37.5 << -qInf() << 0.0 << 1;
}

void TestISlider::setPositionClamps()
{
    QFETCH(double, start);
    QFETCH(double, request);
    QFETCH(double, result);
    QFETCH(int, changeCount);

    m_slider->SetPosition(start);
    // The spy starts after the first SetPosition, so only a change made by the request is counted.
    QSignalSpy changes(m_slider.get(), &TiSlider::PositionChange);
    m_slider->SetPosition(request);
    QCOMPARE(m_slider->Position(), result);
    QCOMPARE(changes.count(), changeCount);
}

// Arrows move by 1 and pages by 10, Home and End go to the ends, and results are clamped: 99.8 + 1
// = 100.8 gives 100, and 0.4 - 1 gives 0. Up and Right raise the position, Down and Left lower it.
void TestISlider::keys_data()
{
    QTest::addColumn<double>("start");
    // The key is kept as an int and turned back into Qt::Key when clicked.
    QTest::addColumn<int>("key");
    QTest::addColumn<double>("result");

    QTest::newRow("Right from 0") << 0.0 << int(Qt::Key_Right) << 1.0;
    QTest::newRow("Up from 0") << 0.0 << int(Qt::Key_Up) << 1.0;
    QTest::newRow("Right at 100") << 100.0 << int(Qt::Key_Right) << 100.0;
    QTest::newRow("Right from 99.8") << 99.8 << int(Qt::Key_Right) << 100.0;
    QTest::newRow("Left from 37.5") << 37.5 << int(Qt::Key_Left) << 36.5;
    QTest::newRow("Left from 0") << 0.0 << int(Qt::Key_Left) << 0.0;
    QTest::newRow("Down from 0.4") << 0.4 << int(Qt::Key_Down) << 0.0;
    QTest::newRow("Page Up from 95") << 95.0 << int(Qt::Key_PageUp) << 100.0;
    QTest::newRow("Page Up from 100") << 100.0 << int(Qt::Key_PageUp) << 100.0;
    QTest::newRow("Page Down from 100") << 100.0 << int(Qt::Key_PageDown) << 90.0;
    QTest::newRow("Page Down from 5") << 5.0 << int(Qt::Key_PageDown) << 0.0;
    QTest::newRow("Home from 37.5") << 37.5 << int(Qt::Key_Home) << 0.0;
    QTest::newRow("Home at 0") << 0.0 << int(Qt::Key_Home) << 0.0;
    QTest::newRow("End from 0") << 0.0 << int(Qt::Key_End) << 100.0;
    QTest::newRow("End at 100") << 100.0 << int(Qt::Key_End) << 100.0;
    QTest::newRow("other key") << 37.5 << int(Qt::Key_A) << 37.5;
}

void TestISlider::keys()
{
    QFETCH(double, start);
    QFETCH(int, key);
    QFETCH(double, result);

    m_slider->SetPosition(start);
    QSignalSpy changes(m_slider.get(), &TiSlider::PositionChange);
    QTest::keyClick(m_slider.get(), Qt::Key(key));
    QCOMPARE(m_slider->Position(), result);
    // A key that leaves the position where it was, at an end or not handled at all, must emit
    // nothing; any other key emits exactly once.
    QCOMPARE(changes.count(), result == start ? 0 : 1);
}

// A notch of 120 moves one step of 1. In the steady row steps are taken at 1000, 1040 and 1080,
// each 40 ms after the step before, while 1020 and 1060 come 20 ms after a step and are dropped,
// so 10 becomes 13 with three signals.
void TestISlider::wheel_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<QList<WheelTurn>>("turns");
    QTest::addColumn<double>("result");
    QTest::addColumn<int>("changeCount");

    using T = QList<WheelTurn>;
    QTest::newRow("one notch up") << 10.0 << T{{1000, 120}} << 11.0 << 1;
    QTest::newRow("one notch down") << 10.0 << T{{1000, -120}} << 9.0 << 1;
    QTest::newRow("second notch 10 ms later dropped")
        << 10.0 << T{{1000, 120}, {1010, 120}} << 11.0 << 1;
    QTest::newRow("second notch 29 ms later dropped")
        << 10.0 << T{{1000, 120}, {1029, 120}} << 11.0 << 1;
    QTest::newRow("second notch 30 ms later taken")
        << 10.0 << T{{1000, 120}, {1030, 120}} << 12.0 << 2;
    // counted from the last step taken, not from the last notch dropped
    QTest::newRow("steady 20 ms notches")
        << 10.0 << T{{1000, 120}, {1020, 120}, {1040, 120}, {1060, 120}, {1080, 120}} << 13.0 << 3;
    // A delta of 240 in one event still gives a single step, not two.
    QTest::newRow("two notches in one event") << 10.0 << T{{1000, 240}} << 11.0 << 1;
    // Partial deltas add up: 40 + 40 + 40 reaches 120 on the third event and steps once, while 60
    // + 59 is 119 and does not. The 100 ms gaps keep the 30 ms rule out of these rows.
    QTest::newRow("fine wheel adds up to a notch")
        << 10.0 << T{{1000, 40}, {1100, 40}, {1200, 40}} << 11.0 << 1;
    QTest::newRow("fine wheel short of a notch") << 10.0 << T{{1000, 60}, {1100, 59}} << 10.0 << 0;
    // The reversed 90 does not complete a notch downward, so the position stays and nothing is
    // signalled.
    QTest::newRow("turning back starts afresh") << 10.0 << T{{1000, 90}, {1100, -90}} << 10.0 << 0;
    // A notch beyond an end changes nothing and signals nothing.
    QTest::newRow("down at 0") << 0.0 << T{{1000, -120}} << 0.0 << 0;
    QTest::newRow("up at 100") << 100.0 << T{{1000, 120}} << 100.0 << 0;
}

void TestISlider::wheel()
{
    QFETCH(double, start);
    QFETCH(QList<WheelTurn>, turns);
    QFETCH(double, result);
    QFETCH(int, changeCount);

    m_slider->SetPosition(start);
    QSignalSpy changes(m_slider.get(), &TiSlider::PositionChange);
    // Every turn is delivered in order before the result is read.
    for (const WheelTurn &turn : turns)
        sendWheel(m_slider.get(), turn);
    QCOMPARE(m_slider->Position(), result);
    QCOMPARE(changes.count(), changeCount);
}

// Dragging is relative: the position moves by the pixels travelled since the press times 100 /
// usable and never jumps to where the press landed. Pressing at 60 and moving to 78 is 18 pixels,
// added to the 37 that drag sets.
void TestISlider::drag_data()
{
    QTest::addColumn<double>("pressX");
    QTest::addColumn<QList<double>>("moves");   // x of each move with the button held
    QTest::addColumn<double>("result");
    QTest::addColumn<int>("changeCount");

    using M = QList<double>;
    // Held as a double so 18 * 100 / usable divides in floating point; an int here would cut off
    // the fraction that rows such as the 7 px one expect.
    const double usable = TiSlider::UsableWidth(TiSlider::kWidth);
    QTest::newRow("18 px right") << 60.0 << M{78.0} << 37.0 + 18 * 100 / usable << 1;
    QTest::newRow("9 px left") << 60.0 << M{51.0} << 37.0 - 9 * 100 / usable << 1;
    QTest::newRow("fraction") << 150.0 << M{157.0} << 37.0 + 7 * 100 / usable << 1;
    // Each one-pixel move changes the position and signals, and the total is 3 pixels from the
    // press, not 3 from the start of the track.
    QTest::newRow("in steps, from where it was")
        << 20.0 << M{21.0, 22.0, 23.0} << 37.0 + 3 * 100 / usable << 3;
    // Out 10 pixels and back to the press point returns exactly to 37, with a signal for each of
    // the two moves.
    QTest::newRow("out and back") << 100.0 << M{110.0, 100.0} << 37.0 << 2;
    QTest::newRow("past the right end") << 10.0 << M{190.0} << 100.0 << 1;
    QTest::newRow("past the left end") << 190.0 << M{-50.0} << 0.0 << 1;
    // Once clamped at 100, moves further out leave it at 100 and signal nothing more, so only the
    // first move counts.
    QTest::newRow("pinned at the end") << 10.0 << M{190.0, 195.0, 300.0} << 100.0 << 1;
}

void TestISlider::drag()
{
    QFETCH(double, pressX);
    QFETCH(QList<double>, moves);
    QFETCH(double, result);
    QFETCH(int, changeCount);

    // A position away from both ends, so drags either way have room to move.
    m_slider->SetPosition(37.0);
    QSignalSpy changes(m_slider.get(), &TiSlider::PositionChange);
    sendMouse(m_slider.get(), QEvent::MouseButtonPress, QPointF(pressX, 20));
    // The press alone must not move the position.
    QCOMPARE(m_slider->Position(), 37.0);
    for (double x : moves)
        sendMouse(m_slider.get(), QEvent::MouseMove, QPointF(x, 20));
    // The release goes where the last move ended; every row has at least one move, which last()
    // needs.
    sendMouse(m_slider.get(), QEvent::MouseButtonRelease, QPointF(moves.last(), 20));
    QCOMPARE(m_slider->Position(), result);
    QCOMPARE(changes.count(), changeCount);

    // once let go, moving the mouse moves nothing
    sendMouse(m_slider.get(), QEvent::MouseMove, QPointF(pressX + 50, 20));
    QCOMPARE(m_slider->Position(), result);
}

// Press, move to the very same point and release, at three points spread over the widget: zero
// travel each time, so the position stays at 37 and no signal comes.
void TestISlider::clickWithoutMovingChangesNothing()
{
    // wherever the click lands, the position does not jump to it
    m_slider->SetPosition(37.0);
    QSignalSpy changes(m_slider.get(), &TiSlider::PositionChange);
    for (const QPointF at : {QPointF(5, 5), QPointF(100, 20), QPointF(195, 38)}) {
        sendMouse(m_slider.get(), QEvent::MouseButtonPress, at);
        sendMouse(m_slider.get(), QEvent::MouseMove, at);
        sendMouse(m_slider.get(), QEvent::MouseButtonRelease, at);
    }
    QCOMPARE(m_slider->Position(), 37.0);
    QCOMPARE(changes.count(), 0);
}

// QTEST_MAIN for a widget test creates the QApplication that the slider and sendEvent need.
QTEST_MAIN(TestISlider)
#include "tst_islider.moc"
