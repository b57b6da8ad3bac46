// Statistics of a span of a run against a direct computation: the block sums for every range of
// a sequence, and a real recording's figures (energy and charge too) for spans anywhere, read
// back from the file by an independent CSV reader; energy and charge worked out by hand.
#include "CsvReader.h"
#include "Fixtures.h"
#include "RecordingScript.h"
#include "ReviewFixture.h"

#include "review/BlockStats.h"
#include "review/TraceIntegral.h"

#include <QRandomGenerator>
#include <QtTest>

#include <cmath>
#include <optional>
#include <utility>

namespace {

// Figures computed straight from the values.
TFigures direct(const std::vector<double> &values, qsizetype from, qsizetype to)
{
    TFigures f;
    for (qsizetype i = from; i < to; ++i) {
        if (!std::isnan(values[size_t(i)]))
            f.Add(values[size_t(i)]);
    }
    return f;
}

bool close(double a, double b)
{
    return std::abs(a - b) <= 1e-12 * std::max(1.0, std::max(std::abs(a), std::abs(b)));
}

// A recording's rows as its users' scripts read them.
struct FileRow
{
    qint64 elapsedMs;
    std::optional<double> value[kChannelCount];
    bool afterGap = false;   // a device-lost row came since the row of readings before
};

std::vector<FileRow> readingRows(const QByteArray &bytes)
{
    std::vector<FileRow> rows;
    const QList<CsvRow> csv = ReadCsv(bytes);
    bool gap = false;
    for (int i = 1; i < csv.size(); ++i) {
        const CsvRow &r = csv.at(i);
        if (r.at(7) == "device-lost")
            gap = true;
        if (!r.at(7).isEmpty())
            continue;   // an event
        FileRow row;
        row.afterGap = std::exchange(gap, false);
        row.elapsedMs = qRound64(r.at(1).toDouble() * 1000);
        for (int ch = 0; ch < kChannelCount; ++ch) {
            if (!r.at(2 + ch).isEmpty())
                row.value[ch] = r.at(2 + ch).toDouble();
        }
        rows.push_back(row);
    }
    return rows;
}

} // namespace

class TestSpanStats : public QObject
{
    Q_OBJECT

private slots:
    void everyRangeOfASequence();
    void rangesOfALongSequence();
    void spansOfARecording();
    void spanBeyondTheRun();
    void energyAndChargeByHand();
    void bytesPerReading();
};

void TestSpanStats::everyRangeOfASequence()
{
    std::vector<double> values;
    TBlockStats stats;
    for (int i = 0; i < 600; ++i) {
        const double v = (i % 97 == 5 || i % 250 == 17) ? std::nan("") : std::sin(i * 0.37) * 100 + i % 7;
        values.push_back(v);
        stats.Append(v);
    }
    QCOMPARE(stats.Size(), 600);
    const auto valueAt = [&values](qsizetype i) { return values[size_t(i)]; };
    for (qsizetype from = 0; from <= 600; ++from) {
        for (qsizetype to = from; to <= 600; to += 1 + (to % 3)) {
            const TFigures want = direct(values, from, to);
            const TFigures got = stats.Range(from, to, valueAt);
            if (got.Count != want.Count || got.Min != want.Min || got.Max != want.Max || !close(got.Sum, want.Sum))
                QFAIL(qPrintable(QStringLiteral("[%1, %2): count %3/%4 min %5/%6 max %7/%8 sum %9/%10")
                                     .arg(from).arg(to).arg(got.Count).arg(want.Count).arg(got.Min).arg(want.Min)
                                     .arg(got.Max).arg(want.Max).arg(got.Sum).arg(want.Sum)));
        }
    }
}

