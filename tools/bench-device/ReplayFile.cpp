// A recording as CSV (RFC 4180: fields in double quotes may hold commas, line breaks and doubled
// quotes), read strictly: a file the recorder did not write whole stops the replay before it starts.
#include "ReplayFile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Every data row must have exactly nine fields, though only the elapsed, event and line columns
// are read.
constexpr size_t kColumns = 9;
constexpr size_t kElapsedColumn = 1;
constexpr size_t kEventColumn = 7;
constexpr size_t kLineColumn = 8;
// Compared with sizeof - 1 so the terminating null is left out: three bytes.
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";   // some editors put it before UTF-8 text
constexpr size_t kShownMax = 40;                    // characters of a field quoted in an error
constexpr char kPrintableFirst = 0x20;
constexpr char kPrintableLast = 0x7E;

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

// A field as it may be quoted in a one-line message: short, and nothing unprintable.
std::string shown(const std::string &field)
{
    std::string text;
    // Stops after kShownMax characters of the field, but escapes make the text longer. For
    // example, "a\tb" is shown as "a\x09b", in quotes.
    for (size_t i = 0; i < field.size() && i < kShownMax; ++i) {
        const char c = field[i];
        if (c >= kPrintableFirst && c <= kPrintableLast) {
            text += c;
        } else {
            char escaped[8];
            // Going through unsigned char makes a byte above 0x7F print as two hex digits; "\xFF"
            // and its null fit in the 8-byte buffer.
            std::snprintf(escaped, sizeof escaped, "\\x%02X", unsigned(static_cast<unsigned char>(c)));
            text += escaped;
        }
    }
    if (field.size() > kShownMax)
        text += "...";
    return "\"" + text + "\"";
}

// from_chars must use up the whole text, so "1.5s", " 2" and "" are refused; isfinite refuses
// "inf" and "nan", and a negative time is refused too.
bool readSeconds(const std::string &text, double &seconds)
{
    if (text.empty())
        return false;
    const char *end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, seconds);
    return ec == std::errc() && ptr == end && std::isfinite(seconds) && seconds >= 0;
}

// Cuts CSV text into records, one at a time. Records end with LF or CR LF; the last one may end
// without either.
class CsvRecords
{
public:
    // Keeps a reference to text, so the string must outlive the reader; from may lie past the end,
    // which counts as already at the end.
    CsvRecords(const std::string &text, size_t from)
        : m_text(text)
        , m_pos(from)
    {
    }

    bool atEnd() const { return m_pos >= m_text.size(); }

    // false with the reason when the quoting is broken.
    bool next(std::vector<std::string> &fields, std::string &reason)
    {
        // A blank line yields one empty field. "a," at the very end yields "a" and "". And a,"b,c"
        // CR LF yields "a" and "b,c".
        fields.clear();
        for (;;) {
            std::string field;
            if (!(peek() == '"' ? quoted(field, reason) : unquoted(field, reason)))
                return false;
            fields.push_back(std::move(field));
            // The last record may stop without a line end.
            if (atEnd())
                return true;
            const char c = m_text[m_pos++];
            if (c == ',')
                continue;
            if (c == '\n')
                return true;
            // only CR is left: unquoted() and quoted() stop at nothing else
            if (peek() == '\n') {
                ++m_pos;
                return true;
            }
            reason = "a carriage return outside quotes is not followed by a line feed";
            return false;
        }
    }

private:
    int peek() const { return atEnd() ? -1 : m_text[m_pos]; }
    // CR ends a field too, so that next() can insist that a CR outside quotes is followed by LF.
    static bool endsField(int c) { return c == -1 || c == ',' || c == '\n' || c == '\r'; }

    bool unquoted(std::string &field, std::string &reason)
    {
        while (!endsField(peek())) {
            if (peek() == '"') {
                reason = "a double quote inside a field that does not start with one";
                return false;
            }
            // Unquoted fields keep spaces and every other byte as they are.
            field += m_text[m_pos++];
        }
        return true;
    }

