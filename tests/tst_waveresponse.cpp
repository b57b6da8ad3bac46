// How the rpm followed a sine or chirp, from the step summary of a run on an engine of the bench
// device's kind (a first-order lag of 2 s, 30 rpm a set-point): the amplitude ratio and phase lag
// it gives are the lag's own, 30 / sqrt(1 + (w tau)^2) and atan(w tau), at the sine's frequency
// and in each band of a chirp.
#include "EngineFixture.h"
#include "programs/ProgramRunner.h"
#include "programs/ProgramSummary.h"
#include "programs/Waveform.h"

#include <QtTest>

#include <cmath>

namespace {

constexpr qint64 kStart = 1000;
constexpr double kPi = 3.141592653589793;
constexpr qint64 kReadingMs = 37;

TStepResult runWave(const QString &text)
{
    const TProgramParse parse = ParseProgram(text, "t");
    if (!parse.Ok)
        qFatal("%s", qPrintable(parse.Error));
    TSimulatedEngine engine(50);
    TProgramRunner runner;
    TProgramSummary summary(parse.Program, 50);
    const auto apply = [&](const QVector<TRunnerEvent> &events) {
        for (const TRunnerEvent &e : events) {
            if (e.Kind == TRunnerEventKind::StepStart)
                summary.StartStep(e.Step, e.Time);
            if (e.Kind == TRunnerEventKind::SetPoint) {
                engine.SetSetPoint(e.SetPoint);
                summary.SetPoint(e.Time, e.SetPoint);
            }
            if (e.Kind == TRunnerEventKind::End)
                summary.Finish(e.Time, TProgramOutcome::Done);
        }
    };
    apply(runner.Start(parse.Program, kStart, 50));
    for (qint64 now = kStart + 1; runner.IsRunning(); ++now) {
        engine.Advance(1);
        apply(runner.Advance(now));
        // readings that keep no step with the program's ticks, as a device's lines come
        if (now % kReadingMs == 0 && runner.IsRunning()) {
            const TLineReadings line = engine.Reading();
            summary.AddLine(now, line);
            apply(runner.Line(now, line));
        }
    }
    return summary.Results().constFirst();
}

double lagRatio(double hz)
{
    const double wt = 2 * kPi * hz * TSimulatedEngine::kLagSeconds;
    return TSimulatedEngine::kRpmPerSetPoint / std::sqrt(1 + wt * wt);
}

double lagDegrees(double hz)
{
    return std::atan(2 * kPi * hz * TSimulatedEngine::kLagSeconds) * 180 / kPi;
}

} // namespace

class TestWaveResponse : public QObject
{
    Q_OBJECT

private slots:
    void sine_data();
    void sine();
    void chirpBands();
    void tooShortForAPeriod();
    void lastBandOfAStepEndedAHairEarly();
};

void TestWaveResponse::sine_data()
{
    QTest::addColumn<double>("period");
    QTest::newRow("slow, 20 s") << 20.0;
    QTest::newRow("4 s") << 4.0;
    QTest::newRow("fast, 1 s") << 1.0;
}

void TestWaveResponse::sine()
{
    QFETCH(double, period);
    const TStepResult step = runWave(QStringLiteral("settle 10\nsine 50 20 %1 70").arg(period));
    QCOMPARE(step.Frequency.size(), 1);
    const TFrequencyPoint &p = step.Frequency[0];
    QCOMPARE(p.Hz, 1 / period);
    QVERIFY2(std::abs(p.Ratio - lagRatio(p.Hz)) < 0.03 * lagRatio(p.Hz), qPrintable(QString::number(p.Ratio)));
    QVERIFY2(std::abs(p.LagDegrees - lagDegrees(p.Hz)) < 2, qPrintable(QString::number(p.LagDegrees)));
}

void TestWaveResponse::chirpBands()
{
    const TStepResult step = runWave(QStringLiteral("settle 10\nchirp 50 20 0.05 0.5 210"));
    QCOMPARE(step.Frequency.size(), kChirpBands);
    double lastHz = 0;
    for (const TFrequencyPoint &p : step.Frequency) {
        QVERIFY(p.Hz > lastHz);
        lastHz = p.Hz;
        QVERIFY2(std::abs(p.Ratio - lagRatio(p.Hz)) < 0.1 * lagRatio(p.Hz),
                 qPrintable(QString("%1 Hz: ratio %2, the lag's %3").arg(p.Hz).arg(p.Ratio).arg(lagRatio(p.Hz))));
        QVERIFY2(std::abs(p.LagDegrees - lagDegrees(p.Hz)) < 6,
                 qPrintable(QString("%1 Hz: lag %2, the lag's %3").arg(p.Hz).arg(p.LagDegrees).arg(lagDegrees(p.Hz))));
    }
    QCOMPARE(step.Frequency.first().From, 10.0);
    QCOMPARE(step.Frequency.last().To, 210.0);   // as planned, not a hair beyond
}

// Less than one period after the settle time gives no figure rather than a wrong one.
void TestWaveResponse::tooShortForAPeriod()
{
    const TStepResult step = runWave(QStringLiteral("settle 5\nsine 50 20 10 12"));
    QVERIFY(step.Frequency.isEmpty());
}

// The end of a run comes on its clock's millisecond, a little before the chirp's seconds at
// times: its last band is still given, at the frequency of the band's middle.
void TestWaveResponse::lastBandOfAStepEndedAHairEarly()
{
    TBenchStep chirp(TStepKind::Chirp, 50, 25, 5);
    chirp.Center = 50;
    chirp.Amplitude = 20;
    chirp.F0 = 0.1;
    chirp.F1 = 0.6;
    QVector<TWaveSample> samples;
    for (int ms = 0; ms <= 25000; ms += 20) {
        const double t = ms / 1000.0;
        samples.append({t, 30 * WaveValue(chirp, t), WaveValue(chirp, t)});
    }
    const QVector<TFrequencyPoint> bands = WaveResponse(chirp, samples, 24.996);
    // the first band (5 s to 9 s at 0.14 Hz) turns less than once and gives no figure
    QCOMPARE(bands.size(), kChirpBands - 1);
    QCOMPARE(bands.last().From, 21.0);
    QCOMPARE(bands.last().Hz, 0.56);
    QCOMPARE(bands.last().Ratio, 30.0);
    QVERIFY(std::abs(bands.last().LagDegrees) < 1e-6);
}

QTEST_APPLESS_MAIN(TestWaveResponse)
#include "tst_waveresponse.moc"
