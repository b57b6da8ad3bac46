// Step summaries fed decoded lines as the window feeds them: the figures of a hold over its
// settle window (means, minimum, maximum, power), the rpm response to first- and second-order
// answers with known figures, and how a run's steps follow each other.
#include "programs/ProgramSummary.h"

#include "acquisition/Channel.h"
#include "base/DecimalText.h"
#include "acquisition/Decoder.h"

#include <QtTest>

#include <cmath>
#include <functional>
#include <limits>

namespace {

constexpr qint64 kSampleMs = 10;   // the synthetic rpm streams: one reading every 10 ms

// "1500 V=12 A=2": a line at 1500 ms carrying V and A; values may be "nan" or "inf".
void feed(TProgramSummary &summary, const QString &text)
{
    const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
    TLineReadings line;
    for (int i = 1; i < words.size(); ++i) {
        const QString name = words[i].section(u'=', 0, 0);
        const QString value = words[i].section(u'=', 1);
        for (int ch = 0; ch < kChannelCount; ++ch) {
            if (name == QLatin1String(Channels[ch].Name)) {
                line.Present[ch] = true;
                line.Value[ch] = value == "nan"   ? std::numeric_limits<double>::quiet_NaN()
                                 : value == "inf" ? std::numeric_limits<double>::infinity()
                                                  : value.toDouble();
            }
        }
    }
    summary.AddLine(words[0].toLongLong(), line);
}

QString figure(const std::optional<double> &v)
{
    return v ? ShortestText(*v) : QStringLiteral("-");
}

// "n 2 | V 2x 11 10 12 | A 0x - - - | ... | P 28": count, then per channel count, mean, min,
// max, then mean power.
QString figuresText(const TStepResult &r)
{
    QStringList parts = {QStringLiteral("n %1").arg(r.Count)};
    for (int ch = 0; ch < kChannelCount; ++ch) {
        parts << QStringLiteral("%1 %2x %3 %4 %5")
                     .arg(QLatin1String(Channels[ch].Name))
                     .arg(r.Counts[ch])
                     .arg(figure(r.Mean[ch]), figure(r.Min[ch]), figure(r.Max[ch]));
    }
    parts << QStringLiteral("P ") + figure(r.PowerMean);
    return parts.join(QStringLiteral(" | "));
}

QString responseText(const TRpmResponse &r)
{
    return QStringLiteral("rise %1 settling %2 overshoot %3")
        .arg(figure(r.RiseSeconds), figure(r.SettlingSeconds), figure(r.OvershootPercent));
}

TBenchProgram parsed(const QString &text)
{
    const TProgramParse parse = ParseProgram(text, "t");
    return parse.Program;
}

} // namespace

class TestStepSummary : public QObject
{
    Q_OBJECT

private slots:
    void holdFigures_data();
    void holdFigures();
    void knownResponses_data();
    void knownResponses();
    void stepsOfARun();
    void startsOutOfOrderIgnored();
    void lineValuesOfDecodedLine();
    void responseOnlyForAChange_data();
    void responseOnlyForAChange();
    void howEachStepEnded();
    void energyPerStep_data();
    void energyPerStep();
};

// The rpm response is for a hold that changed the set-point: a hold at the one in force, or a
// first step after no byte at all (the engine may run there already), has none.
void TestStepSummary::responseOnlyForAChange_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<int>("startSetPoint");
    QTest::addColumn<bool>("response");   // of the last step
    QTest::newRow("first step, nothing sent before") << "hold 20 10" << 0 << false;
    QTest::newRow("first step at the set-point in force") << "hold 20 10" << 20 << false;
    QTest::newRow("first step from another set-point") << "hold 20 10" << 30 << true;
    QTest::newRow("a hold after a ramp to its set-point") << "ramp 40 1\nhold 40 10" << 20 << false;
    QTest::newRow("a hold repeating the one before") << "hold 30 1\nhold 30 10" << 20 << false;
    QTest::newRow("a second hold after nothing sent") << "hold 30 1\nhold 40 10" << 0 << true;
}

