// What the strip chart shows over its data: markers at a moment, the notice that the data are
// simulated, and the alarm banner with its Acknowledge button.
#include "chart/PlotAlarmBanner.h"
#include "chart/PlotOverlay.h"
#include "chart/iPlot.h"
#include "ChartFixture.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <qcustomplot.h>

namespace {

const QColor kMarkerColor(255, 200, 80);
const QColor kTripColor(255, 40, 40);

bool Near(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green())
               + std::abs(a.blue() - b.blue())
           < 60;
}

// Whether a pixel of the colour lies on the column at x, or one next to it, from top to bottom.
bool ColumnHas(const QImage &image, double x, int top, int bottom, const QColor &color)
{
    const int column = int(x);
    for (int dx = -1; dx <= 1; ++dx) {
        for (int y = top; y <= bottom; ++y) {
            if (Near(image.pixelColor(column + dx, y), color))
                return true;
        }
    }
    return false;
}

// Pixels that differ between two pictures of the same size inside rect.
int Differences(const QImage &a, const QImage &b, const QRect &rect)
{
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    }
    return count;
}

} // namespace

class TestPlotOverlay : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void markersStandAtTheirMoment_data();
    void markersStandAtTheirMoment();
    void tripMarkerStaysRedAtItsMoment_data();
    void tripMarkerStaysRedAtItsMoment();
    void markerLabelStaysInside_data();
    void markerLabelStaysInside();
    void tripAtTheNewestMomentIsReadInFull();
    void simulatedNoticeLeavesTheNewestData_data();
    void simulatedNoticeLeavesTheNewestData();
    void deviceLostNoticeLeavesTheNewestData_data();
    void deviceLostNoticeLeavesTheNewestData();
    void alarmBanner_data();
    void alarmBanner();

private:
    QImage Picture();

    TiPlot *m_plot = nullptr;
    ManualClock m_clock;
};

void TestPlotOverlay::init()
{
    m_clock = ManualClock();
    m_plot = NewWindowChart();
    m_plot->SetClock(m_clock.Clock());
    m_plot->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_plot));
}

void TestPlotOverlay::cleanup()
{
    delete m_plot;
    m_plot = nullptr;
}

QImage TestPlotOverlay::Picture()
{
    m_plot->Plot()->replot();
    return m_plot->Plot()->toPixmap().toImage();
}

void TestPlotOverlay::markersStandAtTheirMoment_data()
{
    QTest::addColumn<bool>("lanes");
    QTest::newRow("shared axis") << false;
    QTest::newRow("lanes") << true;
}

// A marker stands at the chart time it was added, in every rect, and moves with the data as
// the window scrolls on.
void TestPlotOverlay::markersStandAtTheirMoment()
{
    QFETCH(bool, lanes);
    m_plot->SetLanesShown(lanes);
    TiPlotChannel *r = m_plot->GetChannel(2);
    r->AddYNow(1800);
    m_clock.Advance(60000);
    r->AddYNow(1850);
    m_plot->AddMarker("40");
    const double markedAt = r->X(1);   // the same clock reading as the last point
    m_clock.Advance(60000);
    r->AddYNow(1900);

    QCOMPARE(m_plot->Markers().size(), 1);
    QCOMPARE(m_plot->Markers().first().label, QString("40"));
    QCOMPARE(m_plot->Markers().first().x, markedAt);

    QImage image = Picture();
    for (QCPAxisRect *rect : m_plot->Plot()->axisRects()) {
        const double x = rect->axis(QCPAxis::atBottom)->coordToPixel(markedAt);
        QVERIFY2(ColumnHas(image, x, rect->rect().top(), rect->rect().bottom(), kMarkerColor),
                 qPrintable(QString::number(x)));
    }

    // twelve minutes on, the window has scrolled and the marker with it
    const QCPAxisRect *first = m_plot->Plot()->axisRect();
    const QCPAxis *time = first->axis(QCPAxis::atBottom);
    const double before = time->coordToPixel(markedAt);
    m_clock.Advance(12 * 60000);
    r->AddYNow(1700);
    image = Picture();
    const double after = time->coordToPixel(markedAt);
    QVERIFY(after < before - 100);
    if (after > first->rect().left() + 1)
        QVERIFY(ColumnHas(image, after, first->rect().top(), first->rect().bottom(),
                          kMarkerColor));

    m_plot->ClearMarkers();
    QVERIFY(m_plot->Markers().isEmpty());
    image = Picture();
    QVERIFY(!ColumnHas(image, after, first->rect().top(), first->rect().bottom(),
                       kMarkerColor));
}

