// The text pieces of a recording's CSV rows.
#include "recording/CsvText.h"

#include <charconv>
#include <cstring>

namespace {

constexpr int64_t kMsPerSecond = 1000;
constexpr int64_t kSecondsPerDay = 86400;
constexpr int kSecondsPerHour = 3600;
constexpr int kSecondsPerMinute = 60;

// Division rounded toward minus infinity, where C++ truncates toward zero: floorDiv(-1500, 1000)
// gets q -1, the remainder is non-zero and the signs differ, so -2.
int64_t floorDiv(int64_t a, int64_t b)
{
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Civil date of a day count since 1970-01-01 in the proleptic Gregorian calendar (the
// well-known era arithmetic: 400-year eras of 146 097 days, years starting in March).
void civilFromDays(int64_t days, int64_t &year, int &month, int &day)
{
    // Starting the count in March makes the leap day the last day of each counted year, so the
    // month arithmetic below needs no leap test.
    days += 719468;   // days from 0000-03-01 to 1970-01-01
    const int64_t era = floorDiv(days, 146097);
    const int64_t dayOfEra = days - era * 146097;
    // Year within the era, 0..399, after taking out the leap days that fall at the 4, 100 and 400
    // year points.
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Month index 0 is March and 11 February; day 0 (1970-01-01) traces to dayOfYear 306 and index
    // 10, so month 1, and year 1969 + 1 because January belongs to the next civil year.
    const int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
    day = int(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
    month = int(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
    year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

char *twoDigits(char *out, int v)
{
    out[0] = char('0' + v / 10);
    out[1] = char('0' + v % 10);
    return out + 2;
}

char *threeDigits(char *out, int v)
{
    out[0] = char('0' + v / 100);
    out[1] = char('0' + v / 10 % 10);
    out[2] = char('0' + v % 10);
    return out + 3;
}

// Byte classes of free text.
enum : uint8_t { cPlain = 0, cEscape = 1, cComma = 2, cQuote = 3 };

// Filled at compile time: control bytes, bytes above 0x7E and the backslash are escaped, comma and
// quote are kept but force quoting, and the class order lets >= cComma test for both.
struct TByteClasses
{
    uint8_t Of[256];
    constexpr TByteClasses() : Of{}
    {
        for (int b = 0; b < 256; ++b)
            Of[b] = (b < 0x20 || b > 0x7E || b == '\\') ? cEscape : cPlain;
        Of[uint8_t(',')] = cComma;
        Of[uint8_t('"')] = cQuote;
    }
};

constexpr TByteClasses kByteClasses;
constexpr char kHexDigits[] = "0123456789ABCDEF";

} // namespace

int64_t EpochSecondOf(int64_t epochMs)
{
    // -1 ms lies in second -1, not 0, so its millisecond part is 999.
    return floorDiv(epochMs, kMsPerSecond);
}

TLocalTime LocalTimeOf(int64_t epochMs, int32_t offsetSeconds)
{
    const int64_t epochSecond = EpochSecondOf(epochMs);
    // The offset shifts the second before it is split into days, so 00:30 UTC on 1970-01-01 at
    // offset -3600 becomes 23:30 on 1969-12-31.
    const int64_t localSecond = epochSecond + offsetSeconds;
    const int64_t days = floorDiv(localSecond, kSecondsPerDay);
    const int secondOfDay = int(localSecond - days * kSecondsPerDay);
    TLocalTime t{};
    civilFromDays(days, t.Year, t.Month, t.Day);
    t.Hour = secondOfDay / kSecondsPerHour;
    t.Minute = secondOfDay / kSecondsPerMinute % kSecondsPerMinute;
    t.Second = secondOfDay % kSecondsPerMinute;
    t.Millisecond = int(epochMs - epochSecond * kMsPerSecond);
    return t;
}

char *TTimeText::Write(char *out, int64_t epochMs, int32_t offsetSeconds)
{
    const int64_t second = EpochSecondOf(epochMs);
    // Only a new second or offset rebuilds the cached texts; m_second starts at INT64_MIN, which
    // no epochMs divides down to, so the first call always builds them.
    if (second != m_second || offsetSeconds != m_offset) {
        const TLocalTime t = LocalTimeOf(epochMs, offsetSeconds);
        char *p = m_secondText;
        // Years 0..9999 are four digits, zero-padded; others are written plainly with their sign.
        if (t.Year >= 0 && t.Year <= 9999) {
            p = twoDigits(p, int(t.Year / 100));
            p = twoDigits(p, int(t.Year % 100));
        } else {
            p = std::to_chars(p, p + kSecondTextSize / 2, t.Year).ptr;
        }
        *p++ = '-';
        p = twoDigits(p, t.Month);
        *p++ = '-';
        p = twoDigits(p, t.Day);
        *p++ = 'T';
        p = twoDigits(p, t.Hour);
        *p++ = ':';
        p = twoDigits(p, t.Minute);
        *p++ = ':';
        p = twoDigits(p, t.Second);
        *p++ = '.';
        m_secondLength = int(p - m_secondText);

        // Seconds of the offset are dropped and the hours kept to two digits; -5400 gives
        // "-01:30".
        const int32_t minutes = (offsetSeconds < 0 ? -offsetSeconds : offsetSeconds) / kSecondsPerMinute;
        m_offsetText[0] = offsetSeconds < 0 ? '-' : '+';
        twoDigits(m_offsetText + 1, int(minutes / 60 % 100));
        m_offsetText[3] = ':';
        twoDigits(m_offsetText + 4, int(minutes % 60));
        m_second = second;
        m_offset = offsetSeconds;
    }
    std::memcpy(out, m_secondText, size_t(m_secondLength));
    out = threeDigits(out + m_secondLength, int(epochMs - second * kMsPerSecond));
    std::memcpy(out, m_offsetText, kOffsetTextLength);
    return out + kOffsetTextLength;
}

char *WriteNumber(char *out, double v)
{
    return std::to_chars(out, out + kMaxNumberLength, v).ptr;
}

char *WriteMilliseconds(char *out, int64_t ms)
{
    // The magnitude is taken in unsigned arithmetic so INT64_MIN negates without overflow.
    uint64_t magnitude = uint64_t(ms);
    if (ms < 0) {
        *out++ = '-';
        magnitude = 0 - magnitude;
    }
    out = std::to_chars(out, out + 24, magnitude / 1000).ptr;
    *out++ = '.';
    return threeDigits(out, int(magnitude % 1000));
}

char *WriteTextField(char *out, const char *text, size_t length)
{
    const auto *bytes = reinterpret_cast<const uint8_t *>(text);
    bool quoted = false;
    // Quoting is decided on the raw bytes; escaping never produces a comma or quote, so the
    // decision still holds for the written text.
    for (size_t i = 0; i < length; ++i)
        quoted |= kByteClasses.Of[bytes[i]] >= cComma;
    if (quoted)
        *out++ = '"';
    for (size_t i = 0; i < length; ++i) {
        const uint8_t b = bytes[i];
        switch (kByteClasses.Of[b]) {
        case cEscape:
            out[0] = '\\';
            out[1] = 'x';
            out[2] = kHexDigits[b >> 4];
            out[3] = kHexDigits[b & 0xF];
            out += 4;
            break;
        case cQuote:
            *out++ = '"';
            *out++ = '"';
            break;
        default:
            *out++ = char(b);
        }
    }
    if (quoted)
        *out++ = '"';
    return out;
}
