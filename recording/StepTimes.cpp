// Times on a monotonic clock as wall-clock text.
#include "recording/StepTimes.h"

#include "recording/CsvText.h"
#include "recording/RecordingClock.h"

TStepTimes::TStepTimes(int64_t monotonicNowMs)
    : m_monotonicMs(monotonicNowMs), m_wallMs(TSystemClock().WallMs())
{
}

QString TStepTimes::TextAt(int64_t monotonicMs) const
{
    // The wall time is the paired wall reading plus the monotonic distance: built at 5000 ms,
    // TextAt(6500) gives that wall time plus 1500 ms, with the zone offset asked for at that
    // instant.
    const int64_t wall = m_wallMs + (monotonicMs - m_monotonicMs);
    TTimeText text;
    char buffer[TTimeText::kMaxLength];
    const char *end = text.Write(buffer, wall, TSystemClock().UtcOffsetSeconds(wall));
    return QString::fromLatin1(buffer, int(end - buffer));
}

std::function<QString(int64_t)> TStepTimes::Text() const
{
    const TStepTimes copy = *this;
    // The lambda holds its own copy, so it can outlive this object.
    return [copy](int64_t ms) { return copy.TextAt(ms); };
}
