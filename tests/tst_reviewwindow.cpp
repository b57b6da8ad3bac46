// The review window: a run shown whole with its events, statistics that follow the view and a
// span dragged on the time axis, runs compared and aligned, files refused with the reason, a
// load given up; the window's event loop never held while a long file is read; and beside the
// main window, which goes on receiving and recording and to whose port a review sends nothing.
#include "CsvReader.h"
#include "Fixtures.h"
#include "LoopGaps.h"
#include "PtyFixture.h"
#include "RecordingScript.h"
#include "StepsFixture.h"

#include "acquisition/Stats.h"
#include "chart/PlotToolBar.h"
#include "chart/iPlot.h"
#include "recording/RecordingFile.h"
#include "review/RunText.h"
#include "serial/ComPort.h"
#include "windows/CurvesWindow.h"
#include "windows/FormMain.h"
#include "windows/ReviewCommands.h"
#include "windows/ReviewRunView.h"
#include "windows/ReviewSpanPicker.h"
#include "windows/ReviewStatsModel.h"
#include "windows/ReviewWindow.h"

#include <QAction>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QSignalSpy>
#include <QTableView>
#include <QUrl>
#include <QtTest>
#include <qcustomplot.h>

#include <cmath>
#include <memory>

namespace {

constexpr double kSecond = 1.0 / 86400.0;
constexpr int kLoadMs = 60000;

// A program's run: step 1 after waitMs, a configuration applied, the device away 5 s, a spell
// of simulation, a trip.
void writeProgramRun(const QString &path, qint64 startUtcMs, qint64 waitMs, double rpmPerSetPoint)
{
    RecordingScript s(startUtcMs, 3600);
    s.Open(path, BenchConfig());
    for (qint64 t = 0; t < waitMs; t += 500) {
        s.Advance(500);
        s.Line(12.5, 1.2, 300, 21);
    }
    s.Event(TRecordEvent::Step, "program /bench/programs/steps.txt");
    int step = 0;
    for (const int setPoint : {20, 40}) {
        s.Setpoint(setPoint);
        s.Event(TRecordEvent::Step, QStringLiteral("step %1: hold %2 10, set-point %2").arg(++step).arg(setPoint).toStdString());
        for (int i = 0; i < 20; ++i) {
            s.Advance(500);
            s.Line(12.4 - setPoint / 100.0, setPoint / 10.0, rpmPerSetPoint * setPoint + (i % 3), 22 + i * 0.1);
        }
    }
    s.Event(TRecordEvent::Config, "COM1 19200 8N1 multi-field; V x0.1 1 dec");
    s.Event(TRecordEvent::DeviceLost, "COM1: /dev/pts/4 went away");
    s.Advance(5000);
    s.Event(TRecordEvent::DeviceBack, "COM1: /dev/pts/5");
    s.Event(TRecordEvent::SimulationOn);
    for (int i = 0; i < 10; ++i) {
        s.Advance(500);
        s.Line(12, 3, 1500, 60 + i);
    }
    s.Event(TRecordEvent::SimulationOff);
    s.Event(TRecordEvent::Limit, "C 91.7 above max 90");
    s.Setpoint(1);
    s.Close();
}

const qint64 kMorning = QDateTime(QDate(2026, 12, 12), QTime(14, 19, 30, 644), Qt::UTC).toMSecsSinceEpoch();

bool waitLoaded(TReviewWindow &review)
{
    if (!review.Loading())
        return true;
    QSignalSpy done(&review, &TReviewWindow::LoadFinished);
    return done.wait(kLoadMs) || !review.Loading();
}

// Counts a run's readings of a channel whose chart time lies in [from, to].
qint64 pointsBetween(const TReviewWindow &review, int run, int channel, double from, double to)
{
    const TiPlotChannel *c = review.Chart()->GetChannel(review.RunView(run)->ChannelOf(channel));
    qint64 count = 0;
    for (int i = 0; i < c->Count(); ++i) {
        if (!std::isnan(c->Y(i)) && c->X(i) >= from && c->X(i) <= to)
            ++count;
    }
    return count;
}

} // namespace

// A turn of the event loop this long is the window blocked, under any sanitizer or load.
constexpr double kBlockedTurnMs = 250;

class TestReviewWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void showsTheRunWhole();
    void statisticsFollowTheView();
    void spanDraggedOnTheTimeAxis();
    void comparesRunsAlignedByStep1();
    void refusesWithTheReason();
    void savesDataOfTheSpan();
    void cancelKeepsWhatWasRead();
    void eventLoopKeepsTurning();
    void curvesWindowSaves();
    void mainWindowOpensReviews();
    void liveRunGoesOnBeside();

private:
    std::unique_ptr<WorkingFolder> m_folder;
};

void TestReviewWindow::init()
{
    m_folder = std::make_unique<WorkingFolder>();
    QVERIFY(m_folder->isValid());
}

void TestReviewWindow::cleanup()
{
    m_folder.reset();
}

void TestReviewWindow::showsTheRunWhole()
{
    writeProgramRun(QStringLiteral("run.csv"), kMorning, 2000, 30);
    TReviewWindow review;
    review.show();
    QString why;
    QVERIFY2(review.AddRun(QStringLiteral("run.csv"), &why), qPrintable(why));
    QVERIFY(waitLoaded(review));
    QVERIFY(review.windowTitle().contains(QStringLiteral("run.csv")));

    TiPlot *chart = review.Chart();
    QCOMPARE(chart->ChannelCount(), kTraceCount);
    QVERIFY(chart->LanesShown());
    const TReviewRunView *run = review.RunView(0);
    const TRunFacts &facts = run->Run().Facts();
    QCOMPARE(facts.Lines, 54);
    // every reading and one break per channel
    QCOMPARE(chart->GetChannel(run->ChannelOf(chR))->Count(), 55);
    // the whole run in view
    double oldest = 0, newest = 0;
    QVERIFY(chart->TimeRangeOfPoints(&oldest, &newest));
    QVERIFY(chart->XMin() <= oldest && chart->XMin() + chart->XSpan() >= newest);
    QVERIFY(chart->XSpan() < (newest - oldest) * 1.1);
    QVERIFY(!chart->TrackingEnabled());
    QVERIFY(!chart->ToolBar()->Action(PlotToolBar::Tool::Record)->isVisible());

    // steps by their set-points, the trip by its text, the configuration as a note
    QStringList markers;
    for (const PlotMarker &m : chart->Markers())
        markers << QStringLiteral("%1:%2").arg(int(m.kind)).arg(m.label);
    QCOMPARE(markers, (QStringList{QStringLiteral("0:program"), QStringLiteral("0:20"), QStringLiteral("0:40"),
                                   QStringLiteral("2:config"), QStringLiteral("1:C 91.7 above max 90")}));
    const QList<PlotSpan> spans = chart->Spans();
    QCOMPARE(spans.size(), 2);
    QCOMPARE(spans.at(0).label, QStringLiteral("away 5.0 s"));
    QCOMPARE(qRound((spans.at(0).to - spans.at(0).from) / kSecond), 5);
    QCOMPARE(spans.at(1).kind, PlotSpan::Kind::Simulated);
    // the set-point, stepped: 20, 20-40, 40-1, 1 to the end
    const TiPlotChannel *setPoint = chart->GetChannel(run->ChannelOf(kSetpointTrace));
    QCOMPARE(setPoint->Count(), 6);
    QCOMPARE(setPoint->Y(0), 20.0);
    QCOMPARE(setPoint->Y(5), 1.0);

    const QString header = review.HeaderText();
    QVERIFY2(header.startsWith(QStringLiteral("run.csv, start 2026-12-12 15:19:30 +01:00, duration 32.0 s, "
                                              "stopped: stopped by the user")),
             qPrintable(header));
    QVERIFY(header.contains(QStringLiteral("configuration: COM1 19200 8N1 multi-field")));
}