void TestPlotOverlay::tripMarkerStaysRedAtItsMoment_data()
{
    QTest::addColumn<bool>("lanes");
    QTest::addColumn<QString>("label");   // given to AddMarker
    QTest::addColumn<QString>("shown");
    QTest::newRow("shared axis, no label") << false << "" << "LIMIT";
    QTest::newRow("lanes, the trip's text") << true << "C above 90" << "C above 90";
}

// A trip marker is a red line at its moment in every rect, its label on red at the top, beside
// the steps' amber ones; acknowledging the alarm leaves it, it scrolls with the data, and a
// saved picture has it.
void TestPlotOverlay::tripMarkerStaysRedAtItsMoment()
{
    QFETCH(bool, lanes);
    QFETCH(QString, label);
    QFETCH(QString, shown);
    m_plot->SetLanesShown(lanes);
    TiPlotChannel *v = m_plot->GetChannel(0);   // yellow, apart from the markers' colours
    v->AddYNow(5);
    m_clock.Advance(60000);
    m_plot->AddMarker("40");
    const double stepAt = m_plot->NowChartTime();
    m_clock.Advance(60000);
    v->AddYNow(6);
    m_plot->ShowAlarm("SAFETY LIMIT: " + shown);
    m_plot->AddMarker(label, PlotMarker::Kind::Trip);
    const double tripAt = m_plot->NowChartTime();
    m_clock.Advance(60000);
    v->AddYNow(7);

    const QList<PlotMarker> markers = m_plot->Markers();
    QCOMPARE(markers.size(), 2);
    QCOMPARE(markers[0].kind, PlotMarker::Kind::Step);
    QCOMPARE(markers[1].kind, PlotMarker::Kind::Trip);
    QCOMPARE(markers[1].label, shown);
    QCOMPARE(markers[1].x, tripAt);

    QTest::mouseClick(m_plot->AlarmBanner()->AcknowledgeButton(), Qt::LeftButton);
    QVERIFY(!m_plot->AlarmShown());
    const QImage image = Picture();
    const QList<QCPAxisRect *> rects = m_plot->Plot()->axisRects();
    QCOMPARE(rects.size(), lanes ? 4 : 1);
    for (const QCPAxisRect *rect : rects) {
        const QCPAxis *time = rect->axis(QCPAxis::atBottom);
        const int top = rect->rect().top() + rect->rect().height() / 3;   // below the labels
        const int bottom = rect->rect().bottom();
        QVERIFY(ColumnHas(image, time->coordToPixel(tripAt), top, bottom, kTripColor));
        QVERIFY(!ColumnHas(image, time->coordToPixel(tripAt), top, bottom, kMarkerColor));
        QVERIFY(ColumnHas(image, time->coordToPixel(stepAt), top, bottom, kMarkerColor));
        QVERIFY(!ColumnHas(image, time->coordToPixel(stepAt), top, bottom, kTripColor));
    }
    // the label on red right of the line, at the top of the first rect
    const QCPAxisRect *first = rects.first();
    const double x = first->axis(QCPAxis::atBottom)->coordToPixel(tripAt);
    const QFontMetrics metrics(m_plot->Plot()->font());
    int red = 0;
    for (int dx = 4; dx < 4 + metrics.horizontalAdvance(shown); ++dx)
        red += Near(image.pixelColor(int(x) + dx, first->rect().top() + 4), kTripColor) ? 1 : 0;
    QVERIFY2(red > metrics.horizontalAdvance(shown) / 2, qPrintable(QString::number(red)));

    // a picture saved to a file has it, at its scale
    QTemporaryDir dir;
    QString error;
    QVERIFY2(m_plot->SavePicture(dir.filePath("chart.png"), &error), qPrintable(error));
    const QImage saved(dir.filePath("chart.png"));
    const double scale = TiPlot::kPictureScale;
    const QRect area = first->rect();
    QVERIFY(ColumnHas(saved, scale * x, int(scale * (area.top() + area.height() / 3)),
                      int(scale * area.bottom()), kTripColor));

    // twelve minutes on it has scrolled with the data
    m_clock.Advance(12 * 60000);
    v->AddYNow(5);
    const QImage later = Picture();
    const double after = first->axis(QCPAxis::atBottom)->coordToPixel(tripAt);
    QVERIFY(after < x - 100);
    if (after > area.left() + 2)
        QVERIFY(ColumnHas(later, after, area.top() + area.height() / 3, area.bottom(), kTripColor));

    m_plot->ClearMarkers();
    QVERIFY(m_plot->Markers().isEmpty());
    QVERIFY(!ColumnHas(Picture(), after, area.top(), area.bottom(), kTripColor));
}

