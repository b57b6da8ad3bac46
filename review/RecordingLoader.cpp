// Reading a file under review on worker threads.
#include "review/RecordingLoader.h"

#include "review/ChunkParser.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Where the trailing NUL bytes are looked for, a piece at a time from the end.
constexpr qint64 kTailPiece = 65536;
// A line that runs past its chunk's end is read on in pieces of this size.
constexpr qint64 kReadMore = 65536;
// Saved data: where the first readable row is looked for.
constexpr qint64 kOriginSearchBytes = 1 << 20;

// Reads size bytes at offset, fewer only at the end of the file; -1 on an error.
qint64 readAt(int fd, char *into, qint64 size, qint64 offset)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, into + done, size_t(size - done), off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

void lowerOwnPriority(int nice)
{
#ifdef SYS_gettid
    // on Linux a thread's nice value is its own
    ::setpriority(PRIO_PROCESS, id_t(::syscall(SYS_gettid)), nice);
#else
    Q_UNUSED(nice);
#endif
}

} // namespace

TRecordingLoader::TRecordingLoader(qint64 chunkBytes, QObject *parent)
    : QObject(parent), m_chunkBytes(qMax<qint64>(1, chunkBytes))
{
}

TRecordingLoader::~TRecordingLoader()
{
    Cancel();
    for (std::thread &worker : m_workers)
        worker.join();
    if (m_fd >= 0)
        ::close(m_fd);
}

bool TRecordingLoader::Start(const QString &path, QString *why)
{
    m_path = path;
    const QByteArray name = QFile::encodeName(path);
    // O_NOATIME is refused for files of other owners; the time of access is all it would spare
    m_fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat info {};
    if (::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        *why = tr("not a regular file");
        return false;
    }
    m_fileBytes = info.st_size;
    QByteArray head(int(qMin(m_fileBytes, kFormatHeadBytes)), Qt::Uninitialized);
    if (readAt(m_fd, head.data(), head.size(), 0) != head.size()) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    const TFormatVerdict verdict = JudgeFormat(head, m_fileBytes <= kFormatHeadBytes);
    if (!verdict.Accepted) {
        *why = verdict.Why;
        return false;
    }
    m_kind = verdict.Kind;
    m_dataStart = verdict.HeaderBytes;

    // NUL bytes at the end: the blocks a power loss leaves allocated and never written
    m_dataEnd = m_fileBytes;
    std::vector<char> tail(static_cast<size_t>(kTailPiece));
    while (m_dataEnd > m_dataStart) {
        const qint64 from = qMax(m_dataStart, m_dataEnd - kTailPiece);
        const qint64 n = m_dataEnd - from;
        if (readAt(m_fd, tail.data(), n, from) != n) {
            *why = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        qint64 i = n;
        while (i > 0 && tail[size_t(i - 1)] == '\0')
            --i;
        m_dataEnd = from + i;
        if (i > 0)
            break;
    }
    if (m_kind == TReviewKind::SavedData && !findOrigin(why))
        return false;
    ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    m_chunkCount = (m_dataEnd - m_dataStart + m_chunkBytes - 1) / m_chunkBytes;
    for (int i = 0; i < kWorkers; ++i)
        m_workers.emplace_back([this] { work(); });
    return true;
}

bool TRecordingLoader::findOrigin(QString *why)
{
    std::vector<char> head(size_t(qMin(kOriginSearchBytes, m_dataEnd - m_dataStart)));
    if (readAt(m_fd, head.data(), qint64(head.size()), m_dataStart) != qint64(head.size())) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    TRowReader reader;
    TReviewRow row;
    const char *line = head.data();
    const char *end = head.data() + head.size();
    while (line < end) {
        const char *lineEnd = static_cast<const char *>(std::memchr(line, '\n', size_t(end - line)));
        if (!lineEnd)
            break;   // a row cut by the end of what was read is not trusted
        if (reader.ReadSavedDataRow(std::string_view(line, size_t(lineEnd - line)), &row) == TRowFault::None) {
            m_origin = row.Time;
            return true;
        }
        line = lineEnd + 1;
    }
    return true;   // no row to place: every row counts from 1970, and there may be none
}

void TRecordingLoader::work()
{
    lowerOwnPriority(kWorkerNice);
    std::vector<char> buffer;
    for (;;) {
        const qint64 index = m_next.fetch_add(1);
        if (index >= m_chunkCount)
            return;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_taken.wait(lock, [&] { return m_cancelled || index < m_takenCount + kChunksAhead; });
        }
        if (m_cancelled)
            return;
        std::unique_ptr<TParsedChunk> chunk = readChunk(m_fd, index, buffer);
        bool notify = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_ready[index] = std::move(chunk);
            notify = index == m_takenCount && !m_notified.exchange(true);
        }
        if (notify)
            emit ChunkReady();
    }
}

