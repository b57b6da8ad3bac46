// One row of a recording as a CSV line.
#include "recording/RecordRow.h"

#include <cmath>
#include <cstring>

// Every enumerator has its own case; the final return covers a value outside them, which gets the
// same empty cell as None.
const char *EventName(TRecordEvent event)
{
    switch (event) {
    case TRecordEvent::None: return "";
    case TRecordEvent::Start: return "start";
    case TRecordEvent::Stop: return "stop";
    case TRecordEvent::Setpoint: return "setpoint";
    case TRecordEvent::Config: return "config";
    case TRecordEvent::DeviceLost: return "device-lost";
    case TRecordEvent::DeviceBack: return "device-back";
    case TRecordEvent::SimulationOn: return "simulation-on";
    case TRecordEvent::SimulationOff: return "simulation-off";
    case TRecordEvent::Step: return "step";
    case TRecordEvent::Limit: return "limit";
    }
    return "";
}

void TRowFormatter::Append(QByteArray &out, const TRecordRow &row)
{
    // Grow once to the longest the row can be, write in place, then cut to what was written;
    // shrinking a QByteArray keeps its capacity.
    const qsizetype start = out.size();
    out.resize(start + qsizetype(MaxRowLength(row.Line.size())));
    char *const begin = out.data() + start;
    char *p = m_time.Write(begin, row.EpochMs, row.UtcOffsetSeconds);
    *p++ = ',';
    p = WriteMilliseconds(p, row.ElapsedMs);
    // Each channel gets its comma even when absent or NaN, so every row has the same number of
    // columns and a missing value is just an empty cell.
    for (int ch = 0; ch < kChannelCount; ++ch) {
        *p++ = ',';
        if (row.Values.Present[ch] && !std::isnan(row.Values.Value[ch]))
            p = WriteNumber(p, row.Values.Value[ch]);
    }
    *p++ = ',';
    // The digits are written by hand for the 1..99 a setpoint holds: 42 gives '4' then '2', and 7
    // gives '7'.
    if (IsSetPoint(row.Setpoint)) {
        if (row.Setpoint >= 10)
            *p++ = char('0' + row.Setpoint / 10);
        *p++ = char('0' + row.Setpoint % 10);
    }
    *p++ = ',';
    // The event name is copied without quoting; none of the names holds a comma.
    const char *event = EventName(row.Event);
    const size_t eventLength = std::strlen(event);
    std::memcpy(p, event, eventLength);
    p += eventLength;
    *p++ = ',';
    // Line goes last and through WriteTextField, since it may hold any bytes.
    p = WriteTextField(p, row.Line.data(), row.Line.size());
    *p++ = '\n';
    out.resize(start + qsizetype(p - begin));
}

