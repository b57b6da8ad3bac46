// One row of a file under review.
#include "review/ReviewRow.h"

#include <QDateTime>
#include <QString>

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// Saved data has the time plus one field per channel; a recording adds elapsed_s, set-point, event
// and line.
constexpr int kRecordingFields = 9;
constexpr int kSavedDataFields = 1 + kChannelCount;
// Readings occupy fields from fFirstValue upward, one per channel, and the set-point field follows
// them.
enum : int { fTime = 0, fElapsed = 1, fFirstValue = 2, fSetpoint = 6, fEvent = 7, fLine = 8 };

constexpr int64_t kMsPerSecond = 1000;
constexpr int64_t kSecondsPerDay = 86400;
constexpr int kSecondsPerHour = 3600;
constexpr int kSecondsPerMinute = 60;
// "YYYY-MM-DDTHH:MM:SS" and what may follow it
constexpr size_t kDateTimeLength = 19;
constexpr size_t kOffsetLength = 6;   // "+HH:MM"

std::string_view withoutCarriageReturn(std::string_view line)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

bool digits(std::string_view text, size_t at, size_t count, int *value)
{
    // Reads exactly count ASCII digits from at, with no sign; the caller has already checked that
    // they lie inside text. "0930" gives 930.
    int v = 0;
    for (size_t i = at; i < at + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    *value = v;
    return true;
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian; the era arithmetic of CsvText.cpp
// run backwards).
int64_t daysFromCivil(int64_t year, int month, int day)
{
    // Counts years from March so the leap day ends the year. Trace for 1970-01-01: year 1969, era
    // 4, yearOfEra 369, dayOfYear 306, dayOfEra 135080, and 4*146097+135080-719468 gives 0.
    year -= month <= 2 ? 1 : 0;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

int daysInMonth(int64_t year, int month)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Gregorian rule: 2000 is leap, 1900 is not.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// The recorder's own form, and the variants of it a spreadsheet writes; anything else goes to
// Qt's reader of ISO 8601.
bool readFixedTime(std::string_view text, TRowTime *time)
{
    // Shorter than "YYYY-MM-DDTHH:MM:SS" is never this form; Qt's reader gets a later try.
    if (text.size() < kDateTimeLength)
        return false;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!digits(text, 0, 4, &year) || text[4] != '-' || !digits(text, 5, 2, &month) || text[7] != '-'
        || !digits(text, 8, 2, &day) || (text[10] != 'T' && text[10] != ' ') || !digits(text, 11, 2, &hour)
        || text[13] != ':' || !digits(text, 14, 2, &minute) || text[16] != ':' || !digits(text, 17, 2, &second))
        return false;
    // Ranges are checked here, so 2025-02-29 or 24:00:00 is refused rather than rolled over.
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 || minute > 59
        || second > 59)
        return false;
    size_t at = kDateTimeLength;
    int ms = 0;
    // Milliseconds, when present, are exactly three digits; ".5" is refused.
    if (at < text.size() && text[at] == '.') {
        if (text.size() < at + 4 || !digits(text, at + 1, 3, &ms))
            return false;
        at += 4;
    }
    int offset = 0;
    // After the seconds and milliseconds, only 'Z', "+HH:MM"/"-HH:MM" or nothing may follow;
    // nothing leaves the offset 0.
    if (at == text.size() - 1 && text[at] == 'Z') {
        at = text.size();
    } else if (at + kOffsetLength == text.size()) {
        const char sign = text[at];
        int offsetHours = 0, offsetMinutes = 0;
        if ((sign != '+' && sign != '-') || !digits(text, at + 1, 2, &offsetHours) || text[at + 3] != ':'
            || !digits(text, at + 4, 2, &offsetMinutes) || offsetHours > 23 || offsetMinutes > 59)
            return false;
        // Example: "-05:30" gives -(5*3600+30*60) = -19800 seconds.
        offset = (offsetHours * kSecondsPerHour + offsetMinutes * kSecondsPerMinute) * (sign == '-' ? -1 : 1);
        at = text.size();
    }
    if (at != text.size())
        return false;
    const int64_t localSeconds = daysFromCivil(year, month, day) * kSecondsPerDay + hour * kSecondsPerHour
                                 + minute * kSecondsPerMinute + second;
    // Local time less the offset. "1970-01-01T01:00:00.000+01:00" gives localSeconds 3600, offset
    // 3600, EpochMs 0.
    time->EpochMs = (localSeconds - offset) * kMsPerSecond + ms;
    time->UtcOffsetSeconds = offset;
    return true;
}

bool readNumber(std::string_view text, double *value)
{
    const char *end = text.data() + text.size();
    // The whole field must be consumed: no spaces or leading '+'; "inf" and "nan" parse but fail
    // isfinite.
    const auto [stop, error] = std::from_chars(text.data(), end, *value, std::chars_format::general);
    return error == std::errc() && stop == end && std::isfinite(*value);
}

bool readSetpoint(std::string_view text, int32_t *setpoint)
{
    // An empty cell is no set-point, not a fault.
    if (text.empty()) {
        *setpoint = kNoSetPoint;
        return true;
    }
    int v = 0;
    const char *end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, v);
    // Trailing text such as "5a" or a value outside IsSetPoint's range fails.
    if (error != std::errc() || stop != end || !IsSetPoint(v))
        return false;
    *setpoint = v;
    return true;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool hasControlByte(std::string_view text)
{
    for (const char c : text) {
        // Tab counts as control here, unlike in ReviewFormat's binary test.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return true;
    }
    return false;
}

} // namespace