void TestStepSummary::responseOnlyForAChange()
{
    QFETCH(QString, program);
    QFETCH(int, startSetPoint);
    QFETCH(bool, response);
    const TBenchProgram p = parsed(QStringLiteral("settle 0\n") + program);
    TProgramSummary summary(p, startSetPoint);
    feed(summary, "-50 RPM=600");
    qint64 t = 0;
    for (int step = 1; step <= p.Steps.size(); ++step) {
        summary.StartStep(step, t);
        // noise about 600 rpm, wider than the settling band
        for (int i = 0; i < 10; ++i, t += 100)
            feed(summary, QStringLiteral("%1 RPM=%2").arg(t).arg(i % 2 ? 570 : 630));
    }
    summary.Finish(t, TProgramOutcome::Done);
    const TStepResult last = summary.Results().constLast();
    QCOMPARE(bool(last.Response.SettlingSeconds), response);
}

// The steps that ran their time are done; the one running at the end ended as the program did.
void TestStepSummary::howEachStepEnded()
{
    TProgramSummary summary(parsed("hold 30 1\nhold 40 1\nhold 50 1"), 0);
    summary.StartStep(1, 0);
    summary.StartStep(2, 1000);
    QVERIFY(!summary.Results()[1].Ended);   // still running
    summary.Finish(1500, TProgramOutcome::Limit);
    const QVector<TStepResult> results = summary.Results();
    QCOMPARE(results.size(), 2);
    QCOMPARE(results[0].Ended, std::optional<TProgramOutcome>(TProgramOutcome::Done));
    QCOMPARE(results[1].Ended, std::optional<TProgramOutcome>(TProgramOutcome::Limit));
}

void TestStepSummary::holdFigures_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("lines");   // ms from the hold's start; before 0: before it
    QTest::addColumn<QString>("figures");

    QTest::newRow("settle time left out, its end included")
        << "settle 1\nhold 20 5"
        << QStringList{"0 V=99 A=9 RPM=9000 C=90", "999 V=98 A=9 RPM=9000 C=90", "1000 V=10 A=2 RPM=1000 C=20",
                       "1500 V=12 A=3 RPM=1200 C=22"}
        << "n 2 | V 2x 11 10 12 | A 2x 2.5 2 3 | RPM 2x 1100 1000 1200 | C 2x 21 20 22 | P 28";
    QTest::newRow("single-packet lines: power with the other channel's latest")
        << "settle 0\nhold 20 5" << QStringList{"0 V=10", "100 A=2", "200 V=12", "300 C=30", "400 RPM=800"}
        << "n 5 | V 2x 11 10 12 | A 1x 2 2 2 | RPM 1x 800 800 800 | C 1x 30 30 30 | P 22";
    QTest::newRow("power needs both channels seen within the hold")
        << "settle 0\nhold 20 5" << QStringList{"-100 A=5", "0 V=10", "100 A=2"}
        << "n 2 | V 1x 10 10 10 | A 1x 2 2 2 | RPM 0x - - - | C 0x - - - | P 20";
    QTest::newRow("power takes values from the settle time")
        << "settle 1\nhold 20 5" << QStringList{"500 A=2", "1000 V=10"}
        << "n 1 | V 1x 10 10 10 | A 0x - - - | RPM 0x - - - | C 0x - - - | P 20";
    QTest::newRow("minimum and maximum of negative readings")
        << "settle 0\nhold 20 5" << QStringList{"0 C=-5", "100 C=3", "200 C=-1"}
        << "n 3 | V 0x - - - | A 0x - - - | RPM 0x - - - | C 3x -1 -5 3 | P -";
    QTest::newRow("readings that are no number left out")
        << "settle 0\nhold 20 5" << QStringList{"0 V=nan A=2", "100 V=10", "200 V=inf", "300 A=nan"}
        << "n 2 | V 1x 10 10 10 | A 1x 2 2 2 | RPM 0x - - - | C 0x - - - | P 20";
    QTest::newRow("no line after the settle time")
        << "settle 5\nhold 20 5" << QStringList{"0 V=10 A=2 RPM=1000 C=20", "4999 V=10 A=2 RPM=1000 C=20"}
        << "n 0 | V 0x - - - | A 0x - - - | RPM 0x - - - | C 0x - - - | P -";
}

