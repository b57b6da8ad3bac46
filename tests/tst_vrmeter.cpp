// Needle meter: which ranges it takes, where the position is held, the needle and scale
// geometry, an old reading drawn dimmed, and that it repaints only when something visible
// changes.
#include "widgets/VrMeter.h"
#include "PaintCounter.h"

#include <QSignalSpy>
#include <QtTest>

#include <climits>
#include <cmath>
#include <functional>
#include <memory>

using MeterAction = std::function<void(TVrMeter &)>;
// Registers the std::function alias with Qt's meta-type system so it can be a QTest data column
// and be read back by QFETCH in repaintsOnlyOnVisibleChange.
Q_DECLARE_METATYPE(MeterAction)

class TestVrMeter : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void defaults();
    void rangeAcceptance_data();
    void rangeAcceptance();
    void positionClamped_data();
    void positionClamped();
    void unchangedPositionEmitsNothing();
    void rangeChangeReclampsPosition_data();
    void rangeChangeReclampsPosition();
    void labelsAtLeastTwo();
    void needleAngle_data();
    void needleAngle();
    void ticksAndZones();
    void labelValues_data();
    void labelValues();
    void labelCentre_data();
    void labelCentre();
    void staleIsToldOnce();
    void staleDrawsDimmed();
    void repaintsOnlyOnVisibleChange_data();
    void repaintsOnlyOnVisibleChange();

private:
    // Owned by the test object; init builds a new meter before every test function and every data
    // row, and cleanup destroys it, so range, stale state and caption never carry over between
    // rows.
    std::unique_ptr<TVrMeter> m_meter;
};

void TestVrMeter::init()
{
    m_meter = std::make_unique<TVrMeter>();
}

void TestVrMeter::cleanup()
{
    m_meter.reset();
}

// These defaults are the starting point other tests count on: rangeChangeReclampsPosition works
// from 0 .. 100, and the repaint test sets only the maximum because the minimum is already 0.
void TestVrMeter::defaults()
{
    QCOMPARE(m_meter->MinValue(), 0);
    QCOMPARE(m_meter->MaxValue(), 100);
    QCOMPARE(m_meter->Position(), 0);
    QCOMPARE(m_meter->Labels(), 5);
    QCOMPARE(m_meter->Caption(), QString());
}

// The rows show the rule: a minimum is taken only if it is strictly below the current maximum, a
// maximum only if it is strictly above the current minimum, and each accepted change emits one
// RangeChanged while a value equal to the current one emits none.
void TestVrMeter::rangeAcceptance_data()
{
    QTest::addColumn<int>("fromMin");
    QTest::addColumn<int>("fromMax");
    QTest::addColumn<int>("newMin");
    QTest::addColumn<int>("newMax");
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("rangeSignals");

    // the minimum is set before the maximum, as the configuration is applied
    QTest::newRow("minimum above maximum refused, maximum taken")
        << 0 << 20 << 200 << 300 << 0 << 300 << 1;
    // After the first row's maximum of 300 is taken, 200 now lies below it, so the same minimum is
    // accepted; the maximum of 300 is unchanged and emits nothing, which leaves one signal.
    QTest::newRow("the same again takes the minimum") << 0 << 300 << 200 << 300 << 200 << 300 << 1;
    QTest::newRow("zeros: minimum taken, maximum not above it")
        << -20 << 120 << 0 << 0 << 0 << 120 << 1;
    // The minimum 0 equals the current one and emits nothing; the maximum 0 is not above that
    // minimum and is refused, so no signal at all.
    QTest::newRow("zeros on a range from 0: both refused") << 0 << 30 << 0 << 0 << 0 << 30 << 0;
    QTest::newRow("equal to the current values") << 0 << 20 << 0 << 20 << 0 << 20 << 0;
    QTest::newRow("minimum equal to maximum inside the range") << 0 << 20 << 5 << 5 << 5 << 20 << 1;
    QTest::newRow("minimum equal to maximum above the range") << 0 << 20 << 50 << 50 << 0 << 50 << 1;
    // A minimum of 20 equal to the maximum of 20 is refused, because the minimum must stay
    // strictly below it; the maximum 20 is unchanged.
    QTest::newRow("minimum equal to the current maximum") << 0 << 20 << 20 << 20 << 0 << 20 << 0;
    QTest::newRow("both taken, moving down") << 100 << 200 << 10 << 50 << 10 << 50 << 2;
    // The span of INT_MIN .. INT_MAX does not fit in an int, yet both ends are accepted, and both
    // emit.
    QTest::newRow("whole int range") << 0 << 100 << INT_MIN << INT_MAX << INT_MIN << INT_MAX << 2;
}

