// A recording in progress: a CSV file created for it alone, rows queued from the
// user-interface thread without touching the disk, and a writer thread that writes them out,
// syncs and watches the file. Faults stop the recording and are reported on the owner's thread.
#pragma once

#include "config/ConfigData.h"
#include "recording/RecordRow.h"
#include "recording/RecordingClock.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

class TRecordingFile : public QObject
{
    Q_OBJECT

public:
    explicit TRecordingFile(QObject *parent = nullptr);
    // clock stamps the rows and names the file.
    explicit TRecordingFile(std::unique_ptr<TRecordingClock> clock, QObject *parent = nullptr);
    // Closes as Close does, without a stop row and without emitting Failed.
    ~TRecordingFile() override;

    // Creates folder and its parents if missing, then a new file in it named for the local
    // start time, never replacing one (see RecordingFileName); writes the header and the start
    // row carrying the configuration and setpoint (kNoSetPoint before the first byte sent).
    // False when there is no recording, with ErrorText() saying why and naming the file or
    // folder; nothing is left behind then. False too while a recording is open.
    bool Open(const QString &folder, const TConfigData &config, int32_t setpoint = kNoSetPoint);
    // The same into the file the user named, creating its folder if missing; an existing file is
    // never replaced: that is an error.
    bool OpenFile(const QString &file, const TConfigData &config, int32_t setpoint = kNoSetPoint);
    // The same with the start row's detail as text: a watcher records a bench whose
    // configuration it knows only as the ConfigText the bench sent.
    bool Open(const QString &folder, const QByteArray &startDetail, int32_t setpoint);

    // Rows, stamped with the clocks now. Ignored unless IsRecording(). They never wait for the
    // disk and make no system call: the text goes to memory that the writer thread takes.
    // line and detail may hold any bytes; they are copied before the call returns.
    void AppendLine(std::string_view line, const TLineReadings &values);
    void AppendEvent(TRecordEvent event, std::string_view detail = {});
    // A setpoint row; this and every later row carry setpoint.
    void AppendSetpoint(int32_t setpoint);
    // A config row carrying ConfigText(config).
    void AppendConfig(const TConfigData &config);

    // Adds a stop row with detail (when still recording), writes every row still pending,
    // syncs the file to disk and closes it; waits for all of that. False when writing failed:
    // then Failed has been emitted (now, if not before) and ErrorText() says why. True when
    // there was nothing open.
    bool Close(std::string_view detail = {});

    // Open and accepting rows: neither closed nor stopped by a fault.
    bool IsRecording() const;
    // The file's absolute path; empty before Open succeeds. Kept after Close.
    QString Path() const { return m_path; }
    // Rows queued after the header, the start row included.
    int64_t RowCount() const { return m_rowCount; }
    // Milliseconds since the recording started, on its clock that never jumps; 0 before.
    int64_t ElapsedMs() const;
    // Why Open failed or the recording stopped; empty when neither happened.
    QString ErrorText() const { return m_error; }

signals:
    // The recording stopped by itself: the disk is full, the file reached a size limit, was
    // removed, the file system went read-only... reason is short and names the file ("<path>:
    // disk full"). Rows written before the fault stay in the file, whole. Emitted once, on the
    // thread that owns this object; Close still has to be called.
    void Failed(const QString &reason);

private:
    // nameFor(startMs, offset, attempt) gives the path to try, or empty when there is none left.
    bool open(const QString &absoluteFolder, const QByteArray &startDetail, int32_t setpoint,
              const std::function<QString(int64_t, int32_t, int)> &nameFor);
    void append(TRecordRow &row);
    void run();                                      // the writer thread
    bool writeOut(const QByteArray &bytes);          // writer: all of it, or cut back and fail
    bool fileRemoved() const;                        // writer
    void fail(const QString &reason);                // any thread: stop taking rows, report
    void report();                                   // owner thread
    bool finish(bool emitFailure);
    void lockPending();
    void unlockPending();

    std::unique_ptr<TRecordingClock> m_clock;

    // Owner thread.
    TRowFormatter m_formatter;
    QString m_path;
    QString m_error;
    int64_t m_rowCount = 0;
    int32_t m_setpoint = kNoSetPoint;
    int64_t m_startMonotonicMs = 0;
    int64_t m_offsetSecond = INT64_MIN;   // wall-clock second m_offset was asked for
    int32_t m_offset = 0;
    bool m_reported = false;

    // Shared. Rows are appended to m_pending under a spin lock that the writer holds only to
    // swap buffers, so the user-interface thread never waits on the writer's system calls.
    std::atomic_flag m_pendingLock = ATOMIC_FLAG_INIT;
    QByteArray m_pending;
    std::atomic<bool> m_stopped{true};   // no more rows are taken
    std::mutex m_failureMutex;
    QString m_failure;                   // the first fault, already a message
    std::mutex m_wakeMutex;
    std::condition_variable m_wake;
    bool m_closing = false;              // guarded by m_wakeMutex

    // Writer thread, once started.
    std::thread m_writer;
    QByteArray m_writing;
    QByteArray m_nativePath;
    QByteArray m_nativeFolder;
    int m_fd = -1;
    int64_t m_fileEnd = 0;               // bytes in the file, always whole rows
};