void TestReviewWindow::statisticsFollowTheView()
{
    writeProgramRun(QStringLiteral("run.csv"), kMorning, 2000, 30);
    TReviewWindow review;
    review.show();
    QString why;
    QVERIFY(review.AddRun(QStringLiteral("run.csv"), &why));
    QVERIFY(waitLoaded(review));
    TiPlot *chart = review.Chart();
    const auto shown = [&review] { return review.Statistics()->Rows().value(0).Figures; };
    const auto inView = [&review, chart](int channel) {
        return pointsBetween(review, 0, channel, chart->XMin(), chart->XMin() + chart->XSpan());
    };
    QTRY_COMPARE(shown().Channel[chR].Count, 54);
    QCOMPARE(shown().Channel[chR].Max, 1500.0);   // while simulated
    QCOMPARE(TReviewStatsModel::CellText(review.Statistics()->Rows().first(), 1 + chR * 4 + 3), QStringLiteral("1500.0"));

    // zoomed into the wait before step 1: the figures are those of the view
    const double origin = review.RunView(0)->Offset();
    chart->TimeAxisOf(0)->setRange(origin, origin + 2.2 * kSecond);
    QTRY_COMPARE(shown().Channel[chR].Count, inView(chR));
    QCOMPARE(shown().Channel[chR].Count, 4);
    QCOMPARE(shown().Channel[chR].Max, 300.0);
    // panned into step 2
    const double min = origin + 13.2 * kSecond;
    chart->TimeAxisOf(0)->setRange(min, min + 12 * kSecond);
    QTRY_COMPARE(shown().Channel[chR].Count, inView(chR));
    QCOMPARE(shown().Channel[chR].Count, 18);
    QCOMPARE(shown().Channel[chR].Min, 1200.0);
    QCOMPARE(shown().Channel[chR].Max, 1202.0);
    const TSpanFigures want = review.RunView(0)->Figures(chart->XMin(), chart->XMin() + chart->XSpan());
    QCOMPARE(shown().Channel[chA].Mean(), want.Channel[chA].Mean());
    QCOMPARE(shown().Power.Count, want.Power.Count);
    QCOMPARE(qRound(shown().Seconds), 12);
    // 18 lines of 12 V and 4 A half a second apart: 48 W for 8.5 s, 408 J; 34 A s
    const TReviewStatsModel::Row &row = review.Statistics()->Rows().first();
    QCOMPARE(review.Statistics()->headerData(TReviewStatsModel::kEnergyColumn, Qt::Horizontal).toString(), QStringLiteral("Wh"));
    QCOMPARE(review.Statistics()->headerData(TReviewStatsModel::kChargeColumn, Qt::Horizontal).toString(), QStringLiteral("mAh"));
    QCOMPARE(TReviewStatsModel::CellText(row, TReviewStatsModel::kEnergyColumn), QStringLiteral("0.113"));
    QCOMPARE(TReviewStatsModel::CellText(row, TReviewStatsModel::kChargeColumn), QStringLiteral("9.4"));
}

void TestReviewWindow::spanDraggedOnTheTimeAxis()
{
    writeProgramRun(QStringLiteral("run.csv"), kMorning, 2000, 30);
    TReviewWindow review;
    review.show();
    QVERIFY(QTest::qWaitForWindowExposed(&review));
    QString why;
    QVERIFY(review.AddRun(QStringLiteral("run.csv"), &why));
    QVERIFY(waitLoaded(review));
    QCustomPlot *plot = review.Chart()->Plot();
    plot->replot();
    const TReviewSpanPicker *picker = review.Chart()->findChild<TReviewSpanPicker *>();
    QVERIFY(picker);
    const QCPAxis *axis = picker->TimeAxis();
    const QRect area = axis->axisRect()->rect();
    const int y = area.bottom() + 8;   // among the time labels
    const int from = area.left() + area.width() / 4;
    const int to = area.left() + area.width() / 2;
    QTest::mousePress(plot, Qt::LeftButton, Qt::NoModifier, QPoint(from, y));
    QTest::mouseMove(plot, QPoint((from + to) / 2, y));
    QTest::mouseMove(plot, QPoint(to, y));
    QTest::mouseRelease(plot, Qt::LeftButton, Qt::NoModifier, QPoint(to, y));
    QVERIFY(review.HasSpan());
    double spanFrom = 0, spanTo = 0;
    review.StatisticsSpan(&spanFrom, &spanTo);
    QVERIFY(std::abs(spanFrom - axis->pixelToCoord(from)) < 1e-9);
    QVERIFY(std::abs(spanTo - axis->pixelToCoord(to)) < 1e-9);
    QTRY_COMPARE(review.Statistics()->Rows().value(0).Figures.Channel[chV].Count,
                 pointsBetween(review, 0, chV, spanFrom, spanTo));
    QVERIFY(review.findChild<QLabel *>(QStringLiteral("ReviewSpan"))->text().startsWith(QStringLiteral("Statistics of the span chosen")));
    // zooming leaves the span's figures as they are
    const qint64 count = review.Statistics()->Rows().value(0).Figures.Channel[chV].Count;
    review.Chart()->ZoomAxes(0.5);
    QTest::qWait(20);
    QCOMPARE(review.Statistics()->Rows().value(0).Figures.Channel[chV].Count, count);
    // a click on the axis gives the figures back to the view
    plot->replot();
    const QRect again = picker->TimeAxis()->axisRect()->rect();
    QTest::mouseClick(plot, Qt::LeftButton, Qt::NoModifier, QPoint(again.center().x(), again.bottom() + 8));
    QVERIFY(!review.HasSpan());
}

