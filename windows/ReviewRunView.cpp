// One run of a review in its chart.
#include "windows/ReviewRunView.h"

#include "chart/iPlot.h"
#include "review/RunText.h"
#include "windows/ReviewChannels.h"
#include "windows/ReviewTraces.h"

#include <QTimer>

#include <cmath>

namespace {

// Chart x values are in days, so a span's length is multiplied by this to get seconds.
constexpr double kSecondsPerDay = 86400.0;

QString markerLabel(const QString &text, int run)
{
    // The first run's markers are bare; later runs are prefixed with their number from 1, so run 1
    // gives "2: 40".
    return run == 0 ? text : QStringLiteral("%1: %2").arg(run + 1).arg(text);
}

// "step 3: hold 40 30, set-point 40" is marked by its set-point.
QString stepLabel(const TRunEvent &event)
{
    const qsizetype at = event.Detail.lastIndexOf(QLatin1String("set-point "));
    // The 10 skips the length of "set-point ". With no set-point, the first word of the detail is
    // used instead.
    if (at >= 0)
        return event.Detail.mid(at + 10);
    return event.Detail.section(u' ', 0, 0);   // "program"
}

} // namespace

TReviewRunView::TReviewRunView(TiPlot *chart, int run, const TReviewRunView *first, QObject *parent)
    : QObject(parent), m_chart(chart), m_run(run)
{
    for (int trace = 0; trace < kTraceCount; ++trace) {
        // Later runs put each trace in the lane of the first run's matching channel; the first run
        // passes -1.
        const int laneOf = first ? first->ChannelOf(trace) : -1;
        // The count before adding is recorded as this trace's channel, which ChannelOf hands to
        // later runs.
        m_channelIndex[trace] = chart->ChannelCount();
        m_channels[trace] = chart->AddChannel(QLatin1String(ReviewTraces[trace].Name), RunTraceTitle(trace, run),
                                              Color(trace), laneOf);
    }
    // The traces are built only after every channel exists.
    m_traces = std::make_unique<TChartTraces>(m_channels);
}

TReviewRunView::~TReviewRunView() = default;

QColor TReviewRunView::Color(int trace) const
{
    return RunShade(QColor::fromRgb(ReviewTraces[trace].Color), m_run);
}

int TReviewRunView::ChannelOf(int trace) const
{
    return m_channelIndex[trace];
}

bool TReviewRunView::Open(const QString &path, QString *why)
{
    m_path = path;
    auto loader = std::make_unique<TRecordingLoader>();
    if (!loader->Start(path, why))
        return false;
    m_data = std::make_unique<TReviewRun>(path, loader->Kind(), loader->SavedDataOrigin());
    // Header and trailing zero bytes are not counted, so Progress reaches 1 when the data ends.
    m_bytesTotal = loader->FileBytes() - loader->HeaderBytes() - loader->TrailingZeroBytes();
    // The connection is queued, so drain runs from the event loop rather than inside the emit.
    connect(loader.get(), &TRecordingLoader::ChunkReady, this, &TReviewRunView::drain, Qt::QueuedConnection);
    m_loader = std::move(loader);
    // a file of a header alone has no chunk to say it is ready
    QTimer::singleShot(0, this, &TReviewRunView::drain);
    return true;
}

void TReviewRunView::Cancel()
{
    if (!m_loader)
        return;
    // The loader is cancelled and finish still runs, so Loaded is emitted with the data taken so
    // far.
    m_cancelled = true;
    m_loader->Cancel();
    finish();
}

double TReviewRunView::Progress() const
{
    // With no loader, loading is over and counts as complete.
    if (!m_loader)
        return 1;
    // 500 of 2000 bytes gives 0.25; min caps any overshoot at 1, and 0 bytes to read gives 0.
    return m_bytesTotal > 0 ? std::min(1.0, double(m_bytesTaken) / double(m_bytesTotal)) : 0;
}