void TestPlotOverlay::markerLabelStaysInside_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("left");
    // the area spans pixels 100..499
    QTest::newRow("room on the right") << 200.0 << 50.0 << 203.0;
    QTest::newRow("just fits on the right") << 447.0 << 50.0 << 450.0;
    QTest::newRow("a pixel short: left of the line") << 448.0 << 50.0 << 395.0;
    QTest::newRow("at the right edge") << 499.0 << 120.0 << 376.0;
    QTest::newRow("wider than the room on both sides") << 150.0 << 390.0 << 100.0;
}

void TestPlotOverlay::markerLabelStaysInside()
{
    QFETCH(double, x);
    QFETCH(double, width);
    QFETCH(double, left);
    QCOMPARE(MarkerLabelLeft(x, width, QRect(100, 10, 400, 200)), left);
}

// While following, the newest moment is at the right edge: a trip there is where the user looks,
// and its label must be read whole, not cut by the edge.
void TestPlotOverlay::tripAtTheNewestMomentIsReadInFull()
{
    TiPlotChannel *v = m_plot->GetChannel(0);
    for (int i = 0; i < 80; ++i) {   // longer than the time window: it follows
        v->AddYNow(5 + i % 3);
        m_clock.Advance(10000);
    }
    v->AddYNow(6);
    const QString label = QStringLiteral("C 90.6 above max 90");
    m_plot->AddMarker(label, PlotMarker::Kind::Trip);
    const double tripAt = m_plot->NowChartTime();
    const QImage image = Picture();
    const QCPAxisRect *first = m_plot->Plot()->axisRects().first();
    const double x = first->axis(QCPAxis::atBottom)->coordToPixel(tripAt);
    QVERIFY(x > first->rect().right() - 40);   // the newest moment is near the edge
    const int advance = QFontMetrics(m_plot->Plot()->font()).horizontalAdvance(label);
    int red = 0;
    for (int px = first->rect().left(); px <= first->rect().right(); ++px)
        red += Near(image.pixelColor(px, first->rect().top() + 4), kTripColor) ? 1 : 0;
    QVERIFY2(red > advance * 3 / 4, qPrintable(QStringLiteral("%1 of %2").arg(red).arg(advance)));
}

void TestPlotOverlay::simulatedNoticeLeavesTheNewestData_data()
{
    QTest::addColumn<bool>("lanes");
    QTest::newRow("shared axis") << false;
    QTest::newRow("lanes") << true;
}

// The notice is drawn on the plotting area, in its left half; the right quarter, where the
// newest points come in, is drawn as without it.
void TestPlotOverlay::simulatedNoticeLeavesTheNewestData()
{
    QFETCH(bool, lanes);
    m_plot->SetLanesShown(lanes);
    for (int k = 0; k < 600; ++k) {
        m_plot->GetChannel(k % 4)->AddYNow(5 + (k % 7));
        m_clock.Advance(1000);
    }
    const QImage plain = Picture();
    QVERIFY(!m_plot->Simulated());
    m_plot->SetSimulated(true);
    QVERIFY(m_plot->Simulated());
    const QImage simulated = Picture();

    QRect area;
    for (const QCPAxisRect *rect : m_plot->Plot()->axisRects())
        area |= rect->rect();
    const QRect leftHalf(area.left(), area.top(), area.width() / 2, area.height());
    const QRect rightQuarter(area.left() + area.width() * 3 / 4, area.top(), area.width() / 4,
                             area.height());
    QVERIFY(Differences(plain, simulated, leftHalf) > 200);
    QCOMPARE(Differences(plain, simulated, rightQuarter), 0);
    QVERIFY(QRectF(area).contains(
        m_plot->Plot()->findChild<PlotOverlay *>()->SimulatedRect()));

    m_plot->SetSimulated(false);
    QCOMPARE(Differences(plain, Picture(), area), 0);
}

void TestPlotOverlay::deviceLostNoticeLeavesTheNewestData_data()
{
    QTest::addColumn<bool>("lanes");
    QTest::addColumn<bool>("simulated");
    QTest::newRow("shared axis") << false << false;
    QTest::newRow("lanes") << true << false;
    QTest::newRow("shared axis, simulated too") << false << true;
}