void TestReviewWindow::comparesRunsAlignedByStep1()
{
    // the second propeller an hour later, with a longer wait before step 1 and 10 % less rpm
    writeProgramRun(QStringLiteral("a.csv"), kMorning, 2000, 30);
    writeProgramRun(QStringLiteral("b.csv"), kMorning + 3600000, 6500, 27);
    TReviewWindow review;
    review.show();
    QString why;
    QVERIFY(review.AddRun(QStringLiteral("a.csv"), &why));
    QVERIFY(review.AddRun(QStringLiteral("b.csv"), &why));
    QVERIFY(waitLoaded(review));
    TiPlot *chart = review.Chart();
    QCOMPARE(chart->ChannelCount(), 2 * kTraceCount);
    QCOMPARE(chart->Plot()->axisRectCount(), kTraceCount);   // V beside V, in five lanes
    QCOMPARE(chart->ValueAxisOf(review.RunView(1)->ChannelOf(chR)), chart->ValueAxisOf(review.RunView(0)->ChannelOf(chR)));
    QCOMPARE(chart->GetChannel(review.RunView(1)->ChannelOf(chR))->TitleText(), QStringLiteral("RPM 2"));
    QVERIFY(chart->GetChannel(review.RunView(1)->ChannelOf(chV))->Color() != chart->GetChannel(0)->Color());
    QTRY_COMPARE(review.Statistics()->Rows().size(), 2);
    QVERIFY(review.Statistics()->Rows().at(1).Run.endsWith(QStringLiteral("b.csv")));
    QVERIFY(review.HeaderText().contains(QStringLiteral("2 b.csv, start 2026-12-12 16:19:30 +01:00")));

    const auto step1 = [&review](int run) { return review.RunView(run)->Offset() + review.RunView(run)->Run().Facts().Step1X; };
    // by start: their first rows meet, step 1 stands 4.5 s apart
    QCOMPARE(qRound((step1(1) - step1(0)) / kSecond * 10), 45);
    review.SetAlignment(TAlignment::Step1);
    QVERIFY(std::abs(step1(1) - step1(0)) / kSecond < 1e-3);
    QCOMPARE(review.findChild<QComboBox *>(QStringLiteral("ReviewAlignment"))->currentIndex(), 1);
    // the step markers of both runs at one time
    QList<double> stepOne;
    for (const PlotMarker &m : chart->Markers()) {
        if (m.label == QStringLiteral("20") || m.label == QStringLiteral("2: 20"))
            stepOne << m.x;
    }
    QCOMPARE(stepOne.size(), 2);
    QVERIFY(std::abs(stepOne.at(0) - stepOne.at(1)) / kSecond < 1e-3);
    // nudged by its box
    QDoubleSpinBox *nudge = review.findChild<QDoubleSpinBox *>(QStringLiteral("ReviewNudge2"));
    QVERIFY(nudge && nudge->isVisibleTo(&review));
    nudge->setValue(2.5);
    QCOMPARE(qRound((step1(1) - step1(0)) / kSecond * 10), 25);
    // in one view of step 1 both runs have their figures
    chart->TimeAxisOf(0)->setRange(step1(0), step1(0) + 5 * kSecond);
    QTRY_VERIFY(review.Statistics()->Rows().at(1).Figures.Channel[chR].Count > 0);
    QVERIFY(review.Statistics()->Rows().at(1).Figures.Channel[chR].Mean()
            < review.Statistics()->Rows().at(0).Figures.Channel[chR].Mean());
}

