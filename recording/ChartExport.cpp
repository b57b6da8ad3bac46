// The strip chart's points as CSV.
#include "recording/ChartExport.h"

#include "recording/CsvText.h"

#include <algorithm>
#include <cmath>

namespace {

struct TExportPoint
{
    double Days;
    int Channel;
    double Value;
};

} // namespace

QByteArray ExportChartCsv(const std::vector<TChartPoint> (&points)[kChannelCount],
                          const TChartTimeMapping &mapping)
{
    std::vector<TExportPoint> all;
    for (int ch = 0; ch < kChannelCount; ++ch) {
        for (const TChartPoint &p : points[ch]) {
            if (std::isfinite(p.Days) && !std::isnan(p.Value))
                all.push_back({p.Days, ch, p.Value});
        }
    }
    // stable: the points of one channel at one time keep their order
    std::stable_sort(all.begin(), all.end(),
                     [](const TExportPoint &a, const TExportPoint &b) { return a.Days < b.Days; });

    QByteArray out = kChartExportHeader;
    TTimeText timeText;
    char row[TTimeText::kMaxLength + kChannelCount * (kMaxNumberLength + 1) + 1];
    for (size_t first = 0; first < all.size();) {
        size_t end = first;
        while (end < all.size() && all[end].Days == all[first].Days)
            ++end;
        // Input order survives the stable sort, so within one time each channel's points lie
        // together and in order; row k takes the k-th point of each channel.
        size_t from[kChannelCount] = {};
        size_t count[kChannelCount] = {};
        size_t rows = 0;
        for (size_t i = end; i-- > first;) {
            from[all[i].Channel] = i;
            rows = std::max(rows, ++count[all[i].Channel]);
        }
        const TWallTime wall = mapping(all[first].Days);
        for (size_t k = 0; k < rows; ++k) {
            char *p = timeText.Write(row, wall.EpochMs, wall.UtcOffsetSeconds);
            for (int ch = 0; ch < kChannelCount; ++ch) {
                *p++ = ',';
                if (k < count[ch])
                    p = WriteNumber(p, all[from[ch] + k].Value);
            }
            *p++ = '\n';
            out.append(row, p - row);
        }
        first = end;
    }
    return out;
}