void TestStepSummary::holdFigures()
{
    QFETCH(QString, program);
    QFETCH(QStringList, lines);
    QFETCH(QString, figures);

    TProgramSummary summary(parsed(program), 10);
    bool started = false;
    for (const QString &line : lines) {
        if (!started && line.section(u' ', 0, 0).toLongLong() >= 0) {
            summary.StartStep(1, 0);
            started = true;
        }
        feed(summary, line);
    }
    if (!started)
        summary.StartStep(1, 0);
    QCOMPARE(summary.Results().size(), 1);
    QCOMPARE(figuresText(summary.Results()[0]), figures);   // live
    summary.Finish(5000, TProgramOutcome::Done);
    QCOMPARE(figuresText(summary.Results()[0]), figures);   // the same once finished
}

void TestStepSummary::knownResponses_data()
{
    QTest::addColumn<double>("before");
    QTest::addColumn<double>("after");
    QTest::addColumn<double>("tauMs");    // first order: its time constant
    QTest::addColumn<double>("zeta");     // second order (tauMs 0): damping at 5 rad/s
    QTest::addColumn<double>("rise");     // s; NaN: not checked
    QTest::addColumn<double>("settling");
    QTest::addColumn<double>("overshoot");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // first order: rise = tau ln 9, settling = tau ln(change / (0.02 mean)), no overshoot
    QTest::newRow("first order up") << 1000.0 << 3000.0 << 1000.0 << 0.0
                                    << std::log(9.0) << std::log(2000.0 / (0.02 * 3000.0)) << 0.0;
    QTest::newRow("first order down") << 3000.0 << 1000.0 << 500.0 << 0.0
                                      << 0.5 * std::log(9.0) << 0.5 * std::log(2000.0 / (0.02 * 1000.0)) << 0.0;
    // second order: overshoot = exp(-pi zeta / sqrt(1 - zeta^2))
    QTest::newRow("second order, zeta 0.5") << 1000.0 << 3000.0 << 0.0 << 0.5 << nan << nan
                                            << 100.0 * std::exp(-M_PI * 0.5 / std::sqrt(1 - 0.25));
    QTest::newRow("second order, zeta 0.3, down") << 3000.0 << 2000.0 << 0.0 << 0.3 << nan << nan
                                                  << 100.0 * std::exp(-M_PI * 0.3 / std::sqrt(1 - 0.09));
}

void TestStepSummary::knownResponses()
{
    QFETCH(double, before);
    QFETCH(double, after);
    QFETCH(double, tauMs);
    QFETCH(double, zeta);
    QFETCH(double, rise);
    QFETCH(double, settling);
    QFETCH(double, overshoot);

    constexpr double kOmega = 5.0;   // rad/s, undamped
    const double change = after - before;
    const std::function<double(double)> rpmAt = [&](double ms) {
        const double t = ms / 1000.0;
        if (tauMs > 0)
            return before + change * (1.0 - std::exp(-ms / tauMs));
        const double wd = kOmega * std::sqrt(1.0 - zeta * zeta);
        return before + change * (1.0 - std::exp(-zeta * kOmega * t)
                                             * (std::cos(wd * t) + zeta / std::sqrt(1.0 - zeta * zeta) * std::sin(wd * t)));
    };

    // 20 s hold with 10 s settle: the mean is the final level to well within the tolerances
    TProgramSummary summary(parsed("settle 10\nhold 50 20"), 20);
    TLineReadings line;
    line.Present[chR] = true;
    line.Value[chR] = before;
    summary.AddLine(-kSampleMs, line);
    summary.StartStep(1, 0);
    for (qint64 t = kSampleMs; t <= 20000; t += kSampleMs) {
        line.Value[chR] = rpmAt(double(t));
        summary.AddLine(t, line);
    }
    summary.Finish(20000, TProgramOutcome::Done);
    const TRpmResponse r = summary.Results()[0].Response;
    const QByteArray got = responseText(r).toUtf8();

    constexpr double kTimeTolerance = 0.011;       // s: one reading apart, and the interpolation
    constexpr double kOvershootTolerance = 0.05;   // percent of the change
    QVERIFY2(r.RiseSeconds && r.SettlingSeconds && r.OvershootPercent, got);
    if (!std::isnan(rise))
        QVERIFY2(std::abs(*r.RiseSeconds - rise) < kTimeTolerance, got);
    if (!std::isnan(settling))
        QVERIFY2(std::abs(*r.SettlingSeconds - settling) < kTimeTolerance, got);
    QVERIFY2(std::abs(*r.OvershootPercent - overshoot) < kOvershootTolerance, got);
}