void TestReviewWindow::refusesWithTheReason()
{
    WriteTestFile(QStringLiteral("notes.csv"), "a,b,c\n1,2,3\n");
    TReviewWindow review;
    QString why;
    QVERIFY(!review.AddRun(QStringLiteral("notes.csv"), &why));
    QVERIFY2(why.startsWith(QStringLiteral("notes.csv: neither a recording nor saved chart data")), qPrintable(why));
    QVERIFY(!review.AddRun(QStringLiteral("missing.csv"), &why));
    QCOMPARE(why, QStringLiteral("missing.csv: No such file or directory"));
    QCOMPARE(review.RunCount(), 0);
    QVERIFY(!review.Loading());
}

// Save data writes the span's points, which open again as saved data with the same figures.
void TestReviewWindow::savesDataOfTheSpan()
{
    writeProgramRun(QStringLiteral("run.csv"), kMorning, 2000, 30);
    TReviewWindow review;
    QString why;
    QVERIFY(review.AddRun(QStringLiteral("run.csv"), &why));
    QVERIFY(waitLoaded(review));
    const double origin = review.RunView(0)->Offset();
    // edges between rows, which come every half second
    review.SetSpan(origin + 3.25 * kSecond, origin + 15.25 * kSecond);
    const TSpanFigures span = review.RunView(0)->Figures(origin + 3.25 * kSecond, origin + 15.25 * kSecond);
    QVERIFY2(review.SaveData(QStringLiteral("span.csv"), &why), qPrintable(why));
    QVERIFY(ReadTestFile(QStringLiteral("span.csv")).startsWith("time,V,A,RPM,C\n2026-12-12T15:19:3"));

    TReviewWindow again;
    QVERIFY2(again.AddRun(QStringLiteral("span.csv"), &why), qPrintable(why));
    QVERIFY(waitLoaded(again));
    const TRunFacts &facts = again.RunView(0)->Run().Facts();
    QCOMPARE(facts.Kind, TReviewKind::SavedData);
    const TSpanFigures whole = again.RunView(0)->Figures(-1e9, 1e9);
    for (int ch = 0; ch < kChannelCount; ++ch) {
        QCOMPARE(whole.Channel[ch].Count, span.Channel[ch].Count);
        QCOMPARE(whole.Channel[ch].Max, span.Channel[ch].Max);
    }
    // it stands at the same time of day
    QCOMPARE(qRound64((again.RunView(0)->Offset() - origin) / kSecond * 1000), qRound64(facts.FirstX / kSecond * 1000) + 3500);
    QVERIFY(review.Chart()->SavePicture(QStringLiteral("chart.png"), &why));
}

void TestReviewWindow::cancelKeepsWhatWasRead()
{
    WriteLongRecording(QStringLiteral("long.csv"), 2000000);
    TReviewWindow review;
    review.show();
    QString why;
    QVERIFY(review.AddRun(QStringLiteral("long.csv"), &why));
    QSignalSpy done(&review, &TReviewWindow::LoadFinished);
    QTRY_VERIFY(review.RunView(0)->Run().Facts().Lines > 0);
    QVERIFY(review.findChild<QWidget *>(QStringLiteral("ReviewProgress"))->isVisibleTo(&review));
    review.CancelLoading();
    QCOMPARE(done.count(), 1);
    QVERIFY(!review.Loading());
    QVERIFY(review.RunView(0)->Run().Facts().Lines < 2000000);
    QVERIFY(review.HeaderText().contains(QStringLiteral("reading given up")));
    QVERIFY(!review.findChild<QWidget *>(QStringLiteral("ReviewProgress"))->isVisibleTo(&review));
}

