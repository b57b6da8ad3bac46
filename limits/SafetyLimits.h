// Safety limits per channel (an optional lower and upper limit, a hold time and a stale time)
// and their file, limits.ini in Qt's INI format:
//
//   [C]            sections V, A, RPM, C
//   max=90         keys min, max (plain decimals), hold_ms (whole ms, default 500) and
//   hold_ms=500    stale_ms (whole ms from 100, default 2000)
//
// A file with anything wrong in it puts no limit in force, and says why.
#pragma once

#include "acquisition/Channel.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

constexpr const char *kLimitsFileName = "limits.ini";   // in the program's folder
constexpr int kDefaultHoldMs = 500;
// While a program runs, a limited channel silent this long ends it: its limit cannot act.
constexpr int kDefaultStaleMs = 2000;
constexpr int kMaxHoldMs = 24 * 60 * 60 * 1000;
// Readings of a channel arrive tens of ms apart: a shorter stale time would end programs
// between two good readings.
constexpr int kMinStaleMs = 100;
constexpr int kMaxStaleMs = kMaxHoldMs;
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

// The keys of a channel's section, in the order the file's writer puts them.
enum TLimitKey : int { lkMin, lkMax, lkHoldMs, lkStaleMs, kLimitKeyCount };

// The pieces of the reader that the limits dialog and the file's updater read with, so that all
// say the same. A section's channel ("V", "A", "RPM", "C"), or -1.
int ChannelOfSection(QStringView section);
// A key's name in the file ("hold_ms"), and the key of a name, or -1.
QString LimitKeyName(TLimitKey key);
int LimitKeyOfName(QStringView name);
// One value of a section, without the section in what they say. "" when it reads, and then
// *limit holds it; otherwise what is wrong ('max "9o" is not a number') and nothing is stored.
// A value that is not text (QSettings made a list of it) never reads.
QString ReadLimitKey(TLimitKey key, const QString &text, TChannelLimit *limit, bool isText = true);
// A key's value as the file writes it ("90", "500"); "" for a min or max that is not set.
QString LimitKeyText(const TChannelLimit &limit, TLimitKey key);
// Whether the writer puts the key in a channel's section: min and max when set; hold_ms with a
// limit; stale_ms with a limit when it is not the default.
bool LimitKeyWritten(const TChannelLimit &limit, TLimitKey key);
// What is wrong with one channel's limit ("[C] min 90 is not below max 80"), or "".
QString ChannelLimitError(int ch, const TChannelLimit &limit);

// What is wrong with limits that did not come from a file (the limits dialog): "" when nothing
// is, otherwise the first fault ("[C] min 90 is not below max 80").
QString CheckSafetyLimits(const TSafetyLimits &limits);

// The limits as file text that LoadSafetyLimits reads back to the same limits: a section per
// channel that has a limit, in the order V, A, RPM, C, its keys as LimitKeyWritten says. A hold
// or stale time without a limit is dropped.
QString SafetyLimitsText(const TSafetyLimits &limits);
// The lines of one channel's section in it: {"[C]", "max=90", "hold_ms=500"}.
QStringList SafetyLimitsSection(int ch, const TChannelLimit &limit);

// Writes the limits through a temporary file: into the file's own text where it exists and can
// be read (UpdateSafetyLimitsText: its comments and order kept), otherwise SafetyLimitsText.
// What is written always reads back to the limits: should the updated text not, SafetyLimitsText
// is written instead. Limits that CheckSafetyLimits refuses are not written. False and *why when
// nothing was written.
bool SaveSafetyLimits(const QString &fileName, const TSafetyLimits &limits, QString *why);

// The limits in one line: "C max 90 hold 500 ms; A min 2 max 25 hold 0 ms stale 500 ms", or
// "none". A stale time is shown only when it is not the default.
QString SafetyLimitsSummary(const TSafetyLimits &limits);
