// Any file under review: its first byte chooses how finely the loader cuts it (1 to 64 bytes a
// chunk, so that lines cross chunks everywhere), the rest is the file. Whatever the bytes, the
// loader and the run take them without reading out of bounds, the same rows are read however
// the file is cut, every trace's times go forward, and the figures of any span are counts that
// add up.
#include "review/RecordingLoader.h"
#include "review/ReviewRun.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

class Traces : public TTraceSink
{
public:
    void Append(int trace, const TRunPoint *points, qsizetype count) override
    {
        for (qsizetype i = 0; i < count; ++i) {
            std::vector<TRunPoint> &t = Points[trace];
            const bool isBreak = std::isnan(points[i].Y);
            check(!isBreak || (!t.empty() && !std::isnan(t.back().Y)));   // never first, never twice
            check(t.empty() || points[i].X >= t.back().X);
            t.push_back(points[i]);
        }
    }
    std::vector<TRunPoint> Points[kTraceCount];
};

class Source : public TPointSource
{
public:
    explicit Source(const std::vector<TRunPoint> &p) : m_p(p) {}
    qsizetype Size() const override { return qsizetype(m_p.size()); }
    double X(qsizetype i) const override { return m_p[size_t(i)].X; }
    double Y(qsizetype i) const override { return m_p[size_t(i)].Y; }

private:
    const std::vector<TRunPoint> &m_p;
};

struct Result
{
    bool accepted = false;
    TRunFacts facts;
};

Result load(const QString &path, qint64 chunkBytes, Traces *traces, std::unique_ptr<TReviewRun> *run)
{
    Result result;
    TRecordingLoader loader(chunkBytes);
    QString why;
    result.accepted = loader.Start(path, &why);
    if (!result.accepted) {
        check(!why.isEmpty());
        return result;
    }
    *run = std::make_unique<TReviewRun>(path, loader.Kind(), loader.SavedDataOrigin());
    while (!loader.Done()) {
        std::unique_ptr<TParsedChunk> chunk = loader.Take();
        if (chunk) {
            (*run)->Take(*chunk, *traces);
            loader.Recycle(std::move(chunk));
        } else {
            QThread::yieldCurrentThread();
        }
    }
    (*run)->Finish(loader.TrailingZeroBytes(), *traces);
    result.facts = (*run)->Facts();
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("input.csv"));
    {
        QFile file(path);
        check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(reinterpret_cast<const char *>(data + 1), qint64(size - 1));
    }
    const qint64 fine = 1 + data[0] % 64;
    Traces fineTraces, wholeTraces;
    std::unique_ptr<TReviewRun> fineRun, wholeRun;
    const Result cut = load(path, fine, &fineTraces, &fineRun);
    const Result whole = load(path, TRecordingLoader::kChunkBytes, &wholeTraces, &wholeRun);
    check(cut.accepted == whole.accepted);
    if (!cut.accepted)
        return 0;
    // however the file is cut, the same rows
    check(cut.facts.Rows == whole.facts.Rows && cut.facts.Lines == whole.facts.Lines);
    check(cut.facts.Readings == whole.facts.Readings && cut.facts.Faults == whole.facts.Faults);
    check(cut.facts.Torn == whole.facts.Torn && cut.facts.Stopped == whole.facts.Stopped);
    check(fineRun->Events().size() == wholeRun->Events().size());
    for (int t = 0; t < kTraceCount; ++t)
        check(fineTraces.Points[t].size() == wholeTraces.Points[t].size());
    if (!whole.facts.HasRows)
        return 0;
    const Source v(wholeTraces.Points[chV]), a(wholeTraces.Points[chA]), r(wholeTraces.Points[chR]),
        c(wholeTraces.Points[chC]);
    const TPointSource *sources[kChannelCount] = {&v, &a, &r, &c};
    const TSpanFigures all = wholeRun->Figures(-INFINITY, INFINITY, sources);
    qint64 readings = 0;
    for (int ch = 0; ch < kChannelCount; ++ch) {
        readings += all.Channel[ch].Count;
        check(all.Channel[ch].Count == 0 || all.Channel[ch].Min <= all.Channel[ch].Max);
    }
    check(readings == whole.facts.Readings);
    // a span cut anywhere: its counts are at most the whole's
    const double mid = (whole.facts.FirstX + whole.facts.LastX) / 2;
    const TSpanFigures half = wholeRun->Figures(whole.facts.FirstX, mid, sources);
    for (int ch = 0; ch < kChannelCount; ++ch)
        check(half.Channel[ch].Count <= all.Channel[ch].Count);
    check(half.Power.Count <= all.Power.Count);
    // however the file is cut, the same energy and charge to the last bit: a device gap between
    // two chunks is no trapezoid either
    const Source fv(fineTraces.Points[chV]), fa(fineTraces.Points[chA]), fr(fineTraces.Points[chR]),
        fc(fineTraces.Points[chC]);
    const TPointSource *fineSources[kChannelCount] = {&fv, &fa, &fr, &fc};
    const TSpanFigures fineAll = fineRun->Figures(-INFINITY, INFINITY, fineSources);
    const auto same = [](const std::optional<double> &x, const std::optional<double> &y) {
        return bool(x) == bool(y) && (!x || *x == *y || (std::isnan(*x) && std::isnan(*y)));
    };
    check(same(fineAll.EnergyWh, all.EnergyWh) && same(fineAll.ChargeMah, all.ChargeMah));
    check(bool(all.EnergyWh) == (all.Power.Count > 0) && bool(all.ChargeMah) == (all.Channel[chA].Count > 0));
    return 0;
}