const char *RowFaultText(TRowFault fault)
{
    switch (fault) {
    case TRowFault::None: return "no fault";
    case TRowFault::FieldCount: return "wrong number of fields";
    case TRowFault::Quoting: return "broken quotes";
    case TRowFault::Time: return "no date and time";
    case TRowFault::Elapsed: return "elapsed_s is no number";
    case TRowFault::Value: return "a reading is no number";
    case TRowFault::Setpoint: return "set-point not 1 to 99";
    case TRowFault::Event: return "unknown event";
    case TRowFault::Control: return "control bytes in the text";
    case TRowFault::TooLong: return "far too long";
    }
    return "";
}

bool ReadRowTime(std::string_view text, TRowTime *time)
{
    if (readFixedTime(text, time))
        return true;
    // The fallback only sees short printable text, so Qt's parser never gets an overlong or binary
    // field; bytes are taken as Latin-1.
    if (text.size() > 64 || hasControlByte(text))
        return false;
    const QDateTime parsed = QDateTime::fromString(QString::fromLatin1(text.data(), qsizetype(text.size())),
                                                   Qt::ISODateWithMs);
    if (!parsed.isValid())
        return false;
    time->EpochMs = parsed.toMSecsSinceEpoch();
    // Qt gives the offset of the parsed time; a time without offset comes back as Qt sees it.
    time->UtcOffsetSeconds = parsed.offsetFromUtc();
    return true;
}

bool ReadEventName(std::string_view text, TRecordEvent *event)
{
    if (text.empty()) {
        *event = TRecordEvent::None;
        return true;
    }
    // Each value from Start through Limit is tried against its written name; an empty field is
    // None, not Unknown.
    for (int e = int(TRecordEvent::Start); e <= int(TRecordEvent::Limit); ++e) {
        if (text == EventName(TRecordEvent(e))) {
            *event = TRecordEvent(e);
            return true;
        }
    }
    return false;
}

