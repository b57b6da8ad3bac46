// A watcher's recording of the bench it watches, with the recording's contract as it stands: the
// same header and rows a live recording of that bench has (time, elapsed, readings, set-point,
// event, line), stamped with the bench's own times (WatchedClock.h), into recordings/BENCH/ in
// the program's folder under the usual name. A reading row's line is empty (the bench sends its
// readings, not its raw lines); the bench's own start and stop rows are not copied, as this file
// has its own; every other event row is.
#pragma once

#include "mqtt/BenchMessages.h"

#include <QObject>
#include <QString>

class TRecordingFile;
class TWatchedClock;

class TWatchRecording : public QObject
{
    Q_OBJECT

public:
    // clock: the watcher's, set to each line or event before it is handed here.
    explicit TWatchRecording(TWatchedClock &clock, QObject *parent = nullptr);
    ~TWatchRecording() override;

    // A new file in folder/recordings/bench/; its start row carries configText (the bench's
    // configuration as its status told it) and setpoint. False, with *why, when there is none.
    bool Start(const QString &folder, const QString &bench, const QByteArray &configText, int32_t setpoint,
               QString *why);
    void Stop(const char *detail);
    bool IsRecording() const;
    TRecordingFile *File() const { return m_file; }
    // The file recorded to, or last recorded to; empty before the first.
    QString Path() const { return m_path; }

    void Line(const TBenchLine &line);
    void Event(const TBenchEvent &event);

signals:
    // The file stopped by itself (disk full, ...): reason names it.
    void Failed(const QString &reason);

private:
    TWatchedClock &m_clock;
    TRecordingFile *m_file = nullptr;
    QString m_path;
};
