// The system's clocks for recordings.
#include "recording/RecordingClock.h"

#include "recording/CsvText.h"

#include <chrono>
#include <ctime>

int64_t TSystemClock::WallMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

int64_t TSystemClock::MonotonicMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int32_t TSystemClock::UtcOffsetSeconds(int64_t epochMs)
{
    // localtime_r, unlike localtime, does not look at the zone file again on every call
    const time_t second = time_t(EpochSecondOf(epochMs));
    tm local{};
    if (localtime_r(&second, &local) == nullptr)
        return 0;
    return int32_t(local.tm_gmtoff);
}
