// Chart time: a scale that runs with the monotonic clock, so that points stamped one after the
// other never go back, anchored at the local time of its first stamp (days since 1899-12-30, as
// PlotTime.h counts them), and what wall-clock time each of its moments stood for.
#pragma once

#include <QList>
#include <QTimeZone>
#include <QtGlobal>

#include <functional>
#include <vector>

// The two clocks a stamp reads.
struct PlotClock
{
    std::function<qint64()> wallMs;        // UTC milliseconds since 1970; may be set either way
    std::function<qint64()> monotonicMs;   // milliseconds from any origin; never goes back

    // The system's real-time and monotonic clocks.
    static PlotClock System();
};

// The chart time of a moment is the anchor plus the monotonic time since the first stamp. The
// wall time of chart time is kept as pieces: within a piece wall time runs with chart time;
// a stamp at which the wall clock has moved more than kClockStepMs further or less than the
// monotonic clock since the piece began (the clock was set, or drifted that far) starts a new
// piece from its wall time. Before the first stamp, and for chart times before it, chart time
// is read as local time itself, as points given with explicit times are.
//
// Local time is wall time in the zone: a daylight-saving change changes it, not chart time, so
// across a fall-back the repeated hour comes twice, one after the other.
class PlotTimeline
{
public:
    static constexpr qint64 kClockStepMs = 1000;

    // A stretch of chart time [fromMs, toMs) over which local time is chart time plus
    // localMinusChartMs; both in milliseconds on the scale of PlotTime.h.
    struct Span
    {
        qint64 fromMs;
        qint64 toMs;
        qint64 localMinusChartMs;
    };

    explicit PlotTimeline(const QTimeZone &zone = QTimeZone::systemTimeZone());

    void SetZone(const QTimeZone &zone);

    // Chart time in days of a moment read from both clocks. Never less than the last stamp's.
    double Stamp(qint64 wallMs, qint64 monotonicMs);
    // Pieces so far: 0 before the first stamp.
    int PieceCount() const;

    // The UTC wall-clock instant, ms since 1970, that chart time stands for. Costs a search
    // among the pieces, a few instructions, after the first stamp.
    qint64 EpochMsAt(double chartTime) const;
    // The local date and time at chart time, in days on the scale of PlotTime.h.
    double LocalDaysAt(double chartTime) const;
    // The zone's offset from UTC in seconds at the instant; consecutive calls in time order
    // cost a comparison until the next daylight-saving change.
    int UtcOffsetSecondsAt(qint64 epochMs) const;

    // The spans covering chart times from .. to, in order.
    QList<Span> LocalSpans(double from, double to) const;

private:
    struct Piece
    {
        qint64 chartMs;
        qint64 wallMs;
        qint64 monotonicMs;
    };

    // The piece holding chart time ms, or -1 before the first.
    int pieceAt(qint64 chartMs) const;
    qint64 localMsOf(qint64 epochMs) const;

    QTimeZone m_zone;
    std::vector<Piece> m_pieces;
    qint64 m_lastChartMs = 0;
    // the offset found last and the instants it holds for: [from, to)
    mutable qint64 m_offsetFrom = 0;
    mutable qint64 m_offsetTo = 0;
    mutable int m_offset = 0;
};
