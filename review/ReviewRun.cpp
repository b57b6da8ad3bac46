// One run under review.
#include "review/ReviewRun.h"

#include <QStringView>

namespace {

constexpr double kSecondsPerDay = 86400.0;
constexpr double kMsPerDay = 86400000.0;
// 1970-01-01 on the chart's scale of days since 1899-12-30
constexpr double kUnixEpochChartDays = 25569.0;

const QString kProgramPrefix = QStringLiteral("program ");
const QString kStep1Prefix = QStringLiteral("step 1:");

} // namespace

double TRunFacts::OriginChartDays() const
{
    return kUnixEpochChartDays + double(Origin.EpochMs + qint64(Origin.UtcOffsetSeconds) * 1000) / kMsPerDay;
}

TReviewRun::TReviewRun(const QString &path, TReviewKind kind)
{
    m_facts.Path = path;
    m_facts.Kind = kind;
    for (double &x : m_lastX)
        x = -std::numeric_limits<double>::infinity();
}

double TReviewRun::runTime(double t) const
{
    return (t - m_originT) / kSecondsPerDay;
}

// A recording's time origin is its start row, or the first row when it has none: elapsed_s 0
// stands at that row's local time less its elapsed time. Saved data start at their first row.
void TReviewRun::settleOrigin(const TParsedChunk &chunk)
{
    if (m_originSet || chunk.GoodRows == 0)
        return;
    m_originSet = true;
    TRowTime at = chunk.FirstTime;
    double t = chunk.FirstT;
    for (const TChunkEvent &event : chunk.Events) {
        if (event.Event == TRecordEvent::Start) {
            at = event.Time;
            t = event.T;
            break;
        }
    }
    if (m_facts.Kind == TReviewKind::Recording) {
        m_originT = 0;
        at.EpochMs -= qint64(std::llround(t * 1000.0));
    } else {
        m_originT = t;
    }
    m_facts.Origin = at;
}

void TReviewRun::Take(const TParsedChunk &chunk, TTraceSink &sink)
{
    if (!chunk.ReadError.empty() && m_facts.ReadError.isEmpty())
        m_facts.ReadError = QString::fromLocal8Bit(chunk.ReadError.c_str());
    for (const TChunkFault &fault : chunk.NamedFaults) {
        if (m_facts.NamedFaults.size() < TParsedChunk::kNamedFaults)
            m_facts.NamedFaults.append(TNamedFault{m_lineBase + fault.Line + 2, fault.Fault});
    }
    m_facts.Faults += chunk.Faults;
    m_lineBase += chunk.Lines;
    m_facts.Torn = m_facts.Torn || chunk.Torn;
    if (chunk.GoodRows == 0)
        return;
    settleOrigin(chunk);
    const double lastX = runTime(chunk.LastT);
    if (!m_facts.HasRows)
        m_facts.FirstX = runTime(chunk.FirstT);
    m_facts.LastX = m_facts.HasRows ? std::max(m_facts.LastX, lastX) : lastX;
    m_facts.HasRows = true;
    m_facts.Rows += chunk.GoodRows;
    m_facts.Lines += qint64(chunk.Rows.size());

    // V and A in the order of their rows, for the power of each row
    size_t next[kChannelCount] = {};
    const std::vector<TRawPoint> &v = chunk.Points[chV];
    const std::vector<TRawPoint> &a = chunk.Points[chA];
    for (const uint8_t row : chunk.Rows) {
        const bool hasV = row & (1u << chV);
        const bool hasA = row & (1u << chA);
        if (!hasV && !hasA)
            continue;
        for (const TChannel ch : {chV, chA}) {
            if (!(row & (1u << ch)))
                continue;
            const std::vector<TRawPoint> &points = chunk.Points[ch];
            while (std::isnan(points[next[ch]].V))
                push(ch, points[next[ch]++]);
            const double value = points[next[ch]].V;
            push(ch, points[next[ch]++]);
            (ch == chV ? m_latestV : m_latestA) = value;
        }
        if (m_latestV && m_latestA) {
            // the row's own reading is the last pushed: its index is one less than the size
            const qsizetype vIndex = hasV ? m_size[chV] - 1 : m_size[chV];
            const qsizetype aIndex = hasA ? m_size[chA] - 1 : m_size[chA];
            m_power.AddLine(hasV, hasA, vIndex, aIndex, *m_latestV * *m_latestA);
        }
    }
    for (; next[chV] < v.size(); ++next[chV])
        push(chV, v[next[chV]]);
    for (; next[chA] < a.size(); ++next[chA])
        push(chA, a[next[chA]]);
    for (const TChannel ch : {chR, chC}) {
        for (const TRawPoint &point : chunk.Points[ch])
            push(ch, point);
    }
    takeSetpoints(chunk);
    for (const TChunkEvent &event : chunk.Events)
        takeEvent(event);
    flush(sink);
}

