// Connection states.
#include "mqtt/LinkStatus.h"

#include <algorithm>

int RetryDelayMs(int failures, double jitter)
{
    constexpr double kSpread = 0.2;
    qint64 delay = kFirstRetryMs;
    // The loop stops at the cap, so a large failures count cannot overflow the doubling. Example:
    // 3 failures give 1000, 2000, then 4000 ms. Jitter 0 gives 3200 ms, 0.5 gives 4000 ms, and 1
    // gives 4800 ms.
    for (int i = 1; i < failures && delay < kMaxRetryMs; ++i)
        delay *= 2;
    delay = std::min<qint64>(delay, kMaxRetryMs);
    const double factor = 1.0 + kSpread * (2.0 * std::clamp(jitter, 0.0, 1.0) - 1.0);
    return int(double(delay) * factor);
}
