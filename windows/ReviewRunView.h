// One run of a review in its chart: its file read on the loader's worker threads and taken over
// on this thread in slices of a few milliseconds, so that the window (and the main window beside
// it, acquiring and recording) never waits; its traces in the chart, moved by the run's offset;
// its events drawn as markers and shaded spans; the statistics of a span of chart time.
#pragma once

#include "review/RecordingLoader.h"
#include "review/ReviewRun.h"

#include <QColor>
#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <memory>

class TChartTraces;
class TiPlot;
class TiPlotChannel;

class TReviewRunView : public QObject
{
    Q_OBJECT

public:
    // A slice of taking chunks over ends once it has held this thread this long (a chunk of
    // 512 KiB takes about a millisecond).
    static constexpr int kSliceMs = 4;

    // Adds the run's traces to chart: its channels in lanes of their own for the first run
    // (first == nullptr), in the first run's lanes for another; its set-point.
    TReviewRunView(TiPlot *chart, int run, const TReviewRunView *first, QObject *parent = nullptr);
    ~TReviewRunView() override;

    // Starts reading path: false, with *why, when it cannot be read or is refused.
    bool Open(const QString &path, QString *why);
    // Gives the rest of the file up; what was read stays. Loaded follows.
    void Cancel();
    bool Loading() const { return bool(m_loader); }
    bool Cancelled() const { return m_cancelled; }
    // Share of the file taken over, 0 to 1.
    double Progress() const;

    QString Path() const { return m_path; }
    int RunIndex() const { return m_run; }
    const TReviewRun &Run() const { return *m_data; }
    QColor Color(int trace) const;
    // The chart's channel index of a trace.
    int ChannelOf(int trace) const;

    // Chart time of run time 0 (days); the traces move with it.
    double Offset() const { return m_offset; }
    void SetOffset(double chartDays);
    // Its events as markers and spans, where its offset puts them (the chart's are not cleared).
    void DrawEvents(TiPlot *chart) const;

    // Figures between chart times from and to.
    TSpanFigures Figures(double from, double to) const;
    // The chart's bytes for this run's points, and the statistics'.
    size_t ChartBytes() const;
    size_t StatisticsBytes() const;

signals:
    void ProgressChanged(double share);
    // Points came: figures and view may change.
    void Grew();
    // The file is read to its end, or the rest was given up.
    void Loaded();

private:
    void drain();
    void finish();

    TiPlot *m_chart;
    int m_run;
    QString m_path;
    TiPlotChannel *m_channels[kTraceCount] = {};
    int m_channelIndex[kTraceCount] = {};
    std::unique_ptr<TChartTraces> m_traces;
    std::unique_ptr<TReviewRun> m_data;
    std::unique_ptr<TRecordingLoader> m_loader;
    qint64 m_bytesTaken = 0;
    qint64 m_bytesTotal = 0;
    double m_offset = 0;
    bool m_cancelled = false;
    bool m_drainQueued = false;
};
