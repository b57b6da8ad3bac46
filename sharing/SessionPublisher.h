// A bench run shared with other desks: a view of the session that hands the publisher every
// decoded line, every event a recording gets, the bench's status whenever it changes, and the
// step summaries when a program ends. It only reads the session; nothing comes back from the
// broker. Publishing never runs on the receive path's time: the publisher only copies.
#pragma once

#include "mqtt/BenchPublisher.h"
#include "recording/RecordingClock.h"

#include <QElapsedTimer>
#include <QObject>

class TBenchSession;

class TSessionPublisher : public QObject
{
    Q_OBJECT

public:
    TSessionPublisher(TBenchSession &session, const TBrokerSettings &settings, QObject *parent = nullptr);
    ~TSessionPublisher() override;

    TBenchPublisher *Publisher() const { return m_publisher; }
    QString Bench() const { return m_bench; }

private:
    void line();
    void event(TRecordEvent event, const QByteArray &detail);
    void status();
    void steps();
    // The line's or event's moment: wall clock with its offset, and the time since the recording
    // started (or, while none runs, since publishing began).
    template <typename T>
    void stamp(T &out);

    TBenchSession &m_session;
    TBenchPublisher *m_publisher;
    QString m_bench;
    TSystemClock m_clock;
    QElapsedTimer m_since;
    int64_t m_offsetSecond = INT64_MIN;   // the wall-clock second m_offset was asked for
    int32_t m_offset = 0;
};