void TReviewRun::push(int trace, const TRawPoint &point)
{
    const bool isBreak = std::isnan(point.V);
    if (isBreak && (m_size[trace] == 0 || m_lastIsBreak[trace]))
        return;
    // times never go back within a trace, whatever the file says
    const double x = std::max(runTime(point.T), m_lastX[trace]);
    m_lastX[trace] = x;
    m_out[trace].push_back(TRunPoint{x, point.V});
    m_lastIsBreak[trace] = isBreak;
    ++m_size[trace];
    if (trace < kChannelCount) {
        m_stats[trace].Append(point.V);
        if (!isBreak)
            ++m_facts.Readings;
    }
}

void TReviewRun::flush(TTraceSink &sink)
{
    for (int trace = 0; trace < kTraceCount; ++trace) {
        if (m_out[trace].empty())
            continue;
        sink.Append(trace, m_out[trace].data(), qsizetype(m_out[trace].size()));
        m_out[trace].clear();
    }
}

// A stepped trace: at a change, a point at the old value and one at the new, at the same time.
void TReviewRun::takeSetpoints(const TParsedChunk &chunk)
{
    for (const TSetpointChange &change : chunk.Setpoints) {
        if (change.Setpoint == m_setpoint)
            continue;
        const bool had = IsSetPoint(m_setpoint);
        const bool has = IsSetPoint(change.Setpoint);
        if (had)
            push(kSetpointTrace, TRawPoint{change.T, double(m_setpoint)});
        push(kSetpointTrace, TRawPoint{change.T, has ? double(change.Setpoint) : std::nan("")});
        m_setpoint = change.Setpoint;
    }
}

void TReviewRun::takeEvent(const TChunkEvent &event)
{
    TRunEvent e;
    e.X = runTime(event.T);
    e.Event = event.Event;
    e.Setpoint = event.Setpoint;
    e.Detail = QString::fromUtf8(event.Detail.data(), qsizetype(event.Detail.size()));
    const int index = int(m_events.size());
    switch (event.Event) {
    case TRecordEvent::Start:
        if (!m_facts.HasStart) {
            m_facts.HasStart = true;
            m_facts.Configuration = e.Detail;
        }
        break;
    case TRecordEvent::Stop:
        m_facts.Stopped = true;
        m_facts.StopDetail = e.Detail;
        break;
    case TRecordEvent::DeviceLost:
        if (m_openGap < 0)
            m_openGap = index;
        break;
    case TRecordEvent::DeviceBack:
        if (m_openGap >= 0)
            m_events[m_openGap].Until = e.X;
        m_openGap = -1;
        break;
    case TRecordEvent::SimulationOn:
        if (m_openSimulation < 0)
            m_openSimulation = index;
        break;
    case TRecordEvent::SimulationOff:
        if (m_openSimulation >= 0)
            m_events[m_openSimulation].Until = e.X;
        m_openSimulation = -1;
        break;
    case TRecordEvent::Step:
        if (e.Detail.startsWith(kProgramPrefix) && m_facts.ProgramFile.isEmpty())
            m_facts.ProgramFile = e.Detail.mid(kProgramPrefix.size());
        if (e.Detail.startsWith(kStep1Prefix) && std::isnan(m_facts.Step1X))
            m_facts.Step1X = e.X;
        break;
    default:
        break;
    }
    m_events.append(e);
}

void TReviewRun::Finish(qint64 trailingZeroBytes, TTraceSink &sink)
{
    m_facts.TrailingZeroBytes = trailingZeroBytes;
    for (int *open : {&m_openGap, &m_openSimulation}) {
        if (*open >= 0)
            m_events[*open].Until = m_facts.LastX;
        *open = -1;
    }
    if (IsSetPoint(m_setpoint) && m_facts.HasRows) {
        const double lastT = m_facts.LastX * kSecondsPerDay + m_originT;
        push(kSetpointTrace, TRawPoint{lastT, double(m_setpoint)});
    }
    flush(sink);
}

TSpanFigures TReviewRun::Figures(double from, double to, const TPointSource *const (&traces)[kChannelCount]) const
{
    TSpanFigures figures;
    for (int ch = 0; ch < kChannelCount; ++ch) {
        const TPointSource &points = *traces[ch];
        const qsizetype first = FirstIndexAtOrAfter(points, from);
        const qsizetype end = FirstIndexAfter(points, to);
        figures.Channel[ch] = m_stats[ch].Range(first, end, [&points](qsizetype i) { return points.Y(i); });
    }
    figures.Power = m_power.Between(*traces[chV], *traces[chA], from, to);
    if (m_facts.HasRows) {
        figures.From = std::max(from, m_facts.FirstX);
        figures.To = std::min(to, m_facts.LastX);
        figures.Seconds = std::max(0.0, (figures.To - figures.From) * kSecondsPerDay);
    }
    return figures;
}

size_t TReviewRun::MemoryBytes() const
{
    size_t bytes = m_power.MemoryBytes();
    for (const TBlockStats &stats : m_stats)
        bytes += stats.MemoryBytes();
    return bytes;
}
