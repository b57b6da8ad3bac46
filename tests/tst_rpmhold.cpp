// hold-rpm on an engine of the bench device's kind (first order, 2 s, 30 rpm a set-point, noisy
// readings 20 times a second), closed through the runner on an injected clock: after the
// step's settle time the mean rpm is within 1 % of the target and no reading is more than 3 %
// away, from below and from above, with the default gains; the step's summary says what the
// speed cost and how near it held. The controller alone: anti-windup and bounds.
#include "EngineFixture.h"
#include "programs/ProgramRunner.h"
#include "programs/ProgramSummary.h"
#include "programs/RpmHold.h"

#include <QtTest>

#include <algorithm>

namespace {

constexpr qint64 kStart = 1000;
constexpr qint64 kSimStepMs = 10;
constexpr qint64 kReadingMs = 50;

struct THoldRun
{
    double Mean = 0;       // of the readings after the settle time
    double Farthest = 0;   // the largest distance of one of them from the target
    int Readings = 0;
    int Bytes = 0;
    QVector<TStepResult> Results;
};

// Runs the program on the engine, lines and set-points fed to a summary as the session does.
THoldRun run(const QString &text, int startSetPoint, double target, double settleSeconds, unsigned seed)
{
    const TProgramParse parse = ParseProgram(text, "t");
    THoldRun result;
    if (!parse.Ok)
        return result;
    TSimulatedEngine engine(startSetPoint, seed);
    TProgramRunner runner;
    TProgramSummary summary(parse.Program, startSetPoint);
    double sum = 0;
    const auto apply = [&](const QVector<TRunnerEvent> &events) {
        for (const TRunnerEvent &e : events) {
            if (e.Kind == TRunnerEventKind::StepStart)
                summary.StartStep(e.Step, e.Time);
            if (e.Kind == TRunnerEventKind::SetPoint) {
                engine.SetSetPoint(e.SetPoint);
                summary.SetPoint(e.Time, e.SetPoint);
                ++result.Bytes;
            }
            if (e.Kind == TRunnerEventKind::End || e.Kind == TRunnerEventKind::RpmLost)
                summary.Finish(e.Time, TProgramOutcome::Done);
        }
    };
    apply(runner.Start(parse.Program, kStart, startSetPoint));
    for (qint64 now = kStart + kSimStepMs; runner.IsRunning(); now += kSimStepMs) {
        engine.Advance(kSimStepMs);
        apply(runner.Advance(now));
        if (now % kReadingMs != 0 || !runner.IsRunning())
            continue;
        const TLineReadings line = engine.Reading();
        summary.AddLine(now, line);
        apply(runner.Line(now, line));
        if (now - kStart >= settleSeconds * 1000) {
            sum += line.Value[chR];
            ++result.Readings;
            result.Farthest = std::max(result.Farthest, std::abs(line.Value[chR] - target));
        }
    }
    result.Mean = result.Readings > 0 ? sum / result.Readings : 0;
    result.Results = summary.Results();
    return result;
}

} // namespace

class TestRpmHold : public QObject
{
    Q_OBJECT

private slots:
    void holdsOnTheBenchEngine_data();
    void holdsOnTheBenchEngine();
    void controllerBounds_data();
    void controllerBounds();
};

void TestRpmHold::holdsOnTheBenchEngine_data()
{
    QTest::addColumn<double>("target");
    QTest::addColumn<int>("start");   // the set-point in force before the step
    QTest::addColumn<double>("settle");
    QTest::addColumn<unsigned>("seed");
    // between two set-points (40.5 steps): it has to dither
    QTest::newRow("1215 rpm from 20") << 1215.0 << 20 << 5.0 << 1u;
    QTest::newRow("1215 rpm from 60, above") << 1215.0 << 60 << 5.0 << 2u;
    QTest::newRow("1500 rpm from 1") << 1500.0 << 1 << 5.0 << 3u;
    QTest::newRow("2000 rpm from 99") << 2000.0 << 99 << 5.0 << 4u;
    QTest::newRow("2710 rpm from 50") << 2710.0 << 50 << 5.0 << 5u;
    QTest::newRow("900 rpm from 99: the longest fall") << 900.0 << 99 << 5.0 << 6u;
    QTest::newRow("1000 rpm, another noise") << 1000.0 << 30 << 5.0 << 7u;
}

void TestRpmHold::holdsOnTheBenchEngine()
{
    QFETCH(double, target);
    QFETCH(int, start);
    QFETCH(double, settle);
    QFETCH(unsigned, seed);
    const QString text = QStringLiteral("settle %1\nhold-rpm %2 60").arg(settle).arg(target);
    const THoldRun r = run(text, start, target, settle, seed);
    QVERIFY(r.Readings > 1000);
    QVERIFY2(std::abs(r.Mean - target) <= 0.01 * target, qPrintable(QString("mean %1").arg(r.Mean)));
    QVERIFY2(r.Farthest <= 0.03 * target, qPrintable(QString("a reading %1 rpm away").arg(r.Farthest)));

    QCOMPARE(r.Results.size(), 1);
    const TStepResult &step = r.Results[0];
    // the throttle a speed costs on this engine: target / 30, a mix of its neighbours
    QVERIFY(step.SetPointMean && std::abs(*step.SetPointMean - target / 30) < 0.5);
    QVERIFY(step.SetPointSpread && *step.SetPointSpread > 0 && *step.SetPointSpread < 1.5);
    QVERIFY(step.RpmErrorMean && std::abs(*step.RpmErrorMean) <= 0.01 * target);
    QVERIFY(step.RpmErrorP99 && *step.RpmErrorP99 <= r.Farthest && *step.RpmErrorP99 > 0);
}

void TestRpmHold::controllerBounds_data()
{
    QTest::addColumn<double>("rpm");       // read at every update
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("updates");
    QTest::addColumn<int>("expected");     // the set-point after them
    QTest::addColumn<double>("integral");
    // kp 0.1, ki 0.1, from 50, 0.1 s apart, target 1500
    QTest::newRow("far below: held at 99, the integral frozen") << 0.0 << 99 << 100 << 99 << 50.0;
    QTest::newRow("far below: held at max-setpoint") << 0.0 << 70 << 100 << 70 << 50.0;
    QTest::newRow("far above: held at 1") << 3000.0 << 99 << 100 << 1 << 50.0;
    QTest::newRow("on target: nothing moves") << 1500.0 << 99 << 100 << 50 << 50.0;
    QTest::newRow("10 rpm short: kp and ki") << 1490.0 << 99 << 10 << 52 << 51.0;
}

void TestRpmHold::controllerBounds()
{
    QFETCH(double, rpm);
    QFETCH(int, max);
    QFETCH(int, updates);
    QFETCH(int, expected);
    QFETCH(double, integral);
    TRpmHold hold(1500, 0.1, 0.1, max, 50);
    int setPoint = 0;
    for (int i = 0; i < updates; ++i)
        setPoint = hold.Update(rpm, 0.1);
    QCOMPARE(setPoint, expected);
    QCOMPARE(hold.Integral(), integral);
}

QTEST_APPLESS_MAIN(TestRpmHold)
#include "tst_rpmhold.moc"
