// JSON text.
#include "mqtt/JsonText.h"

#include <cmath>

namespace {

constexpr char kHex[] = "0123456789abcdef";
constexpr char kReplacement[] = "\xEF\xBF\xBD";   // U+FFFD in UTF-8

// Length of the valid UTF-8 sequence at p (of n bytes left), or 0 when none begins there.
int sequenceLength(const unsigned char *p, qsizetype n)
{
    const unsigned char b = p[0];
    int length = 0;
    char32_t least = 0;
    char32_t code = 0;
    // Lead bytes 0xC0 and 0xC1 are left out because they can only start overlong two-byte forms.
    // Bytes above 0xF4 would lead past U+10FFFF.
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2, least = 0x80, code = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3, least = 0x800, code = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4, least = 0x10000, code = b & 0x07;
    } else {
        return 0;
    }
    // A sequence cut short by the end of the data is invalid, so its lead byte is replaced.
    if (n < length)
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        // Example: E2 82 AC gives code 2, then 0x82, then 0x20AC, with length 3.
        code = (code << 6) | (p[i] & 0x3F);
    }
    // Rejects overlong forms, for example E0 80 80 decoding to 0, which is below 0x800. Also
    // rejects surrogates and values beyond U+10FFFF.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

void AppendJsonString(QByteArray &out, QByteArrayView utf8)
{
    const auto *p = reinterpret_cast<const unsigned char *>(utf8.data());
    const qsizetype n = utf8.size();
    out += '"';
    qsizetype i = 0;
    // Only one byte is skipped after an invalid one, so each stray continuation byte after it
    // becomes its own U+FFFD.
    while (i < n) {
        const unsigned char b = p[i];
        if (b == '"' || b == '\\') {
            out += '\\';
            out += char(b);
            ++i;
        } else if (b < 0x20) {
            const char escape[] = {'\\', 'u', '0', '0', kHex[b >> 4], kHex[b & 0xF]};
            out.append(escape, sizeof escape);
            ++i;
        } else if (b < 0x80) {
            out += char(b);
            ++i;
        } else if (const int length = sequenceLength(p + i, n - i)) {
            out.append(reinterpret_cast<const char *>(p + i), length);
            i += length;
        } else {
            // The size minus one leaves out the array's terminating NUL.
            out.append(kReplacement, sizeof kReplacement - 1);
            ++i;
        }
    }
    out += '"';
}

void AppendJsonNumber(QByteArray &out, double v)
{
    if (!std::isfinite(v)) {
        out += "null";
        return;
    }
    char text[kMaxNumberLength];
    // WriteNumber returns the end of the text it wrote into the buffer, so the difference is the
    // length to append.
    out.append(text, WriteNumber(text, v) - text);
}

TJsonObject::TJsonObject(QByteArray &out)
    : m_out(out)
{
    m_out += '{';
}

QByteArray &TJsonObject::Member(const char *key)
{
    // A comma goes before every member except the first.
    if (!m_first)
        m_out += ',';
    m_first = false;
    m_out += '"';
    m_out += key;   // keys are ours: plain ASCII
    m_out += "\":";
    return m_out;
}

TJsonObject &TJsonObject::Text(const char *key, QByteArrayView utf8)
{
    AppendJsonString(Member(key), utf8);
    return *this;
}

TJsonObject &TJsonObject::Number(const char *key, double v)
{
    AppendJsonNumber(Member(key), v);
    return *this;
}

TJsonObject &TJsonObject::Whole(const char *key, int64_t v)
{
    // The integer is written straight from qint64 and never passes through double, so values
    // beyond 2^53 stay exact.
    Member(key) += QByteArray::number(qint64(v));
    return *this;
}

TJsonObject &TJsonObject::Bool(const char *key, bool v)
{
    Member(key) += v ? "true" : "false";
    return *this;
}

TJsonObject &TJsonObject::Milliseconds(const char *key, int64_t ms)
{
    char text[32];
    Member(key).append(text, WriteMilliseconds(text, ms) - text);
    return *this;
}

TJsonObject &TJsonObject::Time(const char *key, TTimeText &text, int64_t epochMs, int32_t offsetSeconds)
{
    char buffer[TTimeText::kMaxLength];
    QByteArray &out = Member(key);
    out += '"';
    // The time text goes between quotes as a JSON string. text.Write returns the end of what it
    // wrote in buffer.
    out.append(buffer, text.Write(buffer, epochMs, offsetSeconds) - buffer);
    out += '"';
    return *this;
}

void TJsonObject::Close()
{
    m_out += '}';
}
