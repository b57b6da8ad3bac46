// When the writer thread syncs and checks its file.
#include "recording/WriteSchedule.h"

TWriteSchedule::TWriteSchedule(int64_t startMs)
    : m_lastSync(startMs)
    , m_lastCheck(startMs)
{
}

TWriteActions TWriteSchedule::Step(int64_t nowMs, bool wrote)
{
    TWriteActions actions{false, false};
    // m_unsynced stays set until a sync and starts set, so the first lines are synced once a
    // second has passed even with no later write; a check is due every second whatever happened.
    m_unsynced = m_unsynced || wrote;
    if (m_unsynced && nowMs - m_lastSync >= kSyncIntervalMs) {
        actions.Sync = true;
        m_unsynced = false;
        m_lastSync = nowMs;
    }
    if (nowMs - m_lastCheck >= kCheckIntervalMs) {
        actions.Check = true;
        m_lastCheck = nowMs;
    }
    return actions;
}
