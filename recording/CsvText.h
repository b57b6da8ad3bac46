// The text pieces of a recording's CSV rows, written straight into a caller's buffer without
// allocating: local date and time with milliseconds and UTC offset, shortest round-trip numbers,
// and free text escaped so that every file is ASCII and quoted as RFC 4180 wants.
#pragma once

#include <cstddef>
#include <cstdint>

// Broken-down local date and time of an instant.
struct TLocalTime
{
    int64_t Year;
    int Month;    // 1..12
    int Day;      // 1..31
    int Hour;
    int Minute;
    int Second;
    int Millisecond;
};

// epochMs: milliseconds since 1970-01-01 00:00 UTC; offsetSeconds: the zone's offset, east of
// UTC positive. Any instant, before 1970 as well.
TLocalTime LocalTimeOf(int64_t epochMs, int32_t offsetSeconds);

// The second since 1970 that holds epochMs: rounded down, also before 1970.
int64_t EpochSecondOf(int64_t epochMs);

// Writes "2026-12-11T19:02:03.123+01:00". The text of the second and of the offset is kept, so
// rows within one second only add their milliseconds. The offset is written in whole minutes
// (only historical zones have seconds in theirs).
class TTimeText
{
public:
    // Longest text Write produces, with room to spare: any int64_t instant has a year of at
    // most nine digits and a sign.
    static constexpr int kMaxLength = 40;

    char *Write(char *out, int64_t epochMs, int32_t offsetSeconds);

private:
    static constexpr int kSecondTextSize = 32;
    static constexpr int kOffsetTextLength = 6;   // "+HH:MM"

    int64_t m_second = INT64_MIN;   // epoch second the cached texts are for
    int32_t m_offset = 0;
    char m_secondText[kSecondTextSize] = {};      // "YYYY-MM-DDTHH:MM:SS."
    int m_secondLength = 0;
    char m_offsetText[kOffsetTextLength] = {};
};

// Longest text WriteNumber produces ("-1.7976931348623157e+308" is 24 characters).
constexpr int kMaxNumberLength = 32;

// The shortest text that reads back to the same double, '.' as decimal point in every locale
// ("0.1", "1800", "1e-05", "-1.7976931348623157e+308"); infinities are "inf" and "-inf".
char *WriteNumber(char *out, double v);

// Seconds with three decimals: 1234567 ms is "1234.567", -5 ms is "-0.005".
char *WriteMilliseconds(char *out, int64_t ms);

// How much WriteTextField may write for a text of length bytes.
constexpr size_t MaxTextFieldLength(size_t length)
{
    return 4 * length + 2;
}

// Writes a free-text field: every byte outside 0x20..0x7E and the backslash itself become
// "\xHH" (upper-case hex), then the whole is quoted when it holds a comma or a double quote,
// double quotes doubled.
char *WriteTextField(char *out, const char *text, size_t length);
