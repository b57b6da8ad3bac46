// A recording in progress: the file, its row queue and its writer thread.
#include "recording/RecordingFile.h"

#include "recording/ConfigText.h"
#include "recording/CsvText.h"
#include "recording/RecordingName.h"
#include "recording/WriteFault.h"
#include "recording/WriteSchedule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each queue buffer starts this large: a tenth of a second of rows at the fastest line rate
// (135 000 lines/s of about 100 bytes), so a recording does not grow its buffers after start.
constexpr qsizetype kInitialBufferBytes = 2 * 1024 * 1024;
// Rows waiting beyond this mean the disk has stalled; the recording stops rather than take
// all memory. Many seconds at the fastest line rate, days at 19200 baud.
constexpr qsizetype kMaxPendingBytes = 64 * 1024 * 1024;
// Numbered names tried after the plain one is taken.
constexpr int kMaxNameAttempts = 1000;

// Creates path and its missing parents; 0 or the error number.
int makeFolder(const QByteArray &path)
{
    // An existing path skips creation; otherwise each prefix that ends before a '/' is made in
    // turn, then the whole path, and EEXIST is fine. For "/a/b" that is mkdir("/a") then
    // mkdir("/a/b"), and starting at 1 keeps the empty prefix before a leading '/' out.
    struct stat st{};
    if (::stat(path.constData(), &st) != 0) {
        for (qsizetype i = 1; i <= path.size(); ++i) {
            if (i < path.size() && path[i] != '/')
                continue;
            if (::mkdir(path.left(i).constData(), 0777) != 0 && errno != EEXIST)
                return errno;
        }
        if (::stat(path.constData(), &st) != 0)
            return errno;
    }
    // A file that is not a folder at path gives ENOTDIR, which FaultReason turns into "not a
    // folder".
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

// Writes all of size bytes; on failure, error and how many were written.
bool writeAll(int fd, const char *data, size_t size, int &error, size_t &written)
{
    written = 0;
    while (written < size) {
        // Short writes loop on the rest and EINTR retries; written tells the caller how much
        // reached the file before a failure.
        const ssize_t n = ::write(fd, data + written, size - written);
        if (n > 0) {
            written += size_t(n);
        } else if (n == 0) {
            error = EIO;   // a regular file that takes nothing and says nothing
            return false;
        } else if (errno != EINTR) {
            error = errno;
            return false;
        }
    }
    return true;
}

} // namespace

TRecordingFile::TRecordingFile(QObject *parent)
    : TRecordingFile(std::make_unique<TSystemClock>(), parent)
{
}

TRecordingFile::TRecordingFile(std::unique_ptr<TRecordingClock> clock, QObject *parent)
    : QObject(parent)
    , m_clock(std::move(clock))
{
}

TRecordingFile::~TRecordingFile()
{
    // The writer thread must be joined before the members it uses go away; finish does that after
    // a last write and sync.
    finish(false);
}

bool TRecordingFile::Open(const QString &folder, const TConfigData &config, int32_t setpoint)
{
    return Open(folder, ConfigText(config), setpoint);
}

bool TRecordingFile::Open(const QString &folder, const QByteArray &startDetail, int32_t setpoint)
{
    const QString absoluteFolder = QDir(folder).absolutePath();
    // Attempt 1 is the plain name and later attempts the numbered ones; past kMaxNameAttempts the
    // empty string ends open's search.
    return open(absoluteFolder, startDetail, setpoint, [&absoluteFolder](int64_t startMs, int32_t offset, int attempt) {
        return attempt > kMaxNameAttempts
                   ? QString()
                   : absoluteFolder + QLatin1Char('/') + RecordingFileName(startMs, offset, attempt);
    });
}

bool TRecordingFile::OpenFile(const QString &file, const TConfigData &config, int32_t setpoint)
{
    const QFileInfo info(file);
    const QString path = info.absoluteFilePath();
    // Only attempt 1 yields a name, so a file already at path ends the search at once.
    return open(info.absolutePath(), ConfigText(config), setpoint,
                [&path](int64_t, int32_t, int attempt) { return attempt == 1 ? path : QString(); });
}

