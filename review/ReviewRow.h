// One row of a file under review, read from its text: a recording's row (time, elapsed, readings,
// set-point, event, line) or a row of the chart's saved data (time and readings). Pure and
// allocation-free for rows of readings; it accepts what the recorder writes and what a
// spreadsheet makes of it when it saves the file again (quoted fields, a carriage return before
// the line end), and names what is wrong with anything else.
#pragma once

#include "acquisition/Channel.h"
#include "recording/RecordRow.h"

#include <cstdint>
#include <string>
#include <string_view>

// A wall-clock instant as a recording's time column gives it.
struct TRowTime
{
    int64_t EpochMs = 0;            // ms since 1970-01-01 00:00 UTC
    int32_t UtcOffsetSeconds = 0;   // east of UTC positive; 0 for a time given in UTC
};

struct TReviewRow
{
    TRowTime Time;
    double ElapsedSeconds = 0;        // a recording's elapsed_s; 0 for saved data
    double Value[kChannelCount] = {};
    bool Present[kChannelCount] = {};
    int32_t Setpoint = kNoSetPoint;   // 1..99, or kNoSetPoint for an empty cell
    TRecordEvent Event = TRecordEvent::None;
    std::string_view Detail;          // an event's line field, unquoted, its \xHH escapes kept
};

// Why a row cannot be read; None when it can.
enum class TRowFault {
    None,
    FieldCount,     // not the number of fields of the file's header
    Quoting,        // a quoted field without its closing quote, or text after it
    Time,           // the time is no date and time
    Elapsed,        // elapsed_s is no finite number
    Value,          // a reading is neither empty nor a finite number
    Setpoint,       // neither empty nor a whole number 1..99
    Event,          // an event name the recorder does not write
    Control,        // a NUL or another control byte: no text the recorder writes
    TooLong,        // longer than any row the recorder writes
};

// Short words for a fault: "wrong number of fields", "bad time", ...
const char *RowFaultText(TRowFault fault);

// "2026-12-12T15:19:30.644+01:00" as the recorder writes it, and what a spreadsheet may write
// for it: without milliseconds, with 'Z' or no offset (then taken as UTC+0), a space for the 'T'.
bool ReadRowTime(std::string_view text, TRowTime *time);

// The event of an event column's text ("" is None); false for a name the recorder never writes.
bool ReadEventName(std::string_view text, TRecordEvent *event);

// Undoes the recording's escaping of free text: "\xHH" is the byte HH; other bytes stand.
std::string UnescapeDetail(std::string_view text);

// Reads rows of one file. Keeps a scratch buffer for quoted fields, so one reader serves many
// rows; row.Detail points into the line or into that buffer and lives until the next call.
class TRowReader
{
public:
    // line: without its '\n'; a '\r' before it is allowed and dropped.
    TRowFault ReadRecordingRow(std::string_view line, TReviewRow *row);
    TRowFault ReadSavedDataRow(std::string_view line, TReviewRow *row);

private:
    static constexpr int kMaxFields = 9;
    // Splits line into at most count fields; false and *fault when it has another number or a
    // quoted field is broken. The last field takes the rest of the line.
    bool split(std::string_view line, int count, TRowFault *fault);

    std::string_view m_fields[kMaxFields];
    std::string m_scratch;
};