void TestVrMeter::rangeAcceptance()
{
    QFETCH(int, fromMin);
    QFETCH(int, fromMax);
    QFETCH(int, newMin);
    QFETCH(int, newMax);
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(int, rangeSignals);

    // reach the starting range whichever side of the default it lies
    m_meter->SetMinValue(INT_MIN);
    // Example: to reach 100 .. 200 from the default 0 .. 100, setting 100 as the minimum first
    // would be refused, as it is not below the maximum 100; with the minimum at INT_MIN any
    // maximum is taken, and then fromMin fits below it.
    m_meter->SetMaxValue(fromMax);
    m_meter->SetMinValue(fromMin);
    QCOMPARE(m_meter->MinValue(), fromMin);
    QCOMPARE(m_meter->MaxValue(), fromMax);

    // The spy is made only after the starting range is set, so it counts just the signals from the
    // two calls under test.
    QSignalSpy spy(m_meter.get(), &TVrMeter::RangeChanged);
    m_meter->SetMinValue(newMin);
    m_meter->SetMaxValue(newMax);
    QCOMPARE(m_meter->MinValue(), min);
    QCOMPARE(m_meter->MaxValue(), max);
    QCOMPARE(spy.count(), rangeSignals);
}

// SetPosition stores the value clamped into [minimum, maximum]; the int extremes show that the
// clamp cannot overflow.
void TestVrMeter::positionClamped_data()
{
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("position");

    QTest::newRow("inside") << 0 << 20 << 12 << 12;
    QTest::newRow("at maximum") << 0 << 20 << 20 << 20;
    QTest::newRow("above maximum") << 0 << 20 << 25 << 20;
    QTest::newRow("below minimum") << -20 << 120 << -100 << -20;
    QTest::newRow("negative inside") << -20 << 120 << -1 << -1;
    QTest::newRow("int extremes") << -20 << 120 << INT_MAX << 120;
    QTest::newRow("int minimum") << -20 << 120 << INT_MIN << -20;
}

void TestVrMeter::positionClamped()
{
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(int, value);
    QFETCH(int, position);

    m_meter->SetMinValue(min);
    m_meter->SetMaxValue(max);
    // The position before is 0 in every row, as 0 lies inside each range and so is kept when the
    // range is set.
    const int before = m_meter->Position();
    QSignalSpy spy(m_meter.get(), &TVrMeter::PositionChanged);
    m_meter->SetPosition(value);
    QCOMPARE(m_meter->Position(), position);
    // A signal is expected only when the clamped value differs from the stored one, and it carries
    // the clamped value: in "below minimum", -100 becomes -20, so one signal with -20.
    if (position == before) {
        QCOMPARE(spy.count(), 0);
    } else {
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), position);
    }
}

void TestVrMeter::unchangedPositionEmitsNothing()
{
    // With the default minimum of 0, the range becomes 0 .. 20.
    m_meter->SetMaxValue(20);
    QSignalSpy spy(m_meter.get(), &TVrMeter::PositionChanged);

    // A second call with the same value emits nothing, so the count stays at one.
    m_meter->SetPosition(15);
    m_meter->SetPosition(15);
    QCOMPARE(spy.count(), 1);

    // beyond the end the needle stays where it shows the maximum
    m_meter->SetPosition(25);
    // 25 is clamped to 20 and gives the second signal; 30 and 20 then land on the stored 20, so
    // the count stays at two, because the clamped value, not the requested one, is what is
    // compared.
    m_meter->SetPosition(30);
    m_meter->SetPosition(20);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).toInt(), 20);

    // -5 is clamped to 0 and gives the third signal; setting 0 afterwards changes nothing.
    m_meter->SetPosition(-5);
    m_meter->SetPosition(0);
    QCOMPARE(spy.count(), 3);
    QCOMPARE(m_meter->Position(), 0);
}

