// One run under review.
#include "review/ReviewRun.h"

#include <QStringView>

namespace {

constexpr double kSecondsPerDay = 86400.0;
constexpr double kSecondsPerHour = 3600.0;
constexpr double kMilliPerUnit = 1000.0;
// X values are chart days, so milliseconds convert through kMsPerDay.
constexpr double kMsPerDay = 86400000.0;
// 1970-01-01 on the chart's scale of days since 1899-12-30
constexpr double kUnixEpochChartDays = 25569.0;

const QString kProgramPrefix = QStringLiteral("program ");
const QString kStep1Prefix = QStringLiteral("step 1:");

} // namespace

double TRunFacts::OriginChartDays() const
{
    // Local wall time on the chart's day scale. Example: EpochMs 0 with offset 3600 gives 25569 +
    // 3600000/86400000, about 25569.0417.
    return kUnixEpochChartDays + double(Origin.EpochMs + qint64(Origin.UtcOffsetSeconds) * 1000) / kMsPerDay;
}

TReviewRun::TReviewRun(const QString &path, TReviewKind kind, const TRowTime &savedDataOrigin)
{
    m_facts.Path = path;
    m_facts.Kind = kind;
    m_facts.Origin = savedDataOrigin;
    // -infinity lets the first point's X stand in the clamps of order and pushSetpoint.
    for (double &x : m_lastX)
        x = -std::numeric_limits<double>::infinity();
}

// A recording's time origin is its start row, or the first row when it has none: elapsed_s 0
// stands at that row's local time less its elapsed time. Saved data start at their first row.
void TReviewRun::settleOrigin(const TParsedChunk &chunk)
{
    // Settled once, by the first chunk with a good row; a saved-data origin stays the one passed
    // to the constructor.
    if (m_originSet || chunk.GoodRows == 0)
        return;
    m_originSet = true;
    if (m_facts.Kind != TReviewKind::Recording)
        return;
    TRowTime at = chunk.FirstTime;
    double x = chunk.FirstX;
    for (const TChunkEvent &event : chunk.Events) {
        if (event.Event == TRecordEvent::Start) {
            at = event.Time;
            x = event.X;
            break;
        }
    }
    // Example: a start row at time T with X 0.001 days puts the origin at T less 86400 ms.
    at.EpochMs -= qint64(std::llround(x * kMsPerDay));
    m_facts.Origin = at;
}

void TReviewRun::Take(TParsedChunk &chunk, TTraceSink &sink)
{
    // Only the first read error of the run is kept.
    if (!chunk.ReadError.empty() && m_facts.ReadError.isEmpty())
        m_facts.ReadError = QString::fromLocal8Bit(chunk.ReadError.c_str());
    for (const TChunkFault &fault : chunk.NamedFaults) {
        if (m_facts.NamedFaults.size() < TParsedChunk::kNamedFaults)
            m_facts.NamedFaults.append(TNamedFault{m_lineBase + fault.Line + 2, fault.Fault});
    }
    m_facts.Faults += chunk.Faults;
    // Counted even for chunks without good rows, so later fault lines stay right.
    m_lineBase += chunk.Lines;
    m_facts.Torn = m_facts.Torn || chunk.Torn;
    if (chunk.GoodRows == 0)
        return;
    settleOrigin(chunk);
    if (!m_facts.HasRows)
        m_facts.FirstX = chunk.FirstX;
    m_facts.LastX = m_facts.HasRows ? std::max(m_facts.LastX, chunk.LastX) : chunk.LastX;
    m_facts.HasRows = true;
    m_facts.Rows += chunk.GoodRows;
    m_facts.Lines += qint64(chunk.Rows.size());

    // Captured before order grows m_size, since takePower needs where this chunk's V and A points
    // begin.
    const qsizetype vBase = m_size[chV];
    const qsizetype aBase = m_size[chA];
    for (int ch = 0; ch < kChannelCount; ++ch) {
        std::vector<TRunPoint> &points = chunk.Points[ch];
        // order compacts the points in place and returns how many remain; only those reach the
        // sink and the charge.
        const qsizetype kept = order(ch, points);
        if (kept > 0)
            sink.Append(ch, points.data(), kept);
        if (ch == chA)
            m_charge.Append(points.data(), kept);
    }
    takePower(chunk, vBase, aBase);
    takeSetpoints(chunk, sink);
    for (const TChunkEvent &event : chunk.Events)
        takeEvent(event);
}

