// A review: a run recorded earlier (or several, compared) shown again in a window of its own,
// beside the live window and without touching it: a header line per run, the strip chart with
// its events, a progress bar while the file is read, and the statistics of the span in view or of
// one dragged on the time axis, following every zoom and pan. It reads files and nothing else: it
// has no port and sends nothing.
#pragma once

#include "review/ReviewRun.h"
#include "review/RunAlignment.h"

#include <QElapsedTimer>
#include <QList>
#include <QMainWindow>
#include <QVector>

class QAction;
class QComboBox;
class QDoubleSpinBox;
class QGridLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;
class QToolButton;
class TReviewRunView;
class TReviewSpanPicker;
class TReviewStatsModel;
class TiPlot;

class TReviewWindow : public QMainWindow
{
    Q_OBJECT

public:
    static constexpr const char *kCaption = "Review";
    // Runs compared in one review, at most.
    static constexpr int kMaxRuns = 8;
    // While a file is read, the view follows the run so far this often at most, until the user
    // moves it, and the chart draws new points no more often: a drawing of millions of points
    // is the longest thing a turn of the event loop does then.
    static constexpr int kFollowIntervalMs = 500;

    // A window of its own also when it has a parent.
    explicit TReviewWindow(QWidget *parent = nullptr);
    ~TReviewWindow() override;

    // Adds a run: the first is the review's own, later ones are compared with it. False, with
    // *why naming the file, when it cannot be read or is not a recording or saved chart data.
    bool AddRun(const QString &path, QString *why);
    int RunCount() const { return int(m_runs.size()); }
    const TReviewRunView *RunView(int run) const { return m_runs.at(run); }
    // Some file is still being read.
    bool Loading() const;
    // Gives up reading every file; what was read stays.
    void CancelLoading();

    TiPlot *Chart() const { return m_chart; }
    QTableView *StatisticsTable() const { return m_table; }
    const TReviewStatsModel *Statistics() const { return m_stats; }
    // The header: a line per run (file, start, duration, how it ended, what was left out) and
    // its configuration.
    QString HeaderText() const;

    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment alignment);
    // Moves a run later (positive) or earlier along the time axis, on top of the alignment.
    void SetNudge(int run, double seconds);

    // The statistics are of this span of chart time, not of the view; ClearSpan goes back.
    void SetSpan(double from, double to);
    void ClearSpan();
    bool HasSpan() const { return m_spanChosen; }
    // The span the statistics are of now, chart time.
    void StatisticsSpan(double *from, double *to) const;

    // The first run's points in the statistics' span as CSV (time,V,A,RPM,C).
    bool SaveData(const QString &path, QString *why) const;
    // The report of the first run (see RunReport.h); the files must be read.
    bool WriteReport(const QString &path, QString *why);

    QAction *ActionOpen, *ActionAdd, *ActionCurves, *ActionReport, *ActionClose;

signals:
    // Every file is read (or given up).
    void LoadFinished();

protected:
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void createMenus();
    void runGrew();
    void runLoaded();
    void place();
    void redrawEvents();
    void updateHeader();
    void updateProgress();
    void updateRunsPanel();
    void scheduleStatistics();
    void updateStatistics();
    void followWhileLoading(bool force);
    void chooseAndAdd();
    void chooseAndOpen();
    void showCurves();
    void chooseAndReport();
    void saveDataAs();
    void savePictureAs();

    QList<TReviewRunView *> m_runs;
    QVector<double> m_nudges;
    TAlignment m_alignment = TAlignment::Start;

    QLabel *m_header;
    QWidget *m_progressRow;
    QProgressBar *m_progress;
    QPushButton *m_cancel;
    QWidget *m_runsPanel;
    QGridLayout *m_runsLayout;
    QComboBox *m_alignmentBox;
    QList<QDoubleSpinBox *> m_nudgeBoxes;
    TiPlot *m_chart;
    TReviewSpanPicker *m_picker;
    QLabel *m_spanLabel;
    QToolButton *m_viewButton;
    QTableView *m_table;
    TReviewStatsModel *m_stats;

    bool m_spanChosen = false;
    double m_spanFrom = 0;
    double m_spanTo = 0;
    bool m_statisticsQueued = false;
    // the window the view was set to while following the load; another means the user moved it
    bool m_following = true;
    bool m_followed = false;
    double m_followedMin = 0;
    double m_followedSpan = 0;
    QElapsedTimer m_lastFollow;
};