// While the device is away the chart says since when, in a box at the bottom left of the
// plotting area: the right quarter, where the newest points come in, is drawn as without it, and
// so is the top, where the alarm banner and the markers' labels go. Saved pictures show it; an
// empty text takes it away.
void TestPlotOverlay::deviceLostNoticeLeavesTheNewestData()
{
    QFETCH(bool, lanes);
    QFETCH(bool, simulated);
    m_plot->SetLanesShown(lanes);
    m_plot->SetSimulated(simulated);
    for (int k = 0; k < 600; ++k) {
        m_plot->GetChannel(k % 4)->AddYNow(5 + (k % 7));
        m_clock.Advance(1000);
    }
    QTemporaryDir dir;
    QString error;
    const QImage plain = Picture();
    QVERIFY(m_plot->SavePicture(dir.filePath("plain.png"), &error));
    QVERIFY(m_plot->DeviceLostText().isEmpty());
    const PlotOverlay *overlay = m_plot->Plot()->findChild<PlotOverlay *>();
    QVERIFY(overlay->DeviceLostRect().isEmpty());

    const QString text = QStringLiteral("Device lost at 14:02:11");
    m_plot->SetDeviceLostText(text);
    QCOMPARE(m_plot->DeviceLostText(), text);
    const QImage lost = Picture();
    QVERIFY(m_plot->SavePicture(dir.filePath("lost.png"), &error));

    QRect area;
    for (const QCPAxisRect *rect : m_plot->Plot()->axisRects())
        area |= rect->rect();
    const QRectF box = overlay->DeviceLostRect();
    const QRect leftHalf(area.left(), area.top(), area.width() / 2, area.height());
    const QRect rightQuarter(area.left() + area.width() * 3 / 4, area.top(), area.width() / 4,
                             area.height());
    const QRect topThird(area.left(), area.top(), area.width(), area.height() / 3);
    QVERIFY2(QRectF(leftHalf).contains(box), qPrintable(QString("%1 %2").arg(box.left()).arg(box.width())));
    QVERIFY(box.bottom() > area.bottom() - 20);
    // readable: the whole text, in letters of the chart's size or near it
    QVERIFY(box.width() > QFontMetrics(m_plot->Plot()->font()).horizontalAdvance(text) * 0.8);
    QVERIFY(Differences(plain, lost, box.toAlignedRect()) > 200);
    QCOMPARE(Differences(plain, lost, rightQuarter), 0);
    QCOMPARE(Differences(plain, lost, topThird), 0);

    const QImage plainSaved(dir.filePath("plain.png"));
    const QImage lostSaved(dir.filePath("lost.png"));
    const QTransform scale = QTransform::fromScale(TiPlot::kPictureScale, TiPlot::kPictureScale);
    QVERIFY(Differences(plainSaved, lostSaved, scale.mapRect(box).toAlignedRect()) > 800);
    QCOMPARE(Differences(plainSaved, lostSaved, scale.mapRect(rightQuarter)), 0);

    // the same text again changes nothing; an empty one takes the box away
    m_plot->SetDeviceLostText(text);
    QCOMPARE(Differences(lost, Picture(), area), 0);
    m_plot->SetDeviceLostText(QString());
    QVERIFY(m_plot->DeviceLostText().isEmpty());
    QVERIFY(overlay->DeviceLostRect().isEmpty());
    QCOMPARE(Differences(plain, Picture(), area), 0);
}

void TestPlotOverlay::alarmBanner_data()
{
    QTest::addColumn<bool>("lanes");
    QTest::newRow("shared axis") << false;
    QTest::newRow("lanes") << true;
}

void TestPlotOverlay::alarmBanner()
{
    QFETCH(bool, lanes);
    m_plot->SetLanesShown(lanes);
    m_plot->Plot()->replot();
    PlotAlarmBanner *banner = m_plot->AlarmBanner();
    QSignalSpy acknowledged(m_plot, &TiPlot::AlarmAcknowledged);
    QVERIFY(!m_plot->AlarmShown());
    QVERIFY(!banner->isVisible());

    m_plot->ShowAlarm("Temperature above 120");
    m_plot->ShowAlarm("Temperature above 130");   // the newer text
    QVERIFY(m_plot->AlarmShown());
    QVERIFY(banner->isVisible());
    QCOMPARE(m_plot->AlarmText(), QString("Temperature above 130"));
    QCOMPARE(banner->findChild<QLabel *>("AlarmText")->text(), m_plot->AlarmText());
    // across the top of the plotting area
    const QRect top = m_plot->Plot()->axisRects().first()->rect();
    QCOMPARE(banner->geometry().top(), top.top());
    QCOMPARE(banner->geometry().left(), top.left());
    QCOMPARE(banner->geometry().width(), top.width());
    QVERIFY(banner->geometry().height() < top.height());
    QCOMPARE(banner->palette().color(QPalette::Window).red(), 200);

    QTest::mouseClick(banner->AcknowledgeButton(), Qt::LeftButton);
    QVERIFY(!m_plot->AlarmShown());
    QVERIFY(!banner->isVisible());
    QCOMPARE(acknowledged.count(), 1);

    // hidden by the program: no acknowledgement
    m_plot->ShowAlarm("Current above 40");
    m_plot->HideAlarm();
    QVERIFY(!m_plot->AlarmShown());
    QCOMPARE(acknowledged.count(), 1);
}

QTEST_MAIN(TestPlotOverlay)
#include "tst_plotoverlay.moc"