    bool quoted(std::string &field, std::string &reason)
    {
        // Skips the opening quote. Commas, CR and LF inside the quotes become part of the field.
        ++m_pos;
        for (;;) {
            if (atEnd()) {
                reason = "a quoted field is not closed";
                return false;
            }
            const char c = m_text[m_pos++];
            if (c != '"') {
                field += c;
            } else if (peek() == '"') {
                field += '"';
                ++m_pos;
            } else {
                break;
            }
        }
        // After the closing quote only a comma, a line end or the end of the text may follow, so
        // "ab"c is refused.
        if (!endsField(peek())) {
            reason = "a closing double quote is followed by more of the field";
            return false;
        }
        return true;
    }

    const std::string &m_text;
    size_t m_pos;
};

} // namespace

bool unescapeReplayLine(const std::string &text, std::string &bytes)
{
    // Built in a local string so that bytes is left unchanged when an escape is bad.
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        // "\xHH" takes four characters
        if (text.size() - i < 4 || text[i + 1] != 'x')
            return false;
        const int high = hexDigit(text[i + 2]);
        const int low = hexDigit(text[i + 3]);
        if (high < 0 || low < 0)
            return false;
        // For example, "\x4F" gives 4 * 16 + 15 = 79. The i += 3 below, together with the loop's
        // ++i, steps over all four characters.
        out += static_cast<char>(high * 16 + low);
        i += 3;
    }
    bytes = std::move(out);
    return true;
}

bool parseReplayText(const std::string &text, std::vector<ReplayLine> &lines, std::string &error)
{
    // A leading UTF-8 byte order mark is skipped before the header is compared.
    size_t from = text.compare(0, sizeof kByteOrderMark - 1, kByteOrderMark) == 0 ? sizeof kByteOrderMark - 1 : 0;
    // With no LF at all, find() returns npos and the header runs to the end. from then becomes
    // size + 1, which CsvRecords treats as the end, so a file with only a header gives no lines.
    const size_t headerEnd = std::min(text.find('\n', from), text.size());
    std::string header = text.substr(from, headerEnd - from);
    // A CR LF file leaves a CR on the header, which must go before the exact comparison.
    if (!header.empty() && header.back() == '\r')
        header.pop_back();
    if (header != kReplayHeader) {
        error = std::string("row 1: the header is ") + (header.empty() ? "missing" : shown(header)) + ", not \""
                + kReplayHeader + "\"";
        return false;
    }
    from = headerEnd + 1;

    // Filled locally and moved into lines only at the end, so lines is untouched on any failure.
    std::vector<ReplayLine> parsed;
    CsvRecords records(text, from);
    std::vector<std::string> fields;
    // row counts records, not text lines: a quoted field that spans line breaks still belongs to a
    // single row.
    for (long row = 2; !records.atEnd(); ++row) {
        const std::string at = "row " + std::to_string(row) + ": ";
        std::string reason;
        if (!records.next(fields, reason)) {
            error = at + reason;
            return false;
        }
        if (fields.size() != kColumns) {
            // For example, "row 5: 8 fields, not 9".
            error = at + std::to_string(fields.size()) + (fields.size() == 1 ? " field" : " fields") + ", not "
                    + std::to_string(kColumns);
            return false;
        }
        // Event rows are skipped before their elapsed and line columns are checked, so bad values
        // there stop nothing.
        if (!fields[kEventColumn].empty())
            continue;
        ReplayLine line;
        if (!readSeconds(fields[kElapsedColumn], line.elapsed)) {
            error = at + "elapsed_s " + shown(fields[kElapsedColumn]) + " is not a number of seconds, 0 or more";
            return false;
        }
        if (!unescapeReplayLine(fields[kLineColumn], line.bytes)) {
            error = at + "line " + shown(fields[kLineColumn]) + " has a backslash that does not start \\xHH";
            return false;
        }
        parsed.push_back(std::move(line));
    }
    lines = std::move(parsed);
    return true;
}

bool readReplayFile(const std::string &path, std::vector<ReplayLine> &lines, std::string &error)
{
    // The whole file is read into memory in 64 KiB chunks. A read cut short by a signal (EINTR) is
    // retried.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = path + ": cannot read it: " + std::strerror(errno);
        return false;
    }
    std::string text;
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) != 0) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = path + ": cannot read it: " + std::strerror(errno);
            ::close(fd);
            return false;
        }
        text.append(buffer, size_t(n));
    }
    ::close(fd);
    if (!parseReplayText(text, lines, error)) {
        // The parse error gets the path in front, for example "rec.csv: row 3: a quoted field is
        // not closed".
        error = path + ": " + error;
        return false;
    }
    return true;
}