void TestStepSummary::stepsOfARun()
{
    // started at set-point 20: the first hold changes it, the ramp ends at the third's value,
    // the fourth repeats the third
    TProgramSummary summary(parsed("settle 0\nhold 30 1\nramp 40 1\nhold 40 1\nhold 40 1"), 20);
    feed(summary, "-50 RPM=500");
    summary.StartStep(1, 0);
    feed(summary, "0 RPM=700");
    feed(summary, "500 V=10 A=1 RPM=1200");
    feed(summary, "900 RPM=1100");
    summary.StartStep(2, 1000);
    feed(summary, "1500 V=11 A=1 RPM=1200 C=30");
    summary.StartStep(3, 2000);
    feed(summary, "2200 RPM=1400");
    feed(summary, "2700 RPM=1400");

    QVector<TStepResult> results = summary.Results();
    QCOMPARE(results.size(), 3);
    const TStepResult &hold = results[0];
    QCOMPARE(hold.Step, 1);
    QCOMPARE(StepText(hold.Source), QString("hold 30 1"));
    QVERIFY(hold.Finished && hold.Summarised);
    QCOMPARE(hold.Start, qint64(0));
    QCOMPARE(hold.End, qint64(1000));
    QCOMPARE(hold.DurationSeconds(), 1.0);
    QCOMPARE(hold.Count, 3);
    // from 500 rpm, read before the program started, to a mean of 1000: 10 % at once, 90 %
    // halfway to the second reading; no reading within 20 rpm of the mean; 200 rpm beyond it
    QCOMPARE(hold.Mean[chR], std::optional<double>(1000));
    QCOMPARE(responseText(hold.Response), QString("rise 0.25 settling 0.9 overshoot 40"));

    const TStepResult &ramp = results[1];
    QVERIFY(ramp.Finished && !ramp.Summarised);
    QCOMPARE(ramp.Count, 0);
    QVERIFY(!ramp.Mean[chV] && !ramp.PowerMean && !ramp.Response.SettlingSeconds);
    QCOMPARE(ramp.DurationSeconds(), 1.0);

    const TStepResult &running = results[2];
    QVERIFY(!running.Finished);
    QCOMPARE(running.End, qint64(2700));   // its latest line
    QCOMPARE(running.Mean[chR], std::optional<double>(1400));
    QVERIFY(!running.Response.SettlingSeconds);   // 40 after a ramp to 40: no change

    summary.StartStep(4, 3000);
    feed(summary, "3100 RPM=1400");
    summary.Finish(3400, TProgramOutcome::Stopped);   // stopped early
    results = summary.Results();
    QCOMPARE(results.size(), 4);
    QVERIFY(results[3].Finished);
    QCOMPARE(results[3].End, qint64(3400));
    QCOMPARE(results[3].DurationSeconds(), 0.4);
    QVERIFY(!results[3].Response.SettlingSeconds);
}

void TestStepSummary::startsOutOfOrderIgnored()
{
    TProgramSummary summary(parsed("hold 30 1\nhold 40 1\nhold 50 1"), 0);
    summary.StartStep(2, 0);      // not the first
    QVERIFY(summary.Results().isEmpty());
    summary.StartStep(1, 0);
    summary.StartStep(1, 100);    // again
    summary.StartStep(3, 200);    // skips one
    QCOMPARE(summary.Results().size(), 1);
    QCOMPARE(summary.Results()[0].Start, qint64(0));
    summary.Finish(300, TProgramOutcome::Done);
    summary.StartStep(2, 400);    // after the end
    QCOMPARE(summary.Results().size(), 1);
    QCOMPARE(summary.Results()[0].End, qint64(300));
}