void TestVrMeter::rangeChangeReclampsPosition_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("newMin");
    QTest::addColumn<int>("newMax");
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("positionSignals");

    // from 0 .. 100
    QTest::newRow("maximum lowered below the position") << 80 << 0 << 50 << 50 << 1;
    QTest::newRow("minimum raised above the position") << 10 << 20 << 100 << 20 << 1;
    QTest::newRow("position still inside") << 30 << 0 << 50 << 30 << 0;
    // The minimum 100 equals the current maximum of 100 and is refused, and the maximum 100 is
    // unchanged, so the range and the position 80 stay as they were.
    QTest::newRow("refused range keeps the position") << 80 << 100 << 100 << 80 << 0;
}

void TestVrMeter::rangeChangeReclampsPosition()
{
    QFETCH(int, position);
    QFETCH(int, newMin);
    QFETCH(int, newMax);
    QFETCH(int, shown);
    QFETCH(int, positionSignals);

    // The position is set while the range is still the default 0 .. 100, so each row's starting
    // position is stored unclamped.
    m_meter->SetPosition(position);
    QSignalSpy positionSpy(m_meter.get(), &TVrMeter::PositionChanged);
    m_meter->SetMinValue(newMin);
    m_meter->SetMaxValue(newMax);
    QCOMPARE(m_meter->Position(), shown);
    QCOMPARE(positionSpy.count(), positionSignals);
    if (positionSignals > 0)
        QCOMPARE(positionSpy.last().at(0).toInt(), shown);

    // widening the range again does not bring the old position back
    m_meter->SetMinValue(-1000);
    // Setting the minimum to -1000 first is accepted because it lies below every maximum the rows
    // reach. In the first row the position stays 50, not 80, because the clamped value replaced
    // the stored one.
    m_meter->SetMaxValue(1000);
    QCOMPARE(m_meter->Position(), shown);
}

// Any count below two, negative ones included, is stored as two; a count of seven is kept as it
// is.
void TestVrMeter::labelsAtLeastTwo()
{
    m_meter->SetLabels(7);
    QCOMPARE(m_meter->Labels(), 7);
    m_meter->SetLabels(1);
    QCOMPARE(m_meter->Labels(), 2);
    m_meter->SetLabels(-3);
    QCOMPARE(m_meter->Labels(), 2);
}

// The angle is -45 + 90 * (position - minimum) / (maximum - minimum), kept within -45 .. 45; for
// example, 15 on 0 .. 20 gives -45 + 90 * 15 / 20 = 22.5.
void TestVrMeter::needleAngle_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<double>("degrees");

    QTest::newRow("minimum") << 0 << 0 << 20 << -45.0;
    QTest::newRow("maximum") << 20 << 0 << 20 << 45.0;
    QTest::newRow("middle") << 10 << 0 << 20 << 0.0;
    QTest::newRow("three quarters") << 15 << 0 << 20 << 22.5;
    QTest::newRow("below minimum") << -5 << 0 << 20 << -45.0;
    QTest::newRow("above maximum") << 3001 << 0 << 3000 << 45.0;
    QTest::newRow("negative minimum") << 50 << -20 << 120 << 0.0;
    // 0 lies 20 of 140 units above the minimum, so -45 + 90 * 20 / 140, about -32.14 degrees.
    QTest::newRow("zero on a range from -20") << 0 << -20 << 120 << -45.0 + 90.0 * 20 / 140;
    // The span does not fit in an int; 45 comes out only if the subtraction does not wrap around.
    QTest::newRow("whole int range") << INT_MAX << INT_MIN << INT_MAX << 45.0;
    // A range of zero width has nothing to divide by; the needle rests at the left end of -45.
    QTest::newRow("empty range") << 5 << 5 << 5 << -45.0;
}

