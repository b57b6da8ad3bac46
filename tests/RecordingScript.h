// Real recordings for the review's tests, written by the recorder's own TRecordingFile on clocks
// the test moves: rows of readings, events and set-points at the times a script gives them.
#pragma once

#include "recording/RecordingClock.h"
#include "recording/RecordingFile.h"
#include "recording/RecordingHeader.h"

#include <QDateTime>
#include <QtTest>

#include <memory>
#include <string>

class RecordingScript
{
public:
    // The recording starts at the UTC instant startUtcMs, in a zone offsetSeconds east of UTC.
    explicit RecordingScript(qint64 startUtcMs = QDateTime(QDate(2026, 12, 12), QTime(14, 19, 30, 644), Qt::UTC)
                                                     .toMSecsSinceEpoch(),
                             int offsetSeconds = 3600)
        : m_clock(std::make_shared<State>()),
          m_file(std::make_unique<Clock>(m_clock))
    {
        m_clock->wallMs = startUtcMs;
        m_clock->offset = offsetSeconds;
    }

    // Into file, which must not exist; a failure fails the test.
    void Open(const QString &file, const TConfigData &config)
    {
        QVERIFY2(m_file.OpenFile(file, config), qPrintable(m_file.ErrorText()));
    }
    void Advance(qint64 ms)
    {
        m_clock->wallMs += ms;
        m_clock->monotonicMs += ms;
    }
    // A multi-field line carrying every channel given (NaN: not carried).
    void Line(double v, double a, double rpm, double c, const std::string &raw = "V00124A00139R00600C00220")
    {
        TLineReadings readings;
        const double values[] = {v, a, rpm, c};
        for (int ch = 0; ch < kChannelCount; ++ch) {
            readings.Present[ch] = !std::isnan(values[ch]);
            readings.Value[ch] = readings.Present[ch] ? values[ch] : 0;
        }
        m_file.AppendLine(raw, readings);
    }
    void Event(TRecordEvent event, const std::string &detail = {}) { m_file.AppendEvent(event, detail); }
    void Setpoint(int setpoint) { m_file.AppendSetpoint(setpoint); }
    // With a stop row carrying detail.
    void Close(const char *detail = "stopped by the user") { QVERIFY(m_file.Close(detail)); }
    TRecordingFile &File() { return m_file; }

private:
    struct State
    {
        qint64 wallMs = 0;
        qint64 monotonicMs = 0;
        int offset = 0;
    };
    class Clock : public TRecordingClock
    {
    public:
        explicit Clock(std::shared_ptr<State> state) : m_state(std::move(state)) {}
        int64_t WallMs() override { return m_state->wallMs; }
        int64_t MonotonicMs() override { return m_state->monotonicMs; }
        int32_t UtcOffsetSeconds(int64_t) override { return m_state->offset; }

    private:
        std::shared_ptr<State> m_state;
    };

    std::shared_ptr<State> m_clock;
    TRecordingFile m_file;
};

// A long recording written straight through the recorder's row formatter, far faster than
// through the file's writer thread: a start row, then rows lines of every channel msPerLine
// apart (V, A, RPM and C vary with the row), then a stop row.
inline void WriteLongRecording(const QString &path, qint64 rows, qint64 msPerLine = 4)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    const qint64 start = QDateTime(QDate(2026, 12, 12), QTime(8, 0), Qt::UTC).toMSecsSinceEpoch();
    TRowFormatter formatter;
    QByteArray out(kRecordingHeader);
    TRecordRow row;
    row.EpochMs = start;
    row.UtcOffsetSeconds = 3600;
    row.Event = TRecordEvent::Start;
    row.Line = "COM1 19200 8N1 multi-field; V x0.1 1 dec; A x0.01 2 dec; RPM x1 0 dec; C x0.1 1 dec";
    formatter.Append(out, row);
    row.Event = TRecordEvent::None;
    row.Setpoint = 40;
    row.Line = "V00124A00139R00600C00220";
    for (qint64 i = 0; i < rows; ++i) {
        row.EpochMs = start + i * msPerLine;
        row.ElapsedMs = i * msPerLine;
        row.Values.Value[0] = 12.0 + double(i % 7) / 10;
        row.Values.Value[1] = 1.0 + double(i % 13) / 100;
        row.Values.Value[2] = double(600 + i % 1000);
        row.Values.Value[3] = 20.0 + double(i % 50) / 10;
        for (bool &present : row.Values.Present)
            present = true;
        formatter.Append(out, row);
        if (out.size() > (1 << 22)) {
            QCOMPARE(file.write(out), out.size());
            out.clear();
        }
    }
    row.Event = TRecordEvent::Stop;
    row.Line = "stopped by the user";
    row.Values = TLineReadings();
    formatter.Append(out, row);
    QCOMPARE(file.write(out), out.size());
}