// Rows of every kind (all channels, V or A alone, none), a device gap, set-points; spans with
// edges between rows, read back with several chunk sizes.
// Past 4096 and 65536 values the upper levels hold some blocks whole and their last in part.
void TestSpanStats::rangesOfALongSequence()
{
    std::vector<double> values;
    TBlockStats stats;
    for (int i = 0; i < 70000; ++i) {
        const double v = i % 1009 == 3 ? std::nan("") : std::cos(i * 0.011) * 50 + (i % 11);
        values.push_back(v);
        stats.Append(v);
    }
    const auto valueAt = [&values](qsizetype i) { return values[size_t(i)]; };
    // the same values appended in pieces of 1 to 300 from an array of (time, value) pairs
    std::vector<double> pairs;
    for (const double v : values)
        pairs.insert(pairs.end(), {0.0, v});
    TBlockStats batched;
    QRandomGenerator pieces(17);
    for (qsizetype at = 0; at < qsizetype(values.size());) {
        const qsizetype n = std::min<qsizetype>(1 + pieces.bounded(300), qsizetype(values.size()) - at);
        batched.Append(pairs.data() + 2 * at + 1, n, 2);
        at += n;
    }
    QCOMPARE(batched.Size(), stats.Size());
    QCOMPARE(batched.MemoryBytes(), stats.MemoryBytes());
    QRandomGenerator random(4099);
    const qsizetype ends[] = {4095, 4096, 4097, 65535, 65536, 65537, 69999, 70000};
    for (int trial = 0; trial < 3000; ++trial) {
        qsizetype from = random.bounded(70001);
        qsizetype to = trial < 800 ? ends[trial % 8] : random.bounded(70001);
        if (from > to)
            std::swap(from, to);
        const TFigures want = direct(values, from, to);
        const TFigures got = stats.Range(from, to, valueAt);
        QVERIFY2(got.Count == want.Count && got.Min == want.Min && got.Max == want.Max && close(got.Sum, want.Sum),
                 qPrintable(QStringLiteral("[%1, %2)").arg(from).arg(to)));
        const TFigures again = batched.Range(from, to, valueAt);
        QVERIFY2(again.Count == got.Count && again.Min == got.Min && again.Max == got.Max && close(again.Sum, got.Sum),
                 qPrintable(QStringLiteral("in pieces: [%1, %2)").arg(from).arg(to)));
    }
    // while it grows: every size from one below a level's block to one above
    TBlockStats growing;
    for (qsizetype n = 0; n < 4200; ++n) {
        growing.Append(values[size_t(n)]);
        if (n < 4090 && n % 97 != 0)
            continue;
        const TFigures want = direct(values, 0, n + 1);
        const TFigures got = growing.Range(0, n + 1, valueAt);
        QVERIFY2(got.Count == want.Count && got.Max == want.Max && close(got.Sum, want.Sum), qPrintable(QString::number(n)));
    }
}

