// The strip chart's points as CSV: "time,V,A,RPM,C", one row per distinct time in time order,
// with the numbers and times of recordings. Pure: the caller reads the points and saves the text.
#pragma once

#include "acquisition/Channel.h"

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <vector>

constexpr char kChartExportHeader[] = "time,V,A,RPM,C\n";

struct TChartPoint
{
    double Days;    // chart time: days since 1899-12-30 00:00 local time
    double Value;   // NaN is a break in the trace, not a point
};

struct TWallTime
{
    int64_t EpochMs;            // ms since 1970-01-01 00:00 UTC
    int32_t UtcOffsetSeconds;   // east of UTC positive
};

// Wall-clock instant and zone offset of a chart time.
using TChartTimeMapping = std::function<TWallTime(double days)>;

// points: per channel, in any order, indexed by TChannel. Points of different channels at the
// same chart time share a row; a channel with several points at one time gives that time
// several rows, its k-th point on the k-th. Points whose time is not finite are left out.
QByteArray ExportChartCsv(const std::vector<TChartPoint> (&points)[kChannelCount],
                          const TChartTimeMapping &mapping);