bool TRecordingFile::open(const QString &absoluteFolder, const QByteArray &configText, int32_t setpoint,
                          const std::function<QString(int64_t, int32_t, int)> &nameFor)
{
    // A writer that is still joinable means the last recording was not finished, so its state must
    // not be reset below.
    if (m_writer.joinable()) {
        m_error = FaultMessage(m_path, QStringLiteral("already recording"));
        return false;
    }
    // Everything a previous recording left is reset, so the same object can record again after
    // Close.
    m_path.clear();
    m_error.clear();
    m_failure.clear();
    m_reported = false;
    m_rowCount = 0;
    m_setpoint = setpoint;

    m_nativeFolder = QFile::encodeName(absoluteFolder);
    if (const int error = makeFolder(m_nativeFolder)) {
        m_error = FaultMessage(absoluteFolder, FaultReason(error));
        return false;
    }

    // The start time names the file and stamps the start row; its second and offset prime the
    // cache that append uses.
    const int64_t startMs = m_clock->WallMs();
    m_offsetSecond = EpochSecondOf(startMs);
    m_offset = m_clock->UtcOffsetSeconds(startMs);
    QString path;
    int fd = -1;
    // O_EXCL makes the create fail with EEXIST on a taken name, which moves on to the next
    // attempt; any other error ends Open. The loop stops on the first file made or the first empty
    // name.
    for (int attempt = 1; fd < 0; ++attempt) {
        const QString candidate = nameFor(startMs, m_offset, attempt);
        if (candidate.isEmpty())
            break;
        path = candidate;
        // never over an existing file: a recording is never lost to another
        fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            m_error = FaultMessage(path, FaultReason(errno));
            return false;
        }
    }
    if (fd < 0) {
        // If the last name tried is attempt 1's, only one name was on offer, so the file exists;
        // otherwise every numbered name was taken.
        m_error = FaultMessage(path, QString::fromLatin1(path == nameFor(startMs, m_offset, 1) ? kReasonExists
                                                                                             : kReasonNoFreeName));
        return false;
    }
    // Elapsed time counts from here, so the start row, whose ElapsedMs stays 0, and the later rows
    // share one origin.
    m_startMonotonicMs = m_clock->MonotonicMs();

    // The header and the start row go out at once, so a file that cannot take even those is
    // an error here rather than a recording that fails later.
    QByteArray first = kRecordingHeader;
    TRecordRow start;
    start.EpochMs = startMs;
    start.UtcOffsetSeconds = m_offset;
    start.Setpoint = m_setpoint;
    start.Event = TRecordEvent::Start;
    start.Line = std::string_view(configText.constData(), size_t(configText.size()));
    m_formatter.Append(first, start);
    int error = 0;
    size_t written = 0;
    const QByteArray nativePath = QFile::encodeName(path);
    // Close comes before unlink, and O_EXCL made the name this object's own, so removing it cannot
    // remove another file.
    if (!writeAll(fd, first.constData(), size_t(first.size()), error, written)) {
        ::close(fd);
        ::unlink(nativePath.constData());
        m_error = FaultMessage(path, FaultReason(error));
        return false;
    }

    // Members are set only after the header is written, so after a failed Open m_path stays empty
    // and ElapsedMs gives 0.
    m_path = path;
    m_nativePath = nativePath;
    m_fd = fd;
    // m_fileEnd must count every byte in the file so that writeOut can truncate back to a whole
    // row.
    m_fileEnd = first.size();
    m_rowCount = 1;
    m_pending.reserve(kInitialBufferBytes);
    m_writing.reserve(kInitialBufferBytes);
    m_closing = false;
    m_stopped.store(false);
    m_writer = std::thread(&TRecordingFile::run, this);
    return true;
}

bool TRecordingFile::IsRecording() const
{
    return m_writer.joinable() && !m_stopped.load(std::memory_order_relaxed);
}

void TRecordingFile::AppendLine(std::string_view line, const TLineReadings &values)
{
    TRecordRow row;
    row.Values = values;
    row.Line = line;
    append(row);
}

void TRecordingFile::AppendEvent(TRecordEvent event, std::string_view detail)
{
    TRecordRow row;
    row.Event = event;
    row.Line = detail;
    append(row);
}

