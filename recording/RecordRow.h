// One row of a recording and its CSV text. Pure: the recording file stamps rows and hands the
// text to its writer thread; the chart export uses the same number and time formats.
#pragma once

#include "acquisition/Channel.h"
#include "acquisition/SetPoint.h"
#include "acquisition/Decoder.h"
#include "recording/CsvText.h"
#include "recording/RecordingHeader.h"

#include <QByteArray>

#include <cstdint>
#include <string_view>

// What a row records. None is a decoded line; the others are events.
enum class TRecordEvent {
    None,
    Start,
    Stop,
    Setpoint,
    Config,
    DeviceLost,
    DeviceBack,
    SimulationOn,
    SimulationOff,
    Step,
    Limit,
};

// The event column's text: "" for None, else "start", "stop", "setpoint", "config",
// "device-lost", "device-back", "simulation-on", "simulation-off", "step", "limit".
const char *EventName(TRecordEvent event);

// Where recordings go, in the program's folder, unless the user names a file.
constexpr const char *kRecordingsFolder = "recordings";

struct TRecordRow
{
    int64_t EpochMs = 0;             // wall clock: ms since 1970-01-01 00:00 UTC
    int32_t UtcOffsetSeconds = 0;    // local zone's offset at EpochMs, east of UTC positive
    int64_t ElapsedMs = 0;           // since the recording started, from a monotonic clock
    TLineReadings Values;
    int32_t Setpoint = kNoSetPoint;  // last byte sent, 1..99; anything else writes an empty cell
    TRecordEvent Event = TRecordEvent::None;
    std::string_view Line;           // the raw line, or the event's detail; any bytes
};

// Appends rows as CSV lines. Keeps the text of the current second, so it is meant to live as
// long as the recording; appending allocates only when out has to grow.
class TRowFormatter
{
public:
    // Longest text of a row whose Line has length bytes.
    static constexpr size_t MaxRowLength(size_t length)
    {
        return kMaxFixedLength + MaxTextFieldLength(length);
    }

    void Append(QByteArray &out, const TRecordRow &row);

private:
    // Everything but the line field: time, elapsed, four numbers, set-point, event, the commas
    // and the line end.
    static constexpr size_t kMaxFixedLength =
        TTimeText::kMaxLength + 32 + kChannelCount * kMaxNumberLength + 2 + 16 + 9;

    TTimeText m_time;
};