void TestVrMeter::needleAngle()
{
    QFETCH(int, position);
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(double, degrees);

    // A tolerance is used rather than an exact comparison because angles such as 90 * 20 / 140 are
    // not exact in binary; on failure the actual angle is printed.
    QVERIFY2(qAbs(TVrMeter::NeedleAngle(position, min, max) - degrees) < 1e-9,
             qPrintable(QString::number(TVrMeter::NeedleAngle(position, min, max))));
}

void TestVrMeter::ticksAndZones()
{
    // The ticks run -45 + 1.5 * tick: tick 30 is 0 degrees and the last tick, kTicks - 1, is 45,
    // so the 60 steps between them cover 90 degrees.
    QCOMPARE(TVrMeter::TickAngle(0), -45.0);
    QCOMPARE(TVrMeter::TickAngle(30), 0.0);
    QCOMPARE(TVrMeter::TickAngle(TVrMeter::kTicks - 1), 45.0);

    // 60 % of the 60 steps green, 25 % yellow, the rest red
    QCOMPARE(TVrMeter::YellowFromTick(), 36);
    QCOMPARE(TVrMeter::RedFromTick(), 51);
    // Tick 36 is -45 + 1.5 * 36 = 9 degrees; tick 51 is -45 + 76.5 = 31.5.
    QCOMPARE(TVrMeter::TickAngle(TVrMeter::YellowFromTick()), 9.0);
    QCOMPARE(TVrMeter::TickAngle(TVrMeter::RedFromTick()), 31.5);

    int counts[3] = {0, 0, 0};
    // Starting from Green and requiring each zone to be no lower than the one before proves the
    // zones are three unbroken bands in the order green, yellow, red.
    TVrMeter::Zone previous = TVrMeter::Zone::Green;
    for (int tick = 0; tick < TVrMeter::kTicks; ++tick) {
        const TVrMeter::Zone zone = TVrMeter::TickZone(tick);
        QVERIFY2(int(zone) >= int(previous), qPrintable(QString::number(tick)));
        previous = zone;
        ++counts[int(zone)];
    }
    // Ticks 0 .. 35 are green, 36 .. 50 are yellow and 51 .. 60 are red: 36 + 15 + 10 = 61 ticks,
    // one more than the 60 steps.
    QCOMPARE(counts[int(TVrMeter::Zone::Green)], 36);
    QCOMPARE(counts[int(TVrMeter::Zone::Yellow)], 15);
    QCOMPARE(counts[int(TVrMeter::Zone::Red)], 10);
}

// A label value is minimum + (maximum - minimum) * k / (count - 1), rounded to the nearest int
// with halves away from zero.
void TestVrMeter::labelValues_data()
{
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<QList<int>>("values");

    using L = QList<int>;
    QTest::newRow("A meter") << 0 << 30 << L{0, 6, 12, 18, 24, 30};
    QTest::newRow("V meter") << 0 << 20 << L{0, 5, 10, 15, 20};
    QTest::newRow("RPM meter") << 0 << 3000 << L{0, 750, 1500, 2250, 3000};
    // The step is 140 / 6, about 23.33: 3.33 rounds to 3, 26.67 to 27, 73.33 to 73 and 96.67 to
    // 97.
    QTest::newRow("C meter, rounded") << -20 << 120 << L{-20, 3, 27, 50, 73, 97, 120};
    // The middle value is -2.5, which rounds away from zero to -3, not up to -2.
    QTest::newRow("halves round away from zero") << -5 << 0 << L{-5, -3, 0};
    QTest::newRow("positive halves") << 0 << 5 << L{0, 3, 5};
    // With two labels only the ends are computed, and they come out exact although the span
    // overflows an int.
    QTest::newRow("two figures over the whole int range") << INT_MIN << INT_MAX << L{INT_MIN, INT_MAX};
}

void TestVrMeter::labelValues()
{
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(QList<int>, values);

    // The label count comes from the length of the expected list, so each row sets its own count.
    const int count = int(values.size());
    QList<int> got;
    for (int k = 0; k < count; ++k)
        got.append(TVrMeter::LabelValue(k, count, min, max));
    QCOMPARE(got, values);
    // Whatever the count, the first label sits at -45 degrees and the last at 45, matching the
    // needle's ends.
    QCOMPARE(TVrMeter::LabelAngle(0, count), -45.0);
    QCOMPARE(TVrMeter::LabelAngle(count - 1, count), 45.0);
}