// A 5 ms timer measures the longest the event loop is away while a long file is read: in this
// thread's own processor time, which is the review's work and nobody else's, at most a few
// milliseconds a turn; on the wall clock, which adds whatever else the machine ran, it is
// reported.
void TestReviewWindow::eventLoopKeepsTurning()
{
    WriteLongRecording(QStringLiteral("long.csv"), 1500000);
    TReviewWindow review;
    review.show();
    QVERIFY(QTest::qWaitForWindowExposed(&review));
    LoopGaps gaps;
    QString why;
    gaps.Start();
    QVERIFY(review.AddRun(QStringLiteral("long.csv"), &why));
    QVERIFY(waitLoaded(review));
    gaps.Stop();
    QCOMPARE(review.RunView(0)->Run().Facts().Lines, 1500000);
    qInfo("longest turn of the event loop while reading: %.1f ms of its own work, %.1f ms on the clock",
          gaps.LongestCpuMs(), gaps.LongestWallMs());
    // a fault, not a figure (bench_open reports it): read in one turn, the file costs seconds
    QVERIFY2(gaps.LongestCpuMs() < kBlockedTurnMs, qPrintable(QString::number(gaps.LongestCpuMs())));
}

void TestReviewWindow::curvesWindowSaves()
{
    const QString a = WriteSteps(QStringLiteral("a.csv"), 30, 5);
    const QString b = WriteSteps(QStringLiteral("b.csv"), 27, 8);
    TCurvesWindow curves;
    QString why;
    QVERIFY(!curves.AddFiles({a, QStringLiteral("missing-steps.csv"), b}, &why));
    QVERIFY2(why.startsWith(QStringLiteral("missing-steps.csv: ")), qPrintable(why));
    QCOMPARE(curves.RunCount(), 2);
    QCOMPARE(curves.Table()->model()->rowCount(), 8);
    QCOMPARE(curves.Plot()->graphCount(), 2);
    QCOMPARE(curves.Plot()->plottableCount(), 4);   // each with its bars
    // the table is read by eye: figures as a person writes them, not as a double stores them (a
    // reading of 239 tenths is 23.900000000000002)
    WriteTestFile(QStringLiteral("c-steps.csv"),
                  "step,command,setpoint,start,duration_s,count,V_mean,V_min,V_max,A_mean,A_min,A_max,RPM_mean,"
                  "RPM_min,RPM_max,C_mean,C_min,C_max,P_mean,rise_s,settling_s,overshoot_pct,ended\n"
                  "1,hold 20 30,20,0,30,1907,12.39507079181982,12.3,12.5,1.3804667016255954,1.3,1.44,"
                  "600.1494493969586,582,614,23.171630833770056,22.3,23.900000000000002,17.110966963817905,,,,done\n");
    TCurvesWindow noisy;
    QVERIFY2(noisy.AddFiles({QStringLiteral("c-steps.csv")}, &why), qPrintable(why));
    noisy.SetAxes(TCurveX::RpmMean, TCurveY::C);
    const QAbstractItemModel *table = noisy.Table()->model();
    const QRegularExpression readable(QStringLiteral("^-?\\d+(\\.\\d{1,3})?$"));
    for (int row = 0; row < table->rowCount(); ++row) {
        for (int column = 2; column < table->columnCount(); ++column) {
            const QString text = table->index(row, column).data().toString();
            QVERIFY2(readable.match(text).hasMatch(), qPrintable(QStringLiteral("%1,%2: %3").arg(row).arg(column).arg(text)));
        }
    }
    QCOMPARE(table->index(0, 2).data().toString(), QStringLiteral("600.149"));
    QCOMPARE(table->index(0, 5).data().toString(), QStringLiteral("23.9"));
    curves.SetAxes(TCurveX::RpmMean, TCurveY::P);
    QCOMPARE(curves.Plot()->xAxis->label(), QStringLiteral("RPM mean"));
    QCOMPARE(curves.Plot()->plottableCount(), 2);   // the power has no bars
    QVERIFY2(curves.Save(QStringLiteral("curves.csv"), &why), qPrintable(why));
    QCOMPARE(ReadTestFile(QStringLiteral("curves.csv")), CurvesCsv(curves.Curves(), TCurveX::RpmMean, TCurveY::P));
    QVERIFY(curves.Save(QStringLiteral("curves.png"), &why));
    QVERIFY(ReadTestFile(QStringLiteral("curves.png")).startsWith("\x89PNG"));
    QVERIFY(curves.Save(QStringLiteral("curves.pdf"), &why));
    QVERIFY(ReadTestFile(QStringLiteral("curves.pdf")).startsWith("%PDF"));
    QVERIFY(!curves.Save(QStringLiteral("curves.txt"), &why));
    QVERIFY(why.contains(QStringLiteral(".png, .pdf or .csv")));
}

