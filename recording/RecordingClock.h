// The clocks a recording stamps its rows with: wall clock, its zone offset, and a monotonic
// clock for the elapsed time. Tests give a clock of their own.
#pragma once

#include <cstdint>

class TRecordingClock
{
public:
    virtual ~TRecordingClock() = default;
    // Milliseconds since 1970-01-01 00:00 UTC.
    virtual int64_t WallMs() = 0;
    // Milliseconds from any fixed start; never goes back.
    virtual int64_t MonotonicMs() = 0;
    // The local zone's offset from UTC at epochMs, east positive. Asked once per wall-clock
    // second that has rows.
    virtual int32_t UtcOffsetSeconds(int64_t epochMs) = 0;
};

// The system's clocks and local time zone. None of them makes a system call once the zone is
// loaded, so rows can be stamped on the user-interface thread at any rate.
class TSystemClock : public TRecordingClock
{
public:
    int64_t WallMs() override;
    int64_t MonotonicMs() override;
    int32_t UtcOffsetSeconds(int64_t epochMs) override;
};