// The centre lies along the angle, measured from straight up, at a distance of radius + |w/2 *
// sin| + |h/2 * cos|, so the box touches the circle without overlapping it. At 0 degrees that is
// 50 + 5 = 55 upward, so y = -55; at 90 degrees it is 50 + 10 = 60 to the right.
void TestVrMeter::labelCentre_data()
{
    QTest::addColumn<double>("degrees");
    QTest::addColumn<QSizeF>("box");
    QTest::addColumn<QPointF>("centre");

    // inner radius 50; a box 20 wide and 10 high
    const double diagonal = (50 + 15 * std::sqrt(0.5)) * std::sqrt(0.5);
    QTest::newRow("top: half the height out") << 0.0 << QSizeF(20, 10) << QPointF(0, -55);
    QTest::newRow("right end: half of both") << 45.0 << QSizeF(20, 10) << QPointF(diagonal, -diagonal);
    QTest::newRow("left end mirrors it") << -45.0 << QSizeF(20, 10) << QPointF(-diagonal, -diagonal);
    QTest::newRow("horizontal: half the width out") << 90.0 << QSizeF(20, 10) << QPointF(60, 0);
    // A box with no size adds nothing, so its centre lies on the radius itself.
    QTest::newRow("empty box on the radius") << 45.0 << QSizeF(0, 0) << QPointF(50 * std::sqrt(0.5), -50 * std::sqrt(0.5));
}

void TestVrMeter::labelCentre()
{
    QFETCH(double, degrees);
    QFETCH(QSizeF, box);
    QFETCH(QPointF, centre);

    const QPointF got = TVrMeter::LabelCentre(degrees, box, 50);
    QVERIFY2(qAbs(got.x() - centre.x()) < 1e-9 && qAbs(got.y() - centre.y()) < 1e-9,
             qPrintable(QString("%1, %2").arg(got.x()).arg(got.y())));
}

// StaleChanged is emitted only when the flag actually changes, and carries the new value: setting
// false while live and setting true twice emit nothing extra.
void TestVrMeter::staleIsToldOnce()
{
    QVERIFY(!m_meter->Stale());
    QSignalSpy spy(m_meter.get(), &TVrMeter::StaleChanged);
    m_meter->SetStale(false);
    QCOMPARE(spy.count(), 0);
    m_meter->SetStale(true);
    m_meter->SetStale(true);
    QVERIFY(m_meter->Stale());
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), true);
    m_meter->SetStale(false);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).toBool(), false);
    QCOMPARE(TVrMeter::NeedleColor(false), QColor(Qt::white));
    QCOMPARE(TVrMeter::NeedleColor(true), QColor(0x80, 0x80, 0x80));
}

// Live, the needle and the caption are white; stale, nothing on the face is brighter than the
// grey needle: the zones, figures and caption sink behind the veil. The position stays.
void TestVrMeter::staleDrawsDimmed()
{
    m_meter->SetMaxValue(20);
    m_meter->SetPosition(12);
    m_meter->SetCaption("V");
    // The widget is given its design size so grab() paints the full face at a known size.
    m_meter->resize(TVrMeter::kDesignWidth, TVrMeter::kDesignHeight);
    // The rectangle is shrunk by twice the bevel width on every side, so the brightness scan
    // covers only the face and no pixel of the bevel.
    const QRect face = m_meter->rect().adjusted(2 * TVrMeter::kBevelWidth, 2 * TVrMeter::kBevelWidth,
                                                -2 * TVrMeter::kBevelWidth, -2 * TVrMeter::kBevelWidth);
    // Returns the highest HSL lightness of any pixel inside the face.
    const auto brightest = [&face](const QImage &image) {
        int most = 0;
        for (int y = face.top(); y <= face.bottom(); ++y) {
            for (int x = face.left(); x <= face.right(); ++x)
                most = std::max(most, image.pixelColor(x, y).lightness());
        }
        return most;
    };
    const QImage live = m_meter->grab().toImage();
    m_meter->SetStale(true);
    const QImage stale = m_meter->grab().toImage();

    // Some pixel on the live face reaches full lightness, 255.
    QCOMPARE(brightest(live), 255);
    // When stale, the brightest pixel is exactly as light as the grey needle, so no other element
    // of the face is drawn brighter than it.
    QCOMPARE(brightest(stale), TVrMeter::NeedleColor(true).lightness());
    QCOMPARE(m_meter->Position(), 12);
    m_meter->SetStale(false);
    // Clearing the stale state gives a grab identical pixel for pixel to the live one, so the
    // dimming leaves no trace.
    QCOMPARE(m_meter->grab().toImage(), live);
}

