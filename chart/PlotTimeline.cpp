// Chart time and the wall-clock time it stands for.
#include "chart/PlotTimeline.h"

#include "chart/PlotTime.h"

#include <QDateTime>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {

// Upper bound meaning "no next piece" or "no next offset change"; callers test for it before
// subtracting, so that no arithmetic on it can overflow.
constexpr qint64 kNever = std::numeric_limits<qint64>::max();

// Division that rounds toward negative infinity for positive b, where C++ division rounds toward
// zero: FloorDiv(-1, 86400000) is -((1 + 86399999) / 86400000) = -1, while -1 / 86400000 is 0.
qint64 FloorDiv(qint64 a, qint64 b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

} // namespace

PlotClock PlotClock::System()
{
    return PlotClock{[] { return QDateTime::currentMSecsSinceEpoch(); },
                     [] {
                         // A fresh QElapsedTimer started and read at once yields the current
                         // reading of the monotonic clock since its reference, whatever that
                         // origin is.
                         QElapsedTimer timer;
                         timer.start();
                         return timer.msecsSinceReference();
                     }};
}

PlotTimeline::PlotTimeline(const QTimeZone &zone) : m_zone(zone) {}

void PlotTimeline::SetZone(const QTimeZone &zone)
{
    m_zone = zone;
    // The empty interval [0, 0) matches no instant, so the next UtcOffsetSecondsAt asks the new
    // zone instead of returning the old zone's offset.
    m_offsetFrom = m_offsetTo = 0;
}

double PlotTimeline::Stamp(qint64 wallMs, qint64 monotonicMs)
{
    // The first stamp anchors chart time at the local time of the wall clock and pins the three
    // readings together as the first piece.
    if (m_pieces.empty()) {
        m_lastChartMs = localMsOf(wallMs);
        m_pieces.push_back(Piece{m_lastChartMs, wallMs, monotonicMs});
        return DaysFromScaleMs(m_lastChartMs);
    }
    const Piece &piece = m_pieces.back();
    const qint64 elapsed = monotonicMs - piece.monotonicMs;
    // Chart time follows the monotonic clock from the piece's start; the max keeps it from going
    // below the last stamp even when elapsed is negative.
    const qint64 chartMs = std::max(m_lastChartMs, piece.chartMs + elapsed);
    // Example: piece wall 1,000,000 and monotonic 0; a stamp with wall 1,005,000 at monotonic
    // 2,000 expects wall 1,002,000, is 3,000 off, which exceeds kClockStepMs, so a new piece
    // begins at this chart time with the new wall time.
    if (elapsed < 0 || std::llabs(wallMs - (piece.wallMs + elapsed)) > kClockStepMs)
        m_pieces.push_back(Piece{chartMs, wallMs, monotonicMs});
    m_lastChartMs = chartMs;
    return DaysFromScaleMs(chartMs);
}

int PlotTimeline::PieceCount() const
{
    return int(m_pieces.size());
}

int PlotTimeline::pieceAt(qint64 chartMs) const
{
    // Pieces are sorted by chartMs because chart time never decreases; upper_bound finds the first
    // piece starting after chartMs, and the one before it holds chartMs. With equal starts the
    // later piece wins; before the first piece, or with none, the result is -1.
    const auto after = std::upper_bound(
        m_pieces.begin(), m_pieces.end(), chartMs,
        [](qint64 ms, const Piece &piece) { return ms < piece.chartMs; });
    return int(after - m_pieces.begin()) - 1;
}

qint64 PlotTimeline::localMsOf(qint64 epochMs) const
{
    // UTC plus the zone's offset is local wall time; adding kUnixEpochScaleMs moves its origin
    // from 1970 to day 0 of the scale.
    return epochMs + qint64(UtcOffsetSecondsAt(epochMs)) * 1000 + kUnixEpochScaleMs;
}