void TestSpanStats::spansOfARecording()
{
    WorkingFolder folder;
    QVERIFY(folder.isValid());
    QRandomGenerator random(20261212);
    {
        RecordingScript s;
        s.Open(QStringLiteral("run.csv"), BenchConfig());
        s.Setpoint(30);
        for (int i = 0; i < 6000; ++i) {
            s.Advance(1 + random.bounded(40));
            const double nan = std::nan("");
            const int kind = random.bounded(10);
            const double v = 11 + random.generateDouble() * 3;
            const double a = random.generateDouble() * 20;
            const double r = 500 + random.bounded(2500);
            const double c = 20 + random.generateDouble() * 60;
            if (kind < 6)
                s.Line(v, a, r, c);
            else if (kind == 6)
                s.Line(v, nan, nan, nan);
            else if (kind == 7)
                s.Line(nan, a, nan, c);
            else if (kind == 8)
                s.Line(nan, nan, r, nan);
            else
                s.Line(nan, nan, nan, nan);
            if (i == 3000) {
                s.Event(TRecordEvent::DeviceLost, "gone");
                s.Advance(3000);
                s.Event(TRecordEvent::DeviceBack, "back");
            }
        }
        s.Close();
    }
    const QByteArray bytes = ReadTestFile(QStringLiteral("run.csv"));
    const std::vector<FileRow> rows = readingRows(bytes);
    const qint64 lastMs = rows.back().elapsedMs;

    for (const qint64 chunk : {qint64(1) << 20, qint64(4096)}) {
        const std::unique_ptr<LoadedRun> loaded = LoadRun(QStringLiteral("run.csv"), chunk);
        QVERIFY(loaded->Accepted);
        for (int trial = 0; trial < 300; ++trial) {
            // edges half a millisecond off the rows' whole milliseconds
            qint64 a = random.bounded(int(lastMs + 2000)) - 1000;
            qint64 b = random.bounded(int(lastMs + 2000)) - 1000;
            if (trial % 10 == 0)
                b = a + random.bounded(40);   // narrow spans: a few rows, inside one block
            if (a > b)
                std::swap(a, b);
            const double fromMs = a + 0.5;
            const double toMs = b + 0.5;
            TFigures want[kChannelCount];
            TFigures power;
            std::optional<double> latestV, latestA;
            // trapezoids between consecutive points both in the span, none across the gap (W s, A s)
            double joules = 0;
            double ampereSeconds = 0;
            bool powerGap = false;
            bool chargeGap = false;
            std::optional<std::pair<double, double>> lastPower, lastA;   // (ms, value) and inside
            bool lastPowerInside = false;
            bool lastAInside = false;
            for (const FileRow &row : rows) {
                if (row.value[chV])
                    latestV = row.value[chV];
                if (row.value[chA])
                    latestA = row.value[chA];
                const bool inside = row.elapsedMs >= fromMs && row.elapsedMs <= toMs;
                powerGap = powerGap || row.afterGap;
                chargeGap = chargeGap || row.afterGap;
                const double t = double(row.elapsedMs);
                if ((row.value[chV] || row.value[chA]) && latestV && latestA) {
                    const double p = *latestV * *latestA;
                    if (lastPower && !powerGap && inside && lastPowerInside)
                        joules += (lastPower->second + p) / 2 * (t - lastPower->first) / 1000;
                    lastPower = std::make_pair(t, p);
                    lastPowerInside = inside;
                    powerGap = false;
                }
                if (row.value[chA]) {
                    if (lastA && !chargeGap && inside && lastAInside)
                        ampereSeconds += (lastA->second + *row.value[chA]) / 2 * (t - lastA->first) / 1000;
                    lastA = std::make_pair(t, *row.value[chA]);
                    lastAInside = inside;
                    chargeGap = false;
                }
                if (!inside)
                    continue;
                for (int ch = 0; ch < kChannelCount; ++ch) {
                    if (row.value[ch])
                        want[ch].Add(*row.value[ch]);
                }
                if ((row.value[chV] || row.value[chA]) && latestV && latestA)
                    power.Add(*latestV * *latestA);
            }
            const TSpanFigures got = loaded->Run->Figures(fromMs / 86400000.0, toMs / 86400000.0, loaded->Traces.Sources);
            const QByteArray where = QByteArray::number(a) + ".5 .. " + QByteArray::number(b) + ".5 ms";
            for (int ch = 0; ch < kChannelCount; ++ch) {
                QVERIFY2(got.Channel[ch].Count == want[ch].Count, where.constData());
                if (want[ch].Count == 0)
                    continue;
                QVERIFY2(got.Channel[ch].Min == want[ch].Min, where.constData());
                QVERIFY2(got.Channel[ch].Max == want[ch].Max, where.constData());
                QVERIFY2(close(got.Channel[ch].Mean(), want[ch].Mean()), where.constData());
            }
            QVERIFY2(got.Power.Count == power.Count, where + " power count " + QByteArray::number(got.Power.Count)
                                                         + " against " + QByteArray::number(power.Count));
            if (power.Count > 0)
                QVERIFY2(close(got.Power.Mean(), power.Mean()), where.constData());
            // sums of differences of a running integral: exact to a small part of the whole run's
            QVERIFY2(bool(got.EnergyWh) == (power.Count > 0), where.constData());
            QVERIFY2(bool(got.ChargeMah) == (want[chA].Count > 0), where.constData());
            if (got.EnergyWh)
                QVERIFY2(std::abs(*got.EnergyWh * 3600 - joules) < 1e-6,
                         qPrintable(where + " " + QByteArray::number(*got.EnergyWh * 3600, 'g', 17) + " J against "
                                    + QByteArray::number(joules, 'g', 17)));
            if (got.ChargeMah)
                QVERIFY2(std::abs(*got.ChargeMah * 3.6 - ampereSeconds) < 1e-7,
                         qPrintable(where + " " + QByteArray::number(*got.ChargeMah * 3.6, 'g', 17) + " A s against "
                                    + QByteArray::number(ampereSeconds, 'g', 17)));
        }
    }
}