void TestVrMeter::repaintsOnlyOnVisibleChange_data()
{
    QTest::addColumn<MeterAction>("action");
    QTest::addColumn<bool>("repaints");

    // the meter starts at 0 .. 20, position 20, caption "V", 5 labels
    QTest::newRow("same position") << MeterAction([](TVrMeter &m) { m.SetPosition(20); }) << false;
    // 25 is clamped to 20, which is already stored, so nothing visible changes.
    QTest::newRow("position beyond the shown end")
        << MeterAction([](TVrMeter &m) { m.SetPosition(25); }) << false;
    // 20 is not below the maximum of 20 and is refused, so the range stays as it is; the refused
    // maximum 0 below it fails the same way against the minimum 0.
    QTest::newRow("refused minimum") << MeterAction([](TVrMeter &m) { m.SetMinValue(20); }) << false;
    QTest::newRow("refused maximum") << MeterAction([](TVrMeter &m) { m.SetMaxValue(0); }) << false;
    QTest::newRow("same minimum") << MeterAction([](TVrMeter &m) { m.SetMinValue(0); }) << false;
    QTest::newRow("same caption") << MeterAction([](TVrMeter &m) { m.SetCaption("V"); }) << false;
    QTest::newRow("same labels") << MeterAction([](TVrMeter &m) { m.SetLabels(5); }) << false;
    QTest::newRow("still live") << MeterAction([](TVrMeter &m) { m.SetStale(false); }) << false;
    QTest::newRow("new position") << MeterAction([](TVrMeter &m) { m.SetPosition(15); }) << true;
    QTest::newRow("new minimum") << MeterAction([](TVrMeter &m) { m.SetMinValue(-5); }) << true;
    QTest::newRow("new maximum") << MeterAction([](TVrMeter &m) { m.SetMaxValue(30); }) << true;
    QTest::newRow("new caption") << MeterAction([](TVrMeter &m) { m.SetCaption("A"); }) << true;
    QTest::newRow("new labels") << MeterAction([](TVrMeter &m) { m.SetLabels(6); }) << true;
    QTest::newRow("stale") << MeterAction([](TVrMeter &m) { m.SetStale(true); }) << true;
}

void TestVrMeter::repaintsOnlyOnVisibleChange()
{
    QFETCH(MeterAction, action);
    QFETCH(bool, repaints);

    m_meter->SetMaxValue(20);
    m_meter->SetPosition(20);
    m_meter->SetCaption("V");
    m_meter->resize(TVrMeter::kDesignWidth, TVrMeter::kDesignHeight);
    // The counter is installed as an event filter on the meter; the test reads and resets its
    // paints field.
    PaintCounter counter;
    m_meter->installEventFilter(&counter);
    // The meter is shown, the test waits for it to be exposed and for a first paint, and then
    // waits 50 ms more so that any late paints from showing are over before the count is reset.
    m_meter->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_meter.get()));
    QTRY_VERIFY(counter.paints > 0);
    QTest::qWait(50);

    counter.paints = 0;
    action(*m_meter);
    // The test waits up to 300 ms for a paint; a row expecting none passes only if the full 300 ms
    // pass with none.
    QCOMPARE(QTest::qWaitFor([&] { return counter.paints > 0; }, 300), repaints);
}

QTEST_MAIN(TestVrMeter)
#include "tst_vrmeter.moc"
