// Safety limits per channel (an optional lower and upper limit and a hold time) and their file,
// limits.ini in Qt's INI format:
//
//   [C]            sections V, A, RPM, C
//   max=90         keys min, max (plain decimals) and hold_ms (whole ms, default 500)
//   hold_ms=500
//
// A file with anything wrong in it puts no limit in force, and says why.
#pragma once

#include "acquisition/Channel.h"

#include <QString>
#include <QStringView>

#include <optional>

constexpr const char *kLimitsFileName = "limits.ini";   // in the program's folder
constexpr int kDefaultHoldMs = 500;
// While a program runs, a limited channel silent this long ends it: its limit cannot act.
constexpr int kDefaultStaleMs = 2000;
constexpr int kMaxHoldMs = 24 * 60 * 60 * 1000;
constexpr qint64 kMaxLimitsFileSize = 64 * 1024;   // larger is no limits file

struct TChannelLimit
{
    std::optional<double> Min;
    std::optional<double> Max;
    int HoldMs = kDefaultHoldMs;   // how long a reading must stay beyond a limit to trip
    int StaleMs = kDefaultStaleMs; // how long the channel may be silent while a program runs

    bool IsSet() const { return Min || Max; }
    bool operator==(const TChannelLimit &o) const
    {
        return Min == o.Min && Max == o.Max && HoldMs == o.HoldMs && StaleMs == o.StaleMs;
    }
    bool operator!=(const TChannelLimit &o) const { return !(*this == o); }
};

struct TSafetyLimits
{
    TChannelLimit Channels[kChannelCount];   // indexed by TChannel

    bool Any() const;
    bool operator==(const TSafetyLimits &o) const;
    bool operator!=(const TSafetyLimits &o) const { return !(*this == o); }
};

enum class TLimitsStatus {
    NoFile,      // no limits file: no limits, nothing wrong
    InForce,     // the file's limits are in force
    NotInForce,  // the file is wrong or unreadable: no limit is in force
};

struct TLimitsLoad
{
    TLimitsStatus Status = TLimitsStatus::NoFile;
    TSafetyLimits Limits;   // empty unless InForce
    // For the user: "No limits: limits.ini not found", "Limits in force from limits.ini: C
    // max 90 hold 500 ms", "Limits not in force: limits.ini: [C] max "9o" is not a number".
    QString Message;
};

TLimitsLoad LoadSafetyLimits(const QString &fileName);

// The pieces of the reader that the limits dialog reads its fields with, so that both say the
// same. A section's channel ("V", "A", "RPM", "C"), or -1.
int ChannelOfSection(QStringView section);
// One value of a section, without the section in what they say. "" when it reads, and then
// *limit or *holdMs holds it; otherwise what is wrong ('max "9o" is not a number') and nothing
// is stored. A value that is not text (QSettings made a list of it) never reads.
QString ReadLimitValue(const QString &key, const QString &text, std::optional<double> *limit, bool isText = true);
QString ReadHoldMs(const QString &text, int *holdMs, bool isText = true);
// What is wrong with one channel's limit ("[C] min 90 is not below max 80"), or "".
QString ChannelLimitError(int ch, const TChannelLimit &limit);

// What is wrong with limits that did not come from a file (the limits dialog): "" when nothing
// is, otherwise the first fault ("[C] min 90 is not below max 80").
QString CheckSafetyLimits(const TSafetyLimits &limits);

// The limits as file text that LoadSafetyLimits reads back to the same limits: a section per
// channel that has a limit, in the order V, A, RPM, C. A hold time without a limit is dropped.
QString SafetyLimitsText(const TSafetyLimits &limits);

// Writes SafetyLimitsText through a temporary file. Limits that CheckSafetyLimits refuses are
// not written. False and *why when nothing was written.
bool SaveSafetyLimits(const QString &fileName, const TSafetyLimits &limits, QString *why);

// The limits in one line: "C max 90 hold 500 ms; A min 2 max 25 hold 0 ms", or "none".
QString SafetyLimitsSummary(const TSafetyLimits &limits);