// Takes chunks over for at most kSliceMs; when more are ready, the next slice comes after
// whatever else waits in the event loop (painting, the serial line).
void TReviewRunView::drain()
{
    // The flag is cleared first, so this pass can queue the next one.
    m_drainQueued = false;
    if (!m_loader)
        return;
    QElapsedTimer slice;
    slice.start();
    bool took = false;
    bool more = false;
    while (slice.elapsed() < kSliceMs) {
        std::unique_ptr<TParsedChunk> chunk = m_loader->Take();
        if (!chunk)
            break;
        // Each chunk goes into both the statistics and the chart traces.
        m_data->Take(*chunk, *m_traces);
        m_bytesTaken += chunk->Bytes;
        took = true;
        more = true;
        // A read error ends the load with what is taken so far; this chunk is not recycled.
        if (!chunk->ReadError.empty()) {
            Cancel();
            return;
        }
        // The chunk goes back to the loader for reuse.
        m_loader->Recycle(std::move(chunk));
    }
    if (m_loader->Done()) {
        finish();
        return;
    }
    if (took) {
        emit ProgressChanged(Progress());
        emit Grew();
    }
    // A slice that took chunks queues another one; a slice that found none waits for ChunkReady.
    if (more && !m_drainQueued) {
        m_drainQueued = true;
        QTimer::singleShot(0, this, &TReviewRunView::drain);
    }
}

void TReviewRunView::finish()
{
    // Finish needs the loader's trailing zero count, so it runs before the loader is released.
    m_data->Finish(m_loader->TrailingZeroBytes(), *m_traces);
    m_loader.reset();
    emit ProgressChanged(1);
    emit Grew();
    emit Loaded();
}

void TReviewRunView::SetOffset(double chartDays)
{
    // Every channel's keys are shifted; DrawEvents and Figures use the same offset.
    m_offset = chartDays;
    for (TiPlotChannel *channel : m_channels)
        channel->SetKeyOffset(chartDays);
}

void TReviewRunView::DrawEvents(TiPlot *chart) const
{
    if (!m_data)
        return;
    for (const TRunEvent &event : m_data->Events()) {
        const double x = event.X + m_offset;
        switch (event.Event) {
        case TRecordEvent::Step:
            chart->AddMarkerAt(x, markerLabel(stepLabel(event), m_run), PlotMarker::Kind::Step);
            break;
        case TRecordEvent::Limit:
            chart->AddMarkerAt(x, markerLabel(event.Detail, m_run), PlotMarker::Kind::Trip);
            break;
        case TRecordEvent::Config:
            chart->AddMarkerAt(x, markerLabel(tr("config"), m_run), PlotMarker::Kind::Note);
            break;
        case TRecordEvent::DeviceLost:
            // A NaN Until means no end was recorded, so no span is drawn.
            if (!std::isnan(event.Until)) {
                chart->AddSpan(PlotSpan{x, event.Until + m_offset,
                                        markerLabel(tr("away %1").arg(DurationText((event.Until - event.X) * kSecondsPerDay)),
                                                    m_run),
                                        PlotSpan::Kind::Gap});
            }
            break;
        case TRecordEvent::SimulationOn:
            if (!std::isnan(event.Until))
                chart->AddSpan(PlotSpan{x, event.Until + m_offset, markerLabel(tr("SIMULATED"), m_run),
                                        PlotSpan::Kind::Simulated});
            break;
        default:
            break;
        }
    }
}

TSpanFigures TReviewRunView::Figures(double from, double to) const
{
    if (!m_data)
        return TSpanFigures();
    // Chart coordinates are turned back into the run's own by removing the offset.
    return m_data->Figures(from - m_offset, to - m_offset, m_traces->Sources());
}

size_t TReviewRunView::ChartBytes() const
{
    return m_traces->MemoryBytes();
}

size_t TReviewRunView::StatisticsBytes() const
{
    // Before a successful Open there is no data, so 0 is returned.
    return m_data ? m_data->MemoryBytes() : 0;
}
