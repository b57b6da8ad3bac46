// The watched bench's time.
#include "windows/WatchedClock.h"

#include <algorithm>

void TWatchedClock::Set(int64_t epochMs, int32_t utcOffsetSeconds, int64_t elapsedMs)
{
    if (!m_set) {
        m_monotonicMs = m_system.MonotonicMs();
    } else {
        // the bench's elapsed time starts again with its recording: its wall clock steps then
        const int64_t step = elapsedMs >= m_elapsedMs ? elapsedMs - m_elapsedMs : epochMs - m_wallMs;
        m_monotonicMs += std::max<int64_t>(0, step);
    }
    m_set = true;
    m_wallMs = epochMs;
    m_offset = utcOffsetSeconds;
    m_elapsedMs = elapsedMs;
}

int64_t TWatchedClock::WallMs()
{
    return m_set ? m_wallMs : m_system.WallMs();
}

int64_t TWatchedClock::MonotonicMs()
{
    return m_set ? m_monotonicMs : m_system.MonotonicMs();
}

int32_t TWatchedClock::UtcOffsetSeconds(int64_t epochMs)
{
    return m_set ? m_offset : m_system.UtcOffsetSeconds(epochMs);
}