void TRecordingFile::AppendSetpoint(int32_t setpoint)
{
    // Checked here as well, so the stored setpoint does not change while nothing records; it is
    // set before the event so the setpoint row carries the new value.
    if (!IsRecording())
        return;
    m_setpoint = setpoint;
    AppendEvent(TRecordEvent::Setpoint);
}

void TRecordingFile::AppendConfig(const TConfigData &config)
{
    if (!IsRecording())
        return;
    const QByteArray text = ConfigText(config);
    AppendEvent(TRecordEvent::Config, std::string_view(text.constData(), size_t(text.size())));
}

void TRecordingFile::append(TRecordRow &row)
{
    if (!IsRecording())
        return;
    // The zone offset is asked for only when the wall-clock second changes: rows at 12:00:00.100
    // and 12:00:00.900 share one call, and a row at 12:00:01.000 makes the next.
    row.EpochMs = m_clock->WallMs();
    const int64_t second = EpochSecondOf(row.EpochMs);
    if (second != m_offsetSecond) {
        m_offset = m_clock->UtcOffsetSeconds(row.EpochMs);
        m_offsetSecond = second;
    }
    row.UtcOffsetSeconds = m_offset;
    row.ElapsedMs = m_clock->MonotonicMs() - m_startMonotonicMs;
    row.Setpoint = m_setpoint;

    // Only formatting happens under the spin lock; the size is read inside it because the writer
    // may swap the buffer right after.
    lockPending();
    m_formatter.Append(m_pending, row);
    const qsizetype pending = m_pending.size();
    unlockPending();
    ++m_rowCount;
    // The row that crossed the limit is already queued; fail stops later rows through m_stopped.
    if (pending > kMaxPendingBytes)
        fail(FaultMessage(m_path, QString::fromLatin1(kReasonBacklog)));
}

void TRecordingFile::lockPending()
{
    // Busy-waits without yielding, since the writer holds the flag only for a buffer swap; acquire
    // here pairs with the release in unlockPending and in run.
    while (m_pendingLock.test_and_set(std::memory_order_acquire)) {
    }
}

void TRecordingFile::unlockPending()
{
    m_pendingLock.clear(std::memory_order_release);
}

bool TRecordingFile::Close(std::string_view detail)
{
    if (IsRecording())
        AppendEvent(TRecordEvent::Stop, detail);
    return finish(true);
}

bool TRecordingFile::finish(bool emitFailure)
{
    // With no writer to join, the result is whatever fault the last recording kept: true if none.
    if (!m_writer.joinable())
        return m_failure.isEmpty();
    {
        // m_closing is set under the mutex the writer waits with, so the notify cannot slip
        // between its predicate check and its sleep.
        std::lock_guard<std::mutex> lock(m_wakeMutex);
        m_closing = true;
    }
    m_wake.notify_one();
    // join returns once the writer's last round has written every row queued before m_closing was
    // set, synced and closed the file, or once it stopped on a fault.
    m_writer.join();
    m_stopped.store(true);
    m_pending = QByteArray();   // gives the buffers back
    m_writing = QByteArray();

    QString failure;
    {
        std::lock_guard<std::mutex> lock(m_failureMutex);
        failure = m_failure;
    }
    if (failure.isEmpty())
        return true;
    m_error = failure;
    // m_reported is shared with report, so Failed is emitted once, whether the queued report or
    // finish gets there first.
    if (emitFailure && !m_reported) {
        m_reported = true;
        emit Failed(failure);
    }
    return false;
}

void TRecordingFile::fail(const QString &reason)
{
    {
        std::lock_guard<std::mutex> lock(m_failureMutex);
        // Only the first fault is kept; a later one from either thread changes nothing and queues
        // no second report.
        if (!m_failure.isEmpty())
            return;
        m_failure = reason;
    }
    m_stopped.store(true);
    // Queued, so report and with it Failed run on this object's thread from its event loop,
    // whichever thread found the fault.
    QMetaObject::invokeMethod(this, &TRecordingFile::report, Qt::QueuedConnection);
}

void TRecordingFile::report()
{
    QString failure;
    {
        std::lock_guard<std::mutex> lock(m_failureMutex);
        failure = m_failure;
    }
    if (failure.isEmpty() || m_reported)
        return;
    m_error = failure;
    m_reported = true;
    emit Failed(failure);
}

