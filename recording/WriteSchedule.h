// When the writer thread of a recording syncs its file to disk and checks that the file is
// still there. Pure: the thread passes its monotonic clock.
#pragma once

#include <cstdint>

// The writer writes what is pending this often, so a killed process loses at most the rows of
// the last interval and a little more: what was written is in the kernel's hands.
constexpr int64_t kWriteIntervalMs = 100;
// A sync at most this long after a write, so a power cut loses about a second.
constexpr int64_t kSyncIntervalMs = 1000;
// How often the file is looked for in its folder.
constexpr int64_t kCheckIntervalMs = 1000;

struct TWriteActions
{
    bool Sync;    // flush what was written to the disk
    bool Check;   // see that the file still has its name
};

class TWriteSchedule
{
public:
    // startMs: when the file was opened; its first lines are written but not yet synced.
    explicit TWriteSchedule(int64_t startMs);

    // After each round of the writer at nowMs, which wrote something or not.
    TWriteActions Step(int64_t nowMs, bool wrote);

private:
    int64_t m_lastSync;
    int64_t m_lastCheck;
    bool m_unsynced = true;
};