qint64 PlotTimeline::EpochMsAt(double chartTime) const
{
    const qint64 ms = ScaleMsFromDays(chartTime);
    const int i = pieceAt(ms);
    // Within a piece wall time runs with chart time, so the wall time is the piece's wall start
    // plus the distance from the piece's chart start.
    if (i >= 0)
        return m_pieces[size_t(i)].wallMs + (ms - m_pieces[size_t(i)].chartMs);
    // local time itself: the zone says which instant it was (the first of a repeated hour)
    const qint64 local = ms - kUnixEpochScaleMs;
    // FloorDiv keeps the millisecond of day in 0 .. kMsPerDay - 1 for times before 1970, so QTime
    // gets a valid value.
    const qint64 day = FloorDiv(local, kMsPerDay);
    const QDateTime dateTime(QDate(1970, 1, 1).addDays(day),
                             QTime::fromMSecsSinceStartOfDay(int(local - day * kMsPerDay)),
                             m_zone);
    return dateTime.toMSecsSinceEpoch();
}

double PlotTimeline::LocalDaysAt(double chartTime) const
{
    const qint64 ms = ScaleMsFromDays(chartTime);
    const int i = pieceAt(ms);
    // Before the first stamp chart time is local time, so it is returned unchanged.
    if (i < 0)
        return chartTime;
    return DaysFromScaleMs(localMsOf(m_pieces[size_t(i)].wallMs + (ms - m_pieces[size_t(i)].chartMs)));
}

int PlotTimeline::UtcOffsetSecondsAt(qint64 epochMs) const
{
    // Cache hit: the instant lies between the last lookup and the next transition after it.
    if (epochMs >= m_offsetFrom && epochMs < m_offsetTo)
        return m_offset;
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(epochMs, Qt::UTC);
    m_offset = m_zone.offsetFromUtc(at);
    const QTimeZone::OffsetData next = m_zone.nextTransition(at);
    // The cached interval starts at the queried instant, not at the previous transition, so an
    // earlier instant misses and is looked up again.
    m_offsetFrom = epochMs;
    // A zone with no later transition keeps the offset for all later instants.
    m_offsetTo = next.atUtc.isValid() ? next.atUtc.toMSecsSinceEpoch() : kNever;
    return m_offset;
}

QList<PlotTimeline::Span> PlotTimeline::LocalSpans(double from, double to) const
{
    QList<Span> spans;
    qint64 at = ScaleMsFromDays(from);
    const qint64 end = ScaleMsFromDays(to);
    const qint64 firstPiece = m_pieces.empty() ? kNever : m_pieces.front().chartMs;
    // Chart times before the first piece, or all of them when there are no pieces, are local time
    // itself: one span with offset 0.
    if (at < firstPiece) {
        const qint64 identityEnd = std::min(end, firstPiece);
        if (at < identityEnd)
            spans.append(Span{at, identityEnd, 0});
        at = identityEnd;
    }
    for (size_t i = size_t(std::max(0, pieceAt(at))); at < end && i < m_pieces.size(); ++i) {
        const Piece &piece = m_pieces[i];
        // A piece lasts until the next piece begins; the last runs without end.
        const qint64 pieceEnd =
            std::min(end, i + 1 < m_pieces.size() ? m_pieces[i + 1].chartMs : kNever);
        // within the piece, split where the zone's offset changes
        while (at < pieceEnd) {
            const qint64 wall = piece.wallMs + (at - piece.chartMs);
            const int offset = UtcOffsetSecondsAt(wall);
            // m_offsetTo: the next change
            const qint64 untilChange = m_offsetTo == kNever ? kNever : m_offsetTo - wall;
            // Chart and wall time run together within a piece, so the wall distance to the change
            // is also the chart distance; comparing untilChange with the room left avoids adding
            // kNever to at.
            const qint64 spanEnd = untilChange < pieceEnd - at ? at + untilChange : pieceEnd;
            // Local = wall + offset + kUnixEpochScaleMs, and wall = piece.wallMs + (chart -
            // piece.chartMs), so local minus chart is this sum, constant across the span.
            spans.append(Span{at, spanEnd,
                              piece.wallMs - piece.chartMs + qint64(offset) * 1000
                                  + kUnixEpochScaleMs});
            at = spanEnd;
        }
    }
    return spans;
}