qsizetype TReviewRun::order(int channel, std::vector<TRunPoint> &points)
{
    TBlockStats &stats = m_stats[channel];
    double lastX = m_lastX[channel];
    bool lastIsBreak = m_lastIsBreak[channel];
    qsizetype size = m_size[channel];
    qsizetype kept = 0;
    qint64 readings = 0;
    for (const TRunPoint &point : points) {
        const bool isBreak = std::isnan(point.Y);
        // NaN marks a break: dropped at a trace's start and after another break, so no two breaks
        // are ever adjacent.
        if (isBreak && (size == 0 || lastIsBreak))
            continue;
        // times never go back within a trace, whatever the file says
        lastX = std::max(point.X, lastX);
        // kept never passes the current index, so writing back in place never overwrites a point
        // not yet read.
        points[size_t(kept++)] = TRunPoint{lastX, point.Y};
        lastIsBreak = isBreak;
        ++size;
        readings += isBreak ? 0 : 1;
    }
    static_assert(sizeof(TRunPoint) == 2 * sizeof(double), "the values' stride");
    // Stats read only the Y values, stepping two doubles per point.
    if (kept > 0)
        stats.Append(&points.front().Y, kept, 2);
    m_lastX[channel] = lastX;
    m_lastIsBreak[channel] = lastIsBreak;
    m_size[channel] = size;
    m_facts.Readings += readings;
    return kept;
}

// Every row that carries V or A, in the order of the rows, once both have had a reading: the
// readings of V and A are those just put in order, the breaks among them skipped.
void TReviewRun::takePower(const TParsedChunk &chunk, qsizetype vBase, qsizetype aBase)
{
    const std::vector<TRunPoint> &v = chunk.Points[chV];
    const std::vector<TRunPoint> &a = chunk.Points[chA];
    const qsizetype vCount = m_size[chV] - vBase;
    const qsizetype aCount = m_size[chA] - aBase;
    qsizetype vNext = 0;
    qsizetype aNext = 0;
    size_t gap = 0;
    for (qsizetype r = 0; r < qsizetype(chunk.Rows.size()); ++r) {
        // A gap at or before row r marks the next power line as following a gap.
        for (; gap < chunk.Gaps.size() && chunk.Gaps[gap] <= r; ++gap)
            m_gapPending = true;
        const uint8_t row = chunk.Rows[size_t(r)];
        const bool hasV = row & (1u << chV);
        const bool hasA = row & (1u << chA);
        if (!hasV && !hasA)
            continue;
        double time = 0;
        qsizetype vIndex = vBase + vNext;
        qsizetype aIndex = aBase + aNext;
        if (hasV) {
            // Breaks were kept in the ordered points but rows carry only readings, so they are
            // skipped to pair each row with its reading.
            while (vNext < vCount && std::isnan(v[size_t(vNext)].Y))
                ++vNext;
            vIndex = vBase + vNext;
            time = v[size_t(vNext)].X;
            m_latestV = v[size_t(vNext++)].Y;
        }
        if (hasA) {
            while (aNext < aCount && std::isnan(a[size_t(aNext)].Y))
                ++aNext;
            aIndex = aBase + aNext;
            if (!hasV)
                time = a[size_t(aNext)].X;
            m_latestA = a[size_t(aNext++)].Y;
        }
        // Power starts once both V and A have had a reading; after that a row with one of them
        // pairs it with the other's latest, e.g. 12 V and 0.5 A give 6 W.
        if (m_latestV && m_latestA) {
            m_power.AddLine(hasV, hasA, vIndex, aIndex, *m_latestV * *m_latestA, time, m_gapPending);
            m_gapPending = false;
        }
    }
    // a device-lost row after the chunk's last line is a gap before the next chunk's first
    if (gap < chunk.Gaps.size())
        m_gapPending = true;
}

