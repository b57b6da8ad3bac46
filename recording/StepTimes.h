// Times on a monotonic millisecond clock (a bench program's) as wall-clock text, written as a
// recording's time column is: the steps file's start column.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>

class TStepTimes
{
public:
    TStepTimes() = default;
    // monotonicNowMs, on the clock to be converted, is the present instant of the wall clock.
    explicit TStepTimes(int64_t monotonicNowMs);

    // "2026-12-11T19:02:03.123+01:00" for a time on that clock.
    QString TextAt(int64_t monotonicMs) const;
    std::function<QString(int64_t)> Text() const;

private:
    int64_t m_monotonicMs = 0;
    int64_t m_wallMs = 0;
};
