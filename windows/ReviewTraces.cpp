// A run's traces in the chart.
#include "windows/ReviewTraces.h"

#include "chart/PlotSeries.h"
#include "chart/PlotTrace.h"
#include "chart/iPlotChannel.h"

// The chart's channel pointers are copied for all kTraceCount traces. Only the first kChannelCount
// traces, which excludes the set-point, get a source that reads its channel's series back.
// m_sourceList points into this object's own m_sources.
TChartTraces::TChartTraces(TiPlotChannel *const (&channels)[kTraceCount])
{
    for (int trace = 0; trace < kTraceCount; ++trace)
        m_channels[trace] = channels[trace];
    for (int ch = 0; ch < kChannelCount; ++ch) {
        m_sources[ch].Set(&channels[ch]->Trace()->Series());
        m_sourceList[ch] = &m_sources[ch];
    }
}

void TChartTraces::Append(int trace, const TRunPoint *points, qsizetype count)
{
    // The member buffer is reused across calls, so each batch only converts run points to the
    // chart's point type.
    m_buffer.resize(size_t(count));
    for (qsizetype i = 0; i < count; ++i)
        m_buffer[size_t(i)] = PlotPoint{points[i].X, points[i].Y};
    // the run gives only points the series keeps, so the statistics' indices are the series'
    const qsizetype kept = m_channels[trace]->AddPoints(m_buffer.data(), count);
    // The check exists only in debug builds; Q_UNUSED keeps release builds quiet about kept.
    Q_ASSERT(kept == count);
    Q_UNUSED(kept);
}

size_t TChartTraces::MemoryBytes() const
{
    size_t bytes = 0;
    // The sum covers every trace, the set-point included, not only the four channels that have
    // sources.
    for (const TiPlotChannel *channel : m_channels)
        bytes += channel->Trace()->Series().MemoryBytes();
    return bytes;
}

// The sources forward straight to the chart's series, so an index here is a series index.
qsizetype TChartTraces::SeriesSource::Size() const
{
    return m_series->Size();
}

double TChartTraces::SeriesSource::X(qsizetype index) const
{
    return m_series->X(index);
}

double TChartTraces::SeriesSource::Y(qsizetype index) const
{
    return m_series->Y(index);
}