std::string UnescapeDetail(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // "\xHH" needs four bytes with two hex digits; otherwise the backslash is copied as is, so
        // "\x4g" stays and "a\x41b" becomes "aAb".
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
            const int high = hexDigit(text[i + 2]);
            const int low = hexDigit(text[i + 3]);
            if (high >= 0 && low >= 0) {
                out.push_back(char(high * 16 + low));
                i += 3;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

bool TRowReader::split(std::string_view line, int count, TRowFault *fault)
{
    // Cleared per row: views from the previous row into m_scratch die here, which is why Detail
    // lives only until the next call.
    m_scratch.clear();
    size_t at = 0;
    for (int field = 0; field < count; ++field) {
        const bool last = field == count - 1;
        if (at < line.size() && line[at] == '"') {
            // quoted: "" is a quote; the field ends at the lone closing quote
            if (m_scratch.capacity() < line.size())
                m_scratch.reserve(line.size());   // no reallocation: earlier fields point into it
            const size_t from = m_scratch.size();
            size_t i = at + 1;
            for (;;) {
                const size_t quote = line.find('"', i);
                if (quote == std::string_view::npos) {
                    *fault = TRowFault::Quoting;
                    return false;
                }
                m_scratch.append(line.data() + i, quote - i);
                // A doubled quote is one literal quote; scanning resumes after both. `"b""c"`
                // yields b"c.
                if (quote + 1 < line.size() && line[quote + 1] == '"') {
                    m_scratch.push_back('"');
                    i = quote + 2;
                    continue;
                }
                i = quote + 1;
                break;
            }
            m_fields[field] = std::string_view(m_scratch.data() + from, m_scratch.size() - from);
            if (last) {
                // A quoted last field must end the line: a comma after it means too many fields,
                // any other byte is text after the closing quote.
                if (i != line.size()) {
                    *fault = line[i] == ',' ? TRowFault::FieldCount : TRowFault::Quoting;
                    return false;
                }
                return true;
            }
            // Reaching the line's end before all fields are read means too few fields.
            if (i >= line.size() || line[i] != ',') {
                *fault = i >= line.size() ? TRowFault::FieldCount : TRowFault::Quoting;
                return false;
            }
            at = i + 1;
            continue;
        }
        const size_t comma = line.find(',', at);
        if (last) {
            if (comma != std::string_view::npos) {
                *fault = TRowFault::FieldCount;
                return false;
            }
            // A quote inside an unquoted last field is refused; in earlier fields it stands as
            // text.
            if (line.find('"', at) != std::string_view::npos) {
                *fault = TRowFault::Quoting;
                return false;
            }
            m_fields[field] = line.substr(at);
            return true;
        }
        if (comma == std::string_view::npos) {
            *fault = TRowFault::FieldCount;
            return false;
        }
        m_fields[field] = line.substr(at, comma - at);
        at = comma + 1;
    }
    return true;
}

TRowFault TRowReader::ReadRecordingRow(std::string_view line, TReviewRow *row)
{
    // Line "a,b\r" becomes "a,b": the carriage return a spreadsheet adds is dropped before
    // splitting.
    line = withoutCarriageReturn(line);
    TRowFault fault = TRowFault::None;
    if (!split(line, kRecordingFields, &fault))
        return fault;
    if (!ReadRowTime(m_fields[fTime], &row->Time))
        return TRowFault::Time;
    if (!readNumber(m_fields[fElapsed], &row->ElapsedSeconds))
        return TRowFault::Elapsed;
    for (int ch = 0; ch < kChannelCount; ++ch) {
        const std::string_view text = m_fields[fFirstValue + ch];
        // An empty cell clears Present and leaves Value untouched, so readers must check Present
        // first.
        row->Present[ch] = !text.empty();
        if (row->Present[ch] && !readNumber(text, &row->Value[ch]))
            return TRowFault::Value;
    }
    if (!readSetpoint(m_fields[fSetpoint], &row->Setpoint))
        return TRowFault::Setpoint;
    if (!ReadEventName(m_fields[fEvent], &row->Event))
        return TRowFault::Event;
    // Detail is the raw view, escapes kept, pointing into line or m_scratch.
    row->Detail = m_fields[fLine];
    // Control bytes in the line field are refused only when the row carries an event; other rows'
    // text is not checked.
    if (row->Event != TRecordEvent::None && hasControlByte(row->Detail))
        return TRowFault::Control;
    return TRowFault::None;
}

TRowFault TRowReader::ReadSavedDataRow(std::string_view line, TReviewRow *row)
{
    line = withoutCarriageReturn(line);
    TRowFault fault = TRowFault::None;
    if (!split(line, kSavedDataFields, &fault))
        return fault;
    if (!ReadRowTime(m_fields[0], &row->Time))
        return TRowFault::Time;
    for (int ch = 0; ch < kChannelCount; ++ch) {
        const std::string_view text = m_fields[1 + ch];
        row->Present[ch] = !text.empty();
        if (row->Present[ch] && !readNumber(text, &row->Value[ch]))
            return TRowFault::Value;
    }
    // A reused TReviewRow would keep a recording's fields, so those absent from saved data are
    // reset.
    row->ElapsedSeconds = 0;
    row->Setpoint = kNoSetPoint;
    row->Event = TRecordEvent::None;
    row->Detail = {};
    return TRowFault::None;
}