// File > Open recording (Ctrl+O) and a drop on the main window open reviews beside it.
void TestReviewWindow::mainWindowOpensReviews()
{
    ResetRecords();
    writeProgramRun(QStringLiteral("run.csv"), kMorning, 2000, 30);
    const QString steps = WriteSteps(QStringLiteral("run.csv"), 30, 5);
    TFormMain form;
    FormMain = &form;
    const QAction *open = form.findChild<QAction *>(QStringLiteral("ActionOpenRecording"));
    QVERIFY(open);
    QCOMPARE(open->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
    QCOMPARE(form.menuBar()->actions().first()->menu()->actions().first(), open);
    QVERIFY(form.acceptDrops());

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QDir::current().absoluteFilePath(QStringLiteral("run.csv"))),
                  QUrl::fromLocalFile(QDir::current().absoluteFilePath(steps))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &drop);
    TReviewWindow *review = form.findChild<TReviewWindow *>();
    QVERIFY(review);
    QVERIFY(review->isVisible());
    QCOMPARE(review->RunCount(), 1);
    TCurvesWindow *curves = form.findChild<TCurvesWindow *>();
    QVERIFY(curves);
    QCOMPARE(curves->RunCount(), 1);
    QVERIFY(waitLoaded(*review));
    review->close();
    QTRY_VERIFY(!form.findChild<TReviewWindow *>());   // closing gives its memory back
    FormMain = nullptr;
}

// A long review opens while the device streams and the main window records: every line is
// recorded, the event loop keeps turning, and nothing is sent to the device.
void TestReviewWindow::liveRunGoesOnBeside()
{
    WriteLongRecording(QStringLiteral("long.csv"), 1000000);
    ResetRecords();
    for (int i = 0; i < TConfigData::kChannelGroups; ++i)
        ConfigData.SetChannel(i, TChannelConfig{0, 100, 1, 1.0});
    Pty device;
    QVERIFY(QFile::link(device.slavePath(), QStringLiteral("COMb")));
    ConfigData.SetPort("b");
    ConfigData.SetLine(0, 0, 1, 0);
    TFormMain form;
    FormMain = &form;
    form.ConfigProgram();
    QVERIFY(form.CP1->Connected());
    form.show();
    QVERIFY(form.StartRecording());
    const QString recording = form.Recording()->Path();

    QElapsedTimer clock;
    clock.start();
    TReviewWindow *review = OpenForReview(&form, {QStringLiteral("long.csv")});
    QVERIFY(review && review->Loading());
    // a window opening holds the loop once, as any window does; the reading must not after that
    QVERIFY(QTest::qWaitForWindowExposed(review));
    qInfo("opened and shown in %lld ms", clock.elapsed());
    clock.start();
    int sent = 0;
    LoopGaps gaps;
    gaps.Start();
    while (review->Loading() && clock.elapsed() < kLoadMs) {
        QVERIFY(device.write(QStringLiteral("V%1A00034R01500C00220\r").arg(sent % 100000, 5, 10, QLatin1Char('0')).toLatin1()));
        ++sent;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    gaps.Stop();
    QVERIFY(!review->Loading());
    QCOMPARE(review->RunView(0)->Run().Facts().Lines, 1000000);
    // whatever the device sent while the review loaded is decoded and recorded
    QTRY_COMPARE(Stats.Count[chV], sent);
    form.StopRecording("stopped by the user");
    QFile file(recording);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<CsvRow> rows = ReadCsv(file.readAll());
    int lines = 0;
    for (const CsvRow &row : rows.mid(1))
        lines += row.value(7).isEmpty() ? 1 : 0;
    QCOMPARE(lines, sent);
    QCOMPARE(device.read(), QByteArray());   // not a byte to the device
    qInfo("%d lines received while the review loaded; longest turn of the event loop %.1f ms of its own work, "
          "%.1f ms on the clock", sent, gaps.LongestCpuMs(), gaps.LongestWallMs());
    // a fault, not a figure (bench_open reports it): read in one turn, the file costs seconds
    QVERIFY2(gaps.LongestCpuMs() < kBlockedTurnMs, qPrintable(QString::number(gaps.LongestCpuMs())));
    FormMain = nullptr;
}

QTEST_MAIN(TestReviewWindow)
#include "tst_reviewwindow.moc"
