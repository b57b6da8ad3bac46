// JSON text written straight into a byte array, as the bench's messages need it: strings always
// valid UTF-8 with control characters escaped, numbers as recordings write them.
#pragma once

#include "recording/CsvText.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>

// A JSON string of utf8: '"' and '\' escaped, control characters as \u00XX, and every byte that
// does not begin a valid UTF-8 sequence (a stray continuation, an overlong form, a surrogate,
// beyond U+10FFFF, cut short) written as U+FFFD.
void AppendJsonString(QByteArray &out, QByteArrayView utf8);

// The shortest text that reads back to the same double, as a recording's readings; JSON has no
// infinity or NaN, so those are null.
void AppendJsonNumber(QByteArray &out, double v);

// Members of one object, in the order written; Close writes the '}'.
class TJsonObject
{
public:
    explicit TJsonObject(QByteArray &out);

    TJsonObject &Text(const char *key, QByteArrayView utf8);
    TJsonObject &Text(const char *key, const QString &text) { return Text(key, QByteArrayView(text.toUtf8())); }
    TJsonObject &Number(const char *key, double v);
    TJsonObject &Whole(const char *key, int64_t v);
    TJsonObject &Bool(const char *key, bool v);
    // Seconds with three decimals, as a recording's elapsed_s: 1234567 ms is 1234.567.
    TJsonObject &Milliseconds(const char *key, int64_t ms);
    // A time as a recording's time column: "2026-12-11T19:02:03.123+01:00".
    TJsonObject &Time(const char *key, TTimeText &text, int64_t epochMs, int32_t offsetSeconds);
    // The key, ready for a value the caller writes (an array, an object).
    QByteArray &Member(const char *key);
    void Close();

private:
    QByteArray &m_out;
    bool m_first = true;
};
