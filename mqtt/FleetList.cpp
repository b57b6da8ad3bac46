// The fleet's list.
#include "mqtt/FleetList.h"

#include <algorithm>

// Finds the bench by binary search on name, so m_benches stays sorted: lower_bound gives either
// the entry with that name or the place where a new one must go to keep the order.
bool TFleetList::Apply(const QString &bench, const TStatusMessage &status, int64_t nowMs, QTime localTime)
{
    auto it = std::lower_bound(m_benches.begin(), m_benches.end(), bench,
                               [](const TFleetBench &b, const QString &name) { return b.Name < name; });
    qsizetype i = it - m_benches.begin();
    if (it == m_benches.end() || it->Name != bench) {
        // Only a new name is refused at kMaxFleetBenches; benches already listed keep updating
        // once the list is full.
        if (m_benches.size() >= kMaxFleetBenches)
            return false;
        TFleetBench added;
        added.Name = bench;
        m_benches.insert(i, added);
        // The freshness is inserted at the same index as the bench, which keeps m_freshness
        // parallel to m_benches.
        m_freshness.insert(i, TBenchFreshness());
    }
    TFleetBench &entry = m_benches[i];
    TBenchFreshness &freshness = m_freshness[i];
    if (status.Online) {
        freshness.Heard(nowMs, localTime);
        entry.Status = status.Status;
    } else {
        freshness.Offline();
        entry.Status = TBenchStatus();
    }
    entry.HeardAt = nowMs;
    entry.HeardTime = localTime;
    // The freshness is worked out now, so a status shows online or offline at once instead of
    // waiting for the next Age.
    entry.Freshness = freshness.At(nowMs);
    return true;
}

QVector<QString> TFleetList::Age(int64_t nowMs)
{
    QVector<QString> changed;
    for (qsizetype i = 0; i < m_benches.size(); ++i) {
        const TFreshness now = m_freshness[i].At(nowMs);
        // Only a change of state or text counts. An online bench passing kStaleMs is named once,
        // and once more when it is heard again.
        if (now != m_benches[i].Freshness) {
            m_benches[i].Freshness = now;
            changed << m_benches[i].Name;
        }
    }
    return changed;
}