void TRecordingFile::run()
{
    // Each round waits up to kWriteIntervalMs or until closing, swaps the buffers, writes, then
    // syncs and checks as the schedule says; the schedule's times come from the system's monotonic
    // clock.
    TWriteSchedule schedule(TSystemClock().MonotonicMs());
    bool closing = false;
    bool folderSynced = false;
    while (!closing) {
        {
            std::unique_lock<std::mutex> lock(m_wakeMutex);
            m_wake.wait_for(lock, std::chrono::milliseconds(kWriteIntervalMs), [this] { return m_closing; });
            // closing is read before the swap below, so the final round writes every row appended
            // before finish set m_closing, the stop row among them.
            closing = m_closing;
        }
        while (m_pendingLock.test_and_set(std::memory_order_acquire))
            std::this_thread::yield();
        m_pending.swap(m_writing);
        m_pendingLock.clear(std::memory_order_release);

        const bool wrote = !m_writing.isEmpty();
        // A write fault has already called fail; leaving the loop closes the file, and rows still
        // pending are never written.
        if (wrote && !writeOut(m_writing))
            break;
        m_writing.resize(0);   // keeps its capacity

        const TWriteActions due = schedule.Step(TSystemClock().MonotonicMs(), wrote);
        // The closing round always syncs, so Close returns with everything on disk.
        if (due.Sync || closing) {
            if (::fdatasync(m_fd) != 0) {
                fail(FaultMessage(m_path, FaultReason(errno)));
                break;
            }
            // The folder is synced once, after the first file sync; failing to open it is not a
            // fault.
            if (!folderSynced) {
                // the new file's name must survive a power cut as well as its rows
                const int folder = ::open(m_nativeFolder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                if (folder >= 0) {
                    ::fsync(folder);
                    ::close(folder);
                }
                folderSynced = true;
            }
        }
        if (due.Check && fileRemoved()) {
            fail(FaultMessage(m_path, QString::fromLatin1(kReasonRemoved)));
            break;
        }
    }
    ::close(m_fd);
    m_fd = -1;
}

bool TRecordingFile::writeOut(const QByteArray &bytes)
{
    int error = 0;
    size_t written = 0;
    if (writeAll(m_fd, bytes.constData(), size_t(bytes.size()), error, written)) {
        m_fileEnd += bytes.size();
        return true;
    }
    // A row cut by the fault is taken back, so the file ends with a whole row.
    const void *lastEnd = written > 0 ? ::memrchr(bytes.constData(), '\n', written) : nullptr;
    // Only the bytes up to the last newline among those written are kept: 250 written with the
    // last '\n' at index 199 gives whole 200, and the file is cut to m_fileEnd + 200; no newline
    // gives 0, which cuts back to where this write began.
    const int64_t whole = lastEnd ? static_cast<const char *>(lastEnd) - bytes.constData() + 1 : 0;
    if (int64_t(written) != whole && ::ftruncate(m_fd, m_fileEnd + whole) != 0) {
        // nothing more can be done; the reason below is what the user needs
    }
    m_fileEnd += whole;
    fail(FaultMessage(m_path, FaultReason(error)));
    return false;
}

bool TRecordingFile::fileRemoved() const
{
    struct stat byFd{};
    if (::fstat(m_fd, &byFd) != 0)
        return false;
    // A link count of 0 means the open file has lost its last name.
    if (byFd.st_nlink == 0)
        return true;
    struct stat byPath{};
    // Only a missing name counts as removal; other stat errors do not stop the recording.
    if (::stat(m_nativePath.constData(), &byPath) != 0)
        return errno == ENOENT || errno == ENOTDIR;
    // A different device or inode means the name now leads to a file other than the one being
    // written.
    return byPath.st_dev != byFd.st_dev || byPath.st_ino != byFd.st_ino;
}

int64_t TRecordingFile::ElapsedMs() const
{
    // m_path is kept after Close, so this keeps growing after the recording ends.
    return m_path.isEmpty() ? 0 : m_clock->MonotonicMs() - m_startMonotonicMs;
}