// The chunk's lines are those that start in [begin, end): after the first line end at or
// beyond begin - 1, up to the line end of the last one that starts before end, wherever that is.
std::unique_ptr<TParsedChunk> TRecordingLoader::freshChunk()
{
    std::unique_ptr<TParsedChunk> chunk;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_spare.empty()) {
            chunk = std::move(m_spare.back());
            m_spare.pop_back();
        }
    }
    if (!chunk)
        return std::make_unique<TParsedChunk>();
    // emptied with their capacity kept
    chunk->Rows.clear();
    for (std::vector<TRunPoint> &points : chunk->Points)
        points.clear();
    chunk->Events.clear();
    chunk->Gaps.clear();
    chunk->Setpoints.clear();
    chunk->NamedFaults.clear();
    chunk->Bytes = chunk->Lines = chunk->Faults = chunk->GoodRows = 0;
    chunk->FirstX = chunk->LastX = 0;
    chunk->FirstTime = TRowTime();
    chunk->Torn = false;
    chunk->ReadError.clear();
    return chunk;
}

void TRecordingLoader::Recycle(std::unique_ptr<TParsedChunk> chunk)
{
    if (!chunk)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_spare.push_back(std::move(chunk));
}

std::unique_ptr<TParsedChunk> TRecordingLoader::readChunk(int fd, qint64 index, std::vector<char> &buffer)
{
    std::unique_ptr<TParsedChunk> chunk = freshChunk();
    chunk->Index = index;
    const qint64 begin = m_dataStart + index * m_chunkBytes;
    const qint64 end = qMin(begin + m_chunkBytes, m_dataEnd);
    chunk->Bytes = end - begin;
    const qint64 lead = index == 0 ? 0 : 1;   // the byte before, to see whether a line starts at begin
    const qint64 origin = begin - lead;       // the file position of buffer[0]
    buffer.resize(size_t(end - origin));
    if (readAt(fd, buffer.data(), qint64(buffer.size()), origin) != qint64(buffer.size())) {
        chunk->ReadError = std::strerror(errno ? errno : EIO);
        return chunk;
    }
    qint64 first = 0;
    if (lead == 1) {
        const void *lineEnd = std::memchr(buffer.data(), '\n', buffer.size() - 1);
        if (!lineEnd)
            return chunk;   // no line starts here: the one that does lies in an earlier chunk
        first = static_cast<const char *>(lineEnd) - buffer.data() + 1;
    }
    qint64 complete = qint64(buffer.size());
    while (complete > first && buffer[size_t(complete - 1)] != '\n')
        --complete;
    // the last line started before end and may run past it: read on to its line end
    enum class Tail { Whole, Torn, TooLong } tail = Tail::Whole;
    if (complete < qint64(buffer.size())) {
        const qint64 lineStart = complete;
        for (;;) {
            const qint64 have = qint64(buffer.size());
            if (have - lineStart > kMaxRowBytes) {
                tail = Tail::TooLong;
                break;
            }
            if (origin + have >= m_dataEnd) {
                tail = Tail::Torn;
                break;
            }
            const qint64 more = qMin(kReadMore, m_dataEnd - (origin + have));
            buffer.resize(size_t(have + more));
            if (readAt(fd, buffer.data() + have, more, origin + have) != more) {
                chunk->ReadError = std::strerror(errno ? errno : EIO);
                return chunk;
            }
            const void *lineEnd = std::memchr(buffer.data() + have, '\n', size_t(more));
            if (lineEnd) {
                complete = static_cast<const char *>(lineEnd) - buffer.data() + 1;
                break;
            }
        }
    }
    TChunkParser parser(m_kind, m_origin.EpochMs);
    parser.Parse(buffer.data() + first, buffer.data() + complete, chunk.get());
    if (tail == Tail::TooLong)
        TChunkParser::AddFault(chunk.get(), TRowFault::TooLong);
    chunk->Torn = tail == Tail::Torn;
    return chunk;
}

std::unique_ptr<TParsedChunk> TRecordingLoader::Take()
{
    std::unique_ptr<TParsedChunk> chunk;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_ready.find(m_takenCount);
        if (it == m_ready.end()) {
            m_notified = false;
            return nullptr;
        }
        chunk = std::move(it->second);
        m_ready.erase(it);
        ++m_takenCount;
        // the next one may be ready already: say so again when it is asked for and is not
        m_notified = m_ready.count(m_takenCount) > 0;
    }
    m_taken.notify_all();
    return chunk;
}

bool TRecordingLoader::Done() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_takenCount >= m_chunkCount;
}

void TRecordingLoader::Cancel()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_cancelled = true;
    }
    m_taken.notify_all();
}
