// Freshness of a watched bench.
#include "mqtt/Freshness.h"

void TBenchFreshness::Heard(int64_t nowMs, QTime localTime)
{
    // Any state becomes Online here, including Offline and Waiting.
    m_state = TFreshnessState::Online;
    m_heardAt = nowMs;
    m_heardTime = localTime;
}

void TBenchFreshness::Offline()
{
    // Only the state changes; the last heard times are kept.
    m_state = TFreshnessState::Offline;
}

// Stale is never stored. m_state only holds Waiting, Online or Offline, and staleness is derived
// here from the time since the bench was last heard.
TFreshness TBenchFreshness::At(int64_t nowMs) const
{
    switch (m_state) {
    case TFreshnessState::Waiting:
        return {TFreshnessState::Waiting, QStringLiteral("waiting for the bench")};
    case TFreshnessState::Offline:
        return {TFreshnessState::Offline, QStringLiteral("offline")};
    case TFreshnessState::Online:
    case TFreshnessState::Stale:
        break;
    }
    // Example: heard at 10000 ms, so at 16000 ms the gap is 6000, which reaches kStaleMs and gives
    // stale. At 15999 ms the bench is still online.
    if (nowMs - m_heardAt >= kStaleMs)
        return {TFreshnessState::Stale, QStringLiteral("stale since ") + m_heardTime.toString(QStringLiteral("HH:mm:ss"))};
    return {TFreshnessState::Online, QStringLiteral("online")};
}
