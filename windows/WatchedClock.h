// The watched bench's own time, for what a watcher draws and records: each line or event sets it
// to the moment the bench stamped, so that chart points and recording rows carry the bench's
// times rather than the moment they came through the broker. Its monotonic time follows the
// bench's elapsed time, and where that starts again (the bench began a recording) the step of
// the bench's wall clock; it never goes back. Before the first Set it is the system's clock.
#pragma once

#include "recording/RecordingClock.h"

#include <cstdint>

class TWatchedClock : public TRecordingClock
{
public:
    void Set(int64_t epochMs, int32_t utcOffsetSeconds, int64_t elapsedMs);
    bool IsSet() const { return m_set; }

    int64_t WallMs() override;
    int64_t MonotonicMs() override;
    int32_t UtcOffsetSeconds(int64_t epochMs) override;

private:
    TSystemClock m_system;
    bool m_set = false;
    int64_t m_wallMs = 0;
    int32_t m_offset = 0;
    int64_t m_elapsedMs = 0;     // the bench's, as last set
    int64_t m_monotonicMs = 0;
};

// Another's clock lent to a recording file, which owns the clock it is given.
class TLentClock : public TRecordingClock
{
public:
    explicit TLentClock(TRecordingClock &clock) : m_clock(clock) {}
    int64_t WallMs() override { return m_clock.WallMs(); }
    int64_t MonotonicMs() override { return m_clock.MonotonicMs(); }
    int32_t UtcOffsetSeconds(int64_t epochMs) override { return m_clock.UtcOffsetSeconds(epochMs); }

private:
    TRecordingClock &m_clock;
};