void TestStepSummary::lineValuesOfDecodedLine()
{
    TConfigData config;
    config.SetV(0, 0, 0.1, 0);
    config.SetA(0, 0, 1.0, 0);
    config.SetR(0, 0, 1.0, 0);
    config.SetC(0, 0, 1.0, 0);
    TDecodedLine decoded;
    DecodeLine("A00045R01800", config, decoded);
    const TLineReadings values = ReadingsOf(decoded);
    QCOMPARE(QList<bool>(values.Present, values.Present + kChannelCount), (QList<bool>{false, true, true, false}));
    QCOMPARE(values.Value[chA], 45.0);
    QCOMPARE(values.Value[chR], 1800.0);
}

// Each step, a ramp too, gets the energy and charge drawn while it ran; the trapezoid its start
// cuts counts in it, so the steps add up to the program's whole. Lines at 0, 500, ... ms;
// steps start at 0, 2000 and 4000 ms, the program ends at 6000 ms.
void TestStepSummary::energyPerStep_data()
{
    QTest::addColumn<QStringList>("lines");   // one a half second from 0 ms on
    QTest::addColumn<QString>("joules");      // per step, "-" for none
    QTest::addColumn<QString>("ampereSeconds");

    // 24 W, 2 A: step 1 has 0 .. 1500 ms (1.5 s), steps 2 and 3 from the line before their start
    // on, 2 s each: 36, 48, 48 J of 132 J (5.5 s)
    QTest::newRow("constant") << QStringList(12, QStringLiteral("V=12 A=2")) << "36 48 48" << "3 4 4";
    // step 2 reads no current: its power is the held 2 A (power points), but no charge point; the
    // charge trapezoid from 1500 ms to 4000 ms (2 A) counts in step 3, where it ends: 5 + 3 = 8 A s
    QTest::newRow("no A in a step")
        << QStringList{"V=12 A=2", "V=12 A=2", "V=12 A=2", "V=12 A=2", "V=12", "V=12", "V=12", "V=12",
                       "V=12 A=2", "V=12 A=2", "V=12 A=2", "V=12 A=2"}
        << "36 48 48" << "3 0 8";
    // a step without a V or A reading: nothing drawn in it while the program had none yet; step 2
    // from its first line at 2000 ms: 10 W for 1.5 s; step 3 from 3500 ms on
    QTest::newRow("none before the first reading")
        << QStringList{"RPM=500", "RPM=500", "RPM=500", "RPM=500", "V=10 A=1", "V=10 A=1", "V=10 A=1", "V=10 A=1",
                       "V=10 A=1", "V=10 A=1", "V=10 A=1", "V=10 A=1"}
        << "- 15 20" << "- 1.5 2";
}

void TestStepSummary::energyPerStep()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, joules);
    QFETCH(QString, ampereSeconds);
    TProgramSummary summary(parsed("hold 30 2\nramp 40 2\nhold 40 2"), 20);
    for (int i = 0; i < lines.size(); ++i) {
        const qint64 t = i * 500;
        if (t % 2000 == 0)
            summary.StartStep(int(t / 2000) + 1, t);
        feed(summary, QString::number(t) + QLatin1Char(' ') + lines[i]);
    }
    summary.Finish(6000, TProgramOutcome::Done);
    QStringList gotJ, gotAs;
    for (const TStepResult &r : summary.Results()) {
        gotJ << (r.EnergyWh ? QString::number(*r.EnergyWh * 3600, 'g', 10) : QStringLiteral("-"));
        gotAs << (r.ChargeMah ? QString::number(*r.ChargeMah * 3.6, 'g', 10) : QStringLiteral("-"));
    }
    QCOMPARE(gotJ.join(u' '), joules);
    QCOMPARE(gotAs.join(u' '), ampereSeconds);
}

QTEST_APPLESS_MAIN(TestStepSummary)
#include "tst_stepsummary.moc"
