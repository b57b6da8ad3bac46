// Whether a watched bench is heard from: online while its messages come (its status comes again
// every two seconds even when nothing else does), stale once they stop for kStaleMs, offline
// when the broker says so with the bench's last will or the bench said goodbye. Pure: the
// watcher gives the times.
#pragma once

#include <QString>
#include <QTime>

#include <cstdint>

// Three status heartbeats missed (TPublishTuning::HeartbeatMs is 2 s).
constexpr int kStaleMs = 6000;

enum class TFreshnessState { Waiting, Online, Stale, Offline };

struct TFreshness
{
    TFreshnessState State = TFreshnessState::Waiting;
    // "waiting for the bench", "online", "stale since 15:19:42" (the last message), "offline"
    QString Text;

    bool operator==(const TFreshness &o) const { return State == o.State && Text == o.Text; }
    bool operator!=(const TFreshness &o) const { return !(*this == o); }
};

class TBenchFreshness
{
public:
    // A message of the bench at nowMs (monotonic), localTime the watcher's time of day then.
    void Heard(int64_t nowMs, QTime localTime);
    // Its status said offline.
    void Offline();
    TFreshness At(int64_t nowMs) const;

private:
    TFreshnessState m_state = TFreshnessState::Waiting;
    int64_t m_heardAt = 0;
    QTime m_heardTime;
};