void TestSpanStats::spanBeyondTheRun()
{
    WorkingFolder folder;
    {
        RecordingScript s;
        s.Open(QStringLiteral("run.csv"), BenchConfig());
        for (int i = 0; i < 10; ++i) {
            s.Advance(1000);
            s.Line(10, 2, 100, 20);
        }
        s.Close();
    }
    const std::unique_ptr<LoadedRun> loaded = LoadRun(QStringLiteral("run.csv"));
    const TSpanFigures all = loaded->Run->Figures(-1, 1, loaded->Traces.Sources);
    QCOMPARE(all.Channel[chV].Count, 10);
    QCOMPARE(all.Power.Mean(), 20.0);
    QCOMPARE(qRound(all.Seconds * 1000), 10000);   // the run's rows, not the day asked for
    const TSpanFigures none = loaded->Run->Figures(1, 2, loaded->Traces.Sources);
    QCOMPARE(none.Channel[chV].Count, 0);
    QVERIFY(std::isnan(none.Channel[chV].Mean()));
    QCOMPARE(none.Seconds, 0.0);
}

// A short run worked out by hand: 12 V and 2 A a second apart, one line without A, a gap.
void TestSpanStats::energyAndChargeByHand()
{
    WorkingFolder folder;
    {
        RecordingScript s;
        s.Open(QStringLiteral("run.csv"), BenchConfig());
        const double nan = std::nan("");
        s.Advance(1000);
        s.Line(12, 2, 600, 20);     // 1 s
        s.Advance(1000);
        s.Line(12, nan, 600, 20);   // 2 s: power of the held 2 A; no charge point
        s.Advance(1000);
        s.Line(12, 4, 600, 20);     // 3 s: 48 W
        s.Event(TRecordEvent::DeviceLost, "gone");
        s.Advance(5000);
        s.Event(TRecordEvent::DeviceBack, "back");
        s.Advance(1000);
        s.Line(10, 1, 600, 20);     // 9 s: 10 W
        s.Advance(1000);
        s.Line(10, 1, 600, 20);     // 10 s
        s.Close();
    }
    // in one chunk, and in chunks of a row or two: the gap between chunks too
    for (const qint64 chunk : {qint64(1) << 20, qint64(100)}) {
        const std::unique_ptr<LoadedRun> loaded = LoadRun(QStringLiteral("run.csv"), chunk);
        const auto at = [&loaded](double fromS, double toS) {
            return loaded->Run->Figures(fromS / 86400, toS / 86400, loaded->Traces.Sources);
        };
        // power 24, 24, 48 W, then 10 W a second for a second: 24 + 36 + 10 = 70 J; charge from 1 s to
        // 3 s at 2 to 4 A (6 A s), then 1 A s: 7 A s; nothing over the 6 s away
        const TSpanFigures all = at(-1, 100);
        QVERIFY(qFuzzyCompare(*all.EnergyWh * 3600, 70.0));
        QVERIFY(qFuzzyCompare(*all.ChargeMah * 3.6, 7.0));
        // 2 s to 9 s: the power points at 2, 3 and 9 s, joined only before the gap: 36 J; the A
        // points at 3 and 9 s are not joined: 0 A s
        const TSpanFigures span = at(1.5, 9);
        QVERIFY(qFuzzyCompare(*span.EnergyWh * 3600, 36.0));
        QCOMPARE(*span.ChargeMah, 0.0);
        // a span of one line: a point, nothing integrated
        QCOMPARE(*at(2, 2).EnergyWh, 0.0);
        QVERIFY(!at(2, 2).ChargeMah);   // the line at 2 s has no A
        QVERIFY(!at(4, 8).EnergyWh && !at(4, 8).ChargeMah);   // away: no readings at all
    }
}

// The statistics' own memory: a small share of what the chart's 18.2 bytes a reading leave of 24.
void TestSpanStats::bytesPerReading()
{
    TBlockStats stats;
    for (int i = 0; i < 1 << 20; ++i)
        stats.Append(i);
    const double perValue = double(stats.MemoryBytes()) / double(stats.Size());
    QVERIFY2(perValue < 1.7, qPrintable(QString::number(perValue)));
    TPowerStats power;
    for (int i = 0; i < 1 << 20; ++i)
        power.AddLine(true, true, i, i, 1, i / 86400.0);
    const double perLine = double(power.MemoryBytes()) / double(power.Size());
    QVERIFY2(perLine < 3.0, qPrintable(QString::number(perLine)));   // 2.4 for the mean, 0.5 for the energy
    TTraceIntegral charge;
    const std::vector<TRunPoint> points(1 << 20, TRunPoint{0, 1});
    charge.Append(points.data(), qsizetype(points.size()));
    QVERIFY2(double(charge.MemoryBytes()) / double(points.size()) < 0.6, "bytes a point of the charge");
}

QTEST_GUILESS_MAIN(TestSpanStats)
#include "tst_spanstats.moc"
