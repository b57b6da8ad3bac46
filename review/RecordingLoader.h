// Reads a file under review on two worker threads and hands its pieces over in file order: the
// file is cut into chunks of 512 KiB at line ends, the workers read chunks one after the other and
// at most a few ahead of the one taken last, so that memory stays bounded whatever the file's
// size. The file is only read: opened read-only, never locked, never written.
#pragma once

#include "review/ParsedChunk.h"
#include "review/ReviewFormat.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class TRecordingLoader : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 kChunkBytes = qint64(1) << 19;
    static constexpr int kWorkers = 2;
    // Chunks read ahead of the one taken last, at most.
    static constexpr int kChunksAhead = 16;
    // The workers yield to the rest of the program, acquisition first: their nice value.
    static constexpr int kWorkerNice = 10;

    // chunkBytes: the size of the pieces the workers read (tests cut files finely).
    explicit TRecordingLoader(qint64 chunkBytes = kChunkBytes, QObject *parent = nullptr);
    // Stops the workers and waits for them (they stop within a chunk).
    ~TRecordingLoader() override;

    // Opens the file, judges its first line and starts the workers. False with *why when the
    // file cannot be read or is not one this program reads (JudgeFormat's reason).
    bool Start(const QString &path, QString *why);

    TReviewKind Kind() const { return m_kind; }
    QString Path() const { return m_path; }
    qint64 FileBytes() const { return m_fileBytes; }
    // NUL bytes at the end of the file (what a power loss leaves), left out.
    qint64 TrailingZeroBytes() const { return m_fileBytes - m_dataEnd; }
    qint64 HeaderBytes() const { return m_dataStart; }
    // Saved data: the time of the first row that can be read, run time 0 of the chunks (the
    // first megabyte is searched for it).
    TRowTime SavedDataOrigin() const { return m_origin; }
    qint64 ChunkCount() const { return m_chunkCount; }

    // The next chunk in file order once it is read; nullptr while it is not, or after the last.
    std::unique_ptr<TParsedChunk> Take();
    // A chunk taken and done with: the workers fill it again, its memory kept, which spares a
    // fresh allocation (page faults and all) for every chunk.
    void Recycle(std::unique_ptr<TParsedChunk> chunk);
    // Every chunk has been taken.
    bool Done() const;
    // The workers stop; chunks not taken are dropped.
    void Cancel();

signals:
    // A chunk is ready to take; emitted from a worker thread, so connect it queued (the default
    // for a receiver on another thread). Emitted again only after Take has found one ready.
    void ChunkReady();

private:
    void work();
    bool findOrigin(QString *why);
    std::unique_ptr<TParsedChunk> readChunk(int fd, qint64 index, std::vector<char> &buffer);
    std::unique_ptr<TParsedChunk> freshChunk();

    const qint64 m_chunkBytes;
    QString m_path;
    TReviewKind m_kind = TReviewKind::Recording;
    int m_fd = -1;
    qint64 m_fileBytes = 0;
    qint64 m_dataStart = 0;   // after the header
    qint64 m_dataEnd = 0;     // before the trailing NUL bytes
    qint64 m_chunkCount = 0;
    TRowTime m_origin;

    std::vector<std::thread> m_workers;
    std::atomic<qint64> m_next{0};        // the next chunk a worker reads
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_notified{false};
    mutable std::mutex m_mutex;
    std::condition_variable m_taken;      // a chunk was taken, or the load was cancelled
    std::map<qint64, std::unique_ptr<TParsedChunk>> m_ready;   // guarded by m_mutex
    qint64 m_takenCount = 0;                                    // guarded by m_mutex
    std::vector<std::unique_ptr<TParsedChunk>> m_spare;         // guarded by m_mutex
};