void TReviewRun::pushSetpoint(TTraceSink &sink, double x, double y)
{
    const int trace = kSetpointTrace;
    const bool isBreak = std::isnan(y);
    // Same break rule as order: no leading or doubled break.
    if (isBreak && (m_size[trace] == 0 || m_lastIsBreak[trace]))
        return;
    const TRunPoint point{std::max(x, m_lastX[trace]), y};
    m_lastX[trace] = point.X;
    m_lastIsBreak[trace] = isBreak;
    ++m_size[trace];
    sink.Append(trace, &point, 1);
}

// A stepped trace: at a change, a point at the old value and one at the new, at the same time.
void TReviewRun::takeSetpoints(const TParsedChunk &chunk, TTraceSink &sink)
{
    for (const TSetpointChange &change : chunk.Setpoints) {
        // A repeated set-point adds nothing.
        if (change.Setpoint == m_setpoint)
            continue;
        const bool had = IsSetPoint(m_setpoint);
        const bool has = IsSetPoint(change.Setpoint);
        // Example: 20 changing to 30 at x adds (x,20) and (x,30); 20 changing to none adds (x,20)
        // then a break.
        if (had)
            pushSetpoint(sink, change.X, double(m_setpoint));
        pushSetpoint(sink, change.X, has ? double(change.Setpoint) : std::nan(""));
        m_setpoint = change.Setpoint;
    }
}

void TReviewRun::takeEvent(const TChunkEvent &event)
{
    TRunEvent e;
    e.X = event.X;
    e.Event = event.Event;
    e.Setpoint = event.Setpoint;
    e.Detail = QString::fromUtf8(event.Detail.data(), qsizetype(event.Detail.size()));
    const int index = int(m_events.size());
    switch (event.Event) {
    case TRecordEvent::Start:
        // Only the first start event sets the configuration; a later stop overwrites StopDetail.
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
        // A device-lost while one is open is kept in the events, but the span stays with the
        // first.
        if (m_openGap < 0)
            m_openGap = index;
        break;
    case TRecordEvent::DeviceBack:
        // A device-back closes the open span; without one it is still recorded as an event.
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
        // The first "step 1:" event's X is kept, only while Step1X is still NaN.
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
    // Spans still open at the end run to the last row's X.
    for (int *open : {&m_openGap, &m_openSimulation}) {
        if (*open >= 0)
            m_events[*open].Until = m_facts.LastX;
        *open = -1;
    }
    // A last point at the final X carries the stepped set-point trace to the end of the data.
    if (IsSetPoint(m_setpoint) && m_facts.HasRows)
        pushSetpoint(sink, m_facts.LastX, double(m_setpoint));
}

TSpanFigures TReviewRun::Figures(double from, double to, const TPointSource *const (&traces)[kChannelCount]) const
{
    TSpanFigures figures;
    for (int ch = 0; ch < kChannelCount; ++ch) {
        const TPointSource &points = *traces[ch];
        // Each channel's statistics cover indexes first up to end, the points with X from from to
        // to inclusive.
        const qsizetype first = FirstIndexAtOrAfter(points, from);
        const qsizetype end = FirstIndexAfter(points, to);
        figures.Channel[ch] = m_stats[ch].Range(first, end, [&points](qsizetype i) { return points.Y(i); });
    }
    figures.Power = m_power.Between(*traces[chV], *traces[chA], from, to);
    if (figures.Power.Count > 0) {
        if (const std::optional<double> ws = m_power.EnergyBetween(*traces[chV], *traces[chA], from, to))
            figures.EnergyWh = *ws / kSecondsPerHour;
    }
    if (figures.Channel[chA].Count > 0) {
        if (const std::optional<double> as = m_charge.Between(*traces[chA], from, to))
            figures.ChargeMah = *as * kMilliPerUnit / kSecondsPerHour;
    }
    if (m_facts.HasRows) {
        figures.From = std::max(from, m_facts.FirstX);
        figures.To = std::min(to, m_facts.LastX);
        // The span is clipped to the data, and a span outside it gives 0 seconds instead of a
        // negative count.
        figures.Seconds = std::max(0.0, (figures.To - figures.From) * kSecondsPerDay);
    }
    return figures;
}

size_t TReviewRun::MemoryBytes() const
{
    size_t bytes = m_power.MemoryBytes() + m_charge.MemoryBytes();
    for (const TBlockStats &stats : m_stats)
        bytes += stats.MemoryBytes();
    return bytes;
}
