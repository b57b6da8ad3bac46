// What the strip chart shows over its data: markers at a moment, the notice that the data are
// simulated, and the alarm banner with its Acknowledge button.
#include "platform/PlotAlarmBanner.h"
#include "platform/PlotOverlay.h"
#include "platform/iPlot.h"
#include "ChartFixture.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>
#include <qcustomplot.h>

namespace {

const QColor kMarkerColor(255, 200, 80);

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
    void simulatedNoticeLeavesTheNewestData_data();
    void simulatedNoticeLeavesTheNewestData();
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
