// A run under review read the way the review window reads it, without a window: the loader's
// worker threads, the run built chunk by chunk, and its traces kept in plain vectors.
#pragma once

#include "review/RecordingLoader.h"
#include "review/ReviewRun.h"

#include <QElapsedTimer>
#include <QThread>

#include <memory>
#include <vector>

// Collects each trace's points in a vector as the run appends them, and offers those same vectors
// as point sources.
class VectorTraces : public TTraceSink
{
public:
    class Source : public TPointSource
    {
    public:
        // Holds a reference, not a copy, so the source sees points appended later. Copying
        // VectorTraces is deleted so that these references keep pointing at this object's own
        // vectors.
        explicit Source(const std::vector<TRunPoint> &points) : m_points(points) {}
        qsizetype Size() const override { return qsizetype(m_points.size()); }
        double X(qsizetype i) const override { return m_points[size_t(i)].X; }
        double Y(qsizetype i) const override { return m_points[size_t(i)].Y; }

    private:
        const std::vector<TRunPoint> &m_points;
    };

    // Members are initialised in declaration order: Points first, so the vectors exist before the
    // sources bind to them, and then the Sources pointers.
    VectorTraces()
        : m_sources{Source(Points[0]), Source(Points[1]), Source(Points[2]), Source(Points[3])},
          Sources{&m_sources[0], &m_sources[1], &m_sources[2], &m_sources[3]}
    {
    }
    VectorTraces(const VectorTraces &) = delete;
    VectorTraces &operator=(const VectorTraces &) = delete;

    void Append(int trace, const TRunPoint *points, qsizetype count) override
    {
        Points[trace].insert(Points[trace].end(), points, points + count);
    }

    std::vector<TRunPoint> Points[kTraceCount];

private:
    Source m_sources[kChannelCount];

public:
    const TPointSource *Sources[kChannelCount];
};

struct LoadedRun
{
    bool Accepted = false;
    QString Why;
    std::unique_ptr<TReviewRun> Run;
    VectorTraces Traces;
};

// Reads path with chunks of chunkBytes; waits for the workers at most timeoutMs.
inline std::unique_ptr<LoadedRun> LoadRun(const QString &path, qint64 chunkBytes = TRecordingLoader::kChunkBytes,
                                          int timeoutMs = 60000)
{
    // On the heap because VectorTraces can be neither copied nor moved.
    auto loaded = std::make_unique<LoadedRun>();
    TRecordingLoader loader(chunkBytes);
    // When the loader refuses the file, Why holds the reason and Run stays null.
    loaded->Accepted = loader.Start(path, &loaded->Why);
    if (!loaded->Accepted)
        return loaded;
    loaded->Run = std::make_unique<TReviewRun>(path, loader.Kind(), loader.SavedDataOrigin());
    QElapsedTimer clock;
    clock.start();
    // Parsed chunks are taken as the workers produce them, and each is handed back to the loader
    // for reuse. An empty take sleeps 200 µs. On timeout the loop ends with whatever has arrived.
    while (!loader.Done() && clock.elapsed() < timeoutMs) {
        std::unique_ptr<TParsedChunk> chunk = loader.Take();
        if (chunk) {
            loaded->Run->Take(*chunk, loaded->Traces);
            loader.Recycle(std::move(chunk));
        } else {
            QThread::usleep(200);
        }
    }
    // Finish runs even after a timeout, so Run is always completed from the chunks taken.
    loaded->Run->Finish(loader.TrailingZeroBytes(), loaded->Traces);
    return loaded;
}
