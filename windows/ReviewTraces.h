// A run's traces in the chart, seen from the review core: the sink its points go to (the chart's
// own series, so that no reading is stored twice) and those series read back for statistics.
#pragma once

#include "chart/PlotSeries.h"
#include "review/PointSource.h"
#include "review/ReviewRun.h"

#include <vector>

class TiPlotChannel;

class TChartTraces : public TTraceSink
{
public:
    // channels: the chart's channel of each trace (TChannel, then kSetpointTrace).
    explicit TChartTraces(TiPlotChannel *const (&channels)[kTraceCount]);

    void Append(int trace, const TRunPoint *points, qsizetype count) override;

    // The four channels' series, in run time.
    const TPointSource *const (&Sources() const)[kChannelCount] { return m_sourceList; }
    // Bytes the chart holds for the traces' points and their summaries.
    size_t MemoryBytes() const;

private:
    class SeriesSource : public TPointSource
    {
    public:
        void Set(const PlotSeries *series) { m_series = series; }
        qsizetype Size() const override;
        double X(qsizetype index) const override;
        double Y(qsizetype index) const override;

    private:
        const PlotSeries *m_series = nullptr;
    };

    TiPlotChannel *m_channels[kTraceCount];
    SeriesSource m_sources[kChannelCount];
    const TPointSource *m_sourceList[kChannelCount];
    std::vector<PlotPoint> m_buffer;
};
