// A review window.
#include "windows/ReviewWindow.h"

#include "chart/PlotToolBar.h"
#include "chart/PlotTrace.h"
#include "chart/iPlot.h"
#include "recording/ChartExport.h"
#include "review/ReportName.h"
#include "review/RunText.h"
#include "review/StepsTable.h"
#include "windows/CurvesWindow.h"
#include "windows/ReviewChannels.h"
#include "windows/ReviewCommands.h"
#include "windows/ReviewRunView.h"
#include "windows/ReviewSpanPicker.h"
#include "windows/ReviewStatsModel.h"
#include "windows/RunReport.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QTableView>
#include <QTimer>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <qcustomplot.h>

#include <cmath>

namespace {

// kMsPerDay turns run days into epoch milliseconds when data is saved. kSecondsPerDay turns a
// span's length into seconds for its label.
constexpr double kSecondsPerDay = 86400.0;
constexpr double kMsPerDay = 86400000.0;
const QSize kFirstSize(1100, 760);
// A nudge spin box ranges over plus or minus one day, given in seconds.
constexpr int kMaxNudgeSeconds = 86400;
// The progress bar counts in thousandths: a mean share of 0.25 shows as 250.
constexpr int kProgressSteps = 1000;
const QString kFileFilter = QStringLiteral("Recordings and saved data (*.csv);;All files (*)");

// Header lines are escaped before they go into the rich-text label, so file names holding < or &
// are shown as written.
QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

} // namespace

TReviewWindow::TReviewWindow(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("ReviewWindow"));
    // Qt::Window makes the review a top-level window even though it has a parent.
    setWindowFlag(Qt::Window);
    setWindowTitle(tr(kCaption));
    // Accepting drops lets dropEvent add dropped files to the comparison.
    setAcceptDrops(true);

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);

    m_header = new QLabel(central);
    m_header->setObjectName(QStringLiteral("ReviewHeader"));
    // Rich text lets updateHeader colour single lines in red.
    m_header->setTextFormat(Qt::RichText);
    m_header->setWordWrap(true);
    m_header->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_header);

    // in the status bar, whose height stays: the chart keeps its size when reading starts or ends
    m_progressRow = new QWidget(this);
    auto *progressLayout = new QHBoxLayout(m_progressRow);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    m_progress = new QProgressBar(m_progressRow);
    m_progress->setObjectName(QStringLiteral("ReviewProgress"));
    m_progress->setRange(0, kProgressSteps);
    // The bar and the button are capped at the status bar's own height, so showing the row does
    // not make the bar taller.
    m_progress->setMaximumHeight(statusBar()->sizeHint().height());
    m_cancel = new QPushButton(tr("Cancel"), m_progressRow);
    m_cancel->setObjectName(QStringLiteral("ReviewCancel"));
    m_cancel->setMaximumHeight(statusBar()->sizeHint().height());
    progressLayout->addWidget(new QLabel(tr("Reading"), m_progressRow));
    progressLayout->addWidget(m_progress, 1);
    progressLayout->addWidget(m_cancel);
    connect(m_cancel, &QPushButton::clicked, this, &TReviewWindow::CancelLoading);
    statusBar()->addWidget(m_progressRow, 1);
    statusBar()->setSizeGripEnabled(true);
    // The row stays hidden until updateProgress finds a run still reading.
    m_progressRow->hide();

    m_runsPanel = new QWidget(central);
    m_runsPanel->setObjectName(QStringLiteral("ReviewRuns"));
    m_runsLayout = new QGridLayout(m_runsPanel);
    m_runsLayout->setContentsMargins(0, 0, 0, 0);
    m_alignmentBox = new QComboBox(m_runsPanel);
    m_alignmentBox->setObjectName(QStringLiteral("ReviewAlignment"));
    // Index 0 is Start and index 1 is Step1. SetAlignment maps back with the same numbers, so the
    // two must agree.
    m_alignmentBox->addItem(tr("Align by start"));
    m_alignmentBox->addItem(tr("Align by step 1"));
    connect(m_alignmentBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int index) { SetAlignment(index == 1 ? TAlignment::Step1 : TAlignment::Start); });
    // Row 0 holds the alignment box across all three columns; runs take rows from 1 down.
    m_runsLayout->addWidget(m_alignmentBox, 0, 0, 1, 3);
    // The panel is shown only once more than one run is listed; see updateRunsPanel.
    m_runsPanel->hide();
    layout->addWidget(m_runsPanel);

    m_chart = new TiPlot(central);
    m_chart->setObjectName(QStringLiteral("ReviewChart"));
    m_chart->SetWholeRunView(true);
    m_chart->SetLanesShown(true);
    // a run that is over is neither recorded nor followed
    m_chart->ToolBar()->Action(PlotToolBar::Tool::Record)->setVisible(false);
    m_chart->ToolBar()->Action(PlotToolBar::Tool::Tracking)->setVisible(false);
    m_chart->ToolBar()->Action(PlotToolBar::Tool::Reset)->setToolTip(tr("Reset: the whole run (Ctrl+0)"));
    layout->addWidget(m_chart, 1);
    // The picker is parented to the chart. Its spans go through SetSpan, which also marks the
    // selection in the chart and recounts the statistics.
    m_picker = new TReviewSpanPicker(m_chart);
    connect(m_picker, &TReviewSpanPicker::SpanChosen, this, [this](double from, double to) { SetSpan(from, to); });
    connect(m_picker, &TReviewSpanPicker::SpanCleared, this, &TReviewWindow::ClearSpan);
    // Every replot, whether a zoom, a pan or new points, asks for the statistics again;
    // scheduleStatistics folds many such asks into one.
    connect(m_chart->Plot(), &QCustomPlot::afterReplot, this, &TReviewWindow::scheduleStatistics);
    connect(m_chart->ToolBar()->Action(PlotToolBar::Tool::SaveData), &QAction::triggered, this,
            &TReviewWindow::saveDataAs);
    connect(m_chart->ToolBar()->Action(PlotToolBar::Tool::SavePicture), &QAction::triggered, this,
            &TReviewWindow::savePictureAs);

    auto *spanRow = new QHBoxLayout;
    m_spanLabel = new QLabel(central);
    m_spanLabel->setObjectName(QStringLiteral("ReviewSpan"));
    m_viewButton = new QToolButton(central);
    m_viewButton->setObjectName(QStringLiteral("ReviewViewButton"));
    m_viewButton->setText(tr("Statistics of the view"));
    m_viewButton->setToolTip(tr("Statistics of the span in view again, not of the span chosen"));
    m_viewButton->setEnabled(false);
    connect(m_viewButton, &QToolButton::clicked, this, &TReviewWindow::ClearSpan);
    spanRow->addWidget(m_spanLabel, 1);
    spanRow->addWidget(m_viewButton);
    layout->addLayout(spanRow);

    m_table = new QTableView(central);
    m_table->setObjectName(QStringLiteral("ReviewStatistics"));
    m_stats = new TReviewStatsModel(this);
    m_table->setModel(m_stats);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The table is limited to about four header heights plus a margin, so the chart keeps most of
    // the window.
    m_table->setMaximumHeight(m_table->horizontalHeader()->sizeHint().height() * 4 + 8);
    layout->addWidget(m_table);

    setCentralWidget(central);
    createMenus();
    resize(kFirstSize);
    updateHeader();
}

// Runs are children of this window and are deleted only after this body ends, so their loaders are
// stopped first.
TReviewWindow::~TReviewWindow()
{
    // the workers end before the runs they feed
    for (TReviewRunView *run : std::as_const(m_runs))
        run->Cancel();
}

void TReviewWindow::createMenus()
{
    QMenu *file = menuBar()->addMenu(tr("&File"));
    // Each command is created in the File menu with an object name and a shortcut, and is returned
    // so it can be stored and connected.
    const auto command = [this, file](const char *name, const QString &text, const QKeySequence &keys) {
        QAction *action = file->addAction(text);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(keys);
        return action;
    };
    ActionOpen = command("ActionReviewOpen", tr("&Open recording..."), QKeySequence(tr("Ctrl+O")));
    ActionAdd = command("ActionReviewAdd", tr("&Add to comparison..."), QKeySequence(tr("Ctrl+Shift+O")));
    ActionCurves = command("ActionReviewCurves", tr("C&urves..."), QKeySequence(tr("Ctrl+Shift+U")));
    ActionReport = command("ActionReviewReport", tr("&Report..."), QKeySequence(tr("Ctrl+Shift+P")));
    file->addSeparator();
    using Tool = PlotToolBar::Tool;
    // The chart's toolbar actions are added to the menu as they are, so the menu and the toolbar
    // share one action and its enabled state.
    file->addAction(m_chart->ToolBar()->Action(Tool::SaveData));
    file->addAction(m_chart->ToolBar()->Action(Tool::SavePicture));
    file->addAction(m_chart->ToolBar()->Action(Tool::Copy));
    file->addSeparator();
    ActionClose = command("ActionReviewClose", tr("&Close"), QKeySequence(tr("Ctrl+W")));
    connect(ActionOpen, &QAction::triggered, this, &TReviewWindow::chooseAndOpen);
    connect(ActionAdd, &QAction::triggered, this, &TReviewWindow::chooseAndAdd);
    connect(ActionCurves, &QAction::triggered, this, &TReviewWindow::showCurves);
    connect(ActionReport, &QAction::triggered, this, &TReviewWindow::chooseAndReport);
    // Close goes through QWidget::close, so closeEvent cancels any reading.
    connect(ActionClose, &QAction::triggered, this, &QWidget::close);

    QMenu *view = menuBar()->addMenu(tr("&View"));
    for (Tool t : {Tool::Lanes, Tool::Fit, Tool::Reset, Tool::ScrollMode, Tool::ZoomMode, Tool::ZoomOut, Tool::ZoomIn,
                   Tool::ZoomBox, Tool::Cursor})
        view->addAction(m_chart->ToolBar()->Action(t));
}

bool TReviewWindow::AddRun(const QString &path, QString *why)
{
    // The limit is checked before a view is built, so a refused file adds no traces to the chart.
    if (m_runs.size() >= kMaxRuns) {
        *why = tr("%1: a review compares %2 runs at most").arg(path).arg(kMaxRuns);
        return false;
    }
    // The new run's index is the number of runs so far. The first run gets nullptr and lanes of
    // its own; later runs draw in the first run's lanes.
    auto *run = new TReviewRunView(m_chart, int(m_runs.size()), m_runs.isEmpty() ? nullptr : m_runs.first(), this);
    QString reason;
    if (!run->Open(path, &reason)) {
        // its traces stay in the chart, empty; the run is not listed
        *why = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), reason);
        // The view is deleted later rather than at once, in case it is still involved in the event
        // being handled.
        run->deleteLater();
        return false;
    }
    m_runs.append(run);
    // m_nudges keeps one entry per run, in the same order as m_runs. place and SetNudge index both
    // lists by run.
    m_nudges.append(0);
    connect(run, &TReviewRunView::Grew, this, &TReviewWindow::runGrew);
    connect(run, &TReviewRunView::ProgressChanged, this, &TReviewWindow::updateProgress);
    connect(run, &TReviewRunView::Loaded, this, &TReviewWindow::runLoaded);
    // Following starts afresh for the new file, and while anything reads, replots are held to the
    // follow interval.
    m_following = true;
    m_followed = false;
    m_chart->SetReplotDelayMs(kFollowIntervalMs);
    const QString name = QFileInfo(m_runs.first()->Path()).fileName();
    // The title names the first run only. With three runs it reads "caption: first.csv and 2
    // more".
    setWindowTitle(m_runs.size() == 1 ? tr("%1: %2").arg(tr(kCaption), name)
                                      : tr("%1: %2 and %3 more").arg(tr(kCaption), name).arg(m_runs.size() - 1));
    updateRunsPanel();
    updateHeader();
    updateProgress();
    return true;
}

// The window counts as loading while any one of its runs is.
bool TReviewWindow::Loading() const
{
    for (const TReviewRunView *run : m_runs) {
        if (run->Loading())
            return true;
    }
    return false;
}

void TReviewWindow::CancelLoading()
{
    for (TReviewRunView *run : std::as_const(m_runs))
        run->Cancel();
}

void TReviewWindow::runGrew()
{
    // Offsets can change as a run's facts arrive (its origin, its first point, step 1), so runs
    // are placed again before the view follows them. The follow here is throttled.
    place();
    followWhileLoading(false);
}

void TReviewWindow::runLoaded()
{
    place();
    redrawEvents();
    updateHeader();
    // The follow is forced so the view takes in the last points at once.
    followWhileLoading(true);
    updateProgress();
    scheduleStatistics();
    if (!Loading()) {
        // The usual replot delay comes back and LoadFinished is emitted only once no run reads. A
        // run that ends while another still reads changes neither.
        m_chart->SetReplotDelayMs(TiPlot::kReplotDelayMs);
        emit LoadFinished();
    }
}

// A few times a second while reading: the header, and until the user moves the view, the view
// showing everything read so far.
void TReviewWindow::followWhileLoading(bool force)
{
    // Unforced calls closer together than kFollowIntervalMs do nothing, so a stream of Grew
    // signals updates the header and view only a few times a second.
    if (!force && m_lastFollow.isValid() && m_lastFollow.elapsed() < kFollowIntervalMs)
        return;
    // If the view's range differs from the one the last follow set, the user has zoomed or panned.
    // Following then stops until AddRun starts it again.
    const bool moved = m_followed && (m_chart->XMin() != m_followedMin || m_chart->XSpan() != m_followedSpan);
    if (moved)
        m_following = false;
    m_lastFollow.start();
    updateHeader();
    if (!m_following)
        return;
    // Reset shows everything read so far; the resulting range is kept to detect a user's move at
    // the next call.
    m_chart->Reset();
    m_followedMin = m_chart->XMin();
    m_followedSpan = m_chart->XSpan();
    m_followed = true;
}

void TReviewWindow::place()
{
    QVector<TRunAnchor> anchors;
    for (const TReviewRunView *run : std::as_const(m_runs)) {
        const TRunFacts &facts = run->Run().Facts();
        // Each run is anchored by its origin in chart days, its first X and its step 1 X, so
        // PlaceRuns can align either by start or by step 1.
        anchors.append(TRunAnchor{facts.OriginChartDays(), facts.FirstX, facts.Step1X});
    }
    // PlaceRuns returns one placement per anchor, in run order, with the nudges applied.
    const QVector<TRunPlacement> placed = PlaceRuns(anchors, m_alignment, m_nudges);
    bool moved = false;
    for (int i = 0; i < m_runs.size(); ++i) {
        // Only offsets that changed are set. Events are redrawn only then, since markers sit where
        // the offsets put them.
        if (m_runs.at(i)->Offset() != placed.at(i).Offset) {
            m_runs.at(i)->SetOffset(placed.at(i).Offset);
            moved = true;
        }
    }
    if (moved)
        redrawEvents();
}

void TReviewWindow::redrawEvents()
{
    // DrawEvents adds to whatever the chart holds, so every marker and span is cleared first;
    // otherwise each redraw would double them.
    m_chart->ClearMarkers();
    m_chart->ClearSpans();
    for (const TReviewRunView *run : std::as_const(m_runs))
        run->DrawEvents(m_chart);
}

void TReviewWindow::SetAlignment(TAlignment alignment)
{
    m_alignment = alignment;
    // Setting the box's index emits currentIndexChanged, which calls SetAlignment once more only
    // if the index differed. That second call sets the same index and stops there.
    m_alignmentBox->setCurrentIndex(alignment == TAlignment::Step1 ? 1 : 0);
    place();
    updateRunsPanel();
    scheduleStatistics();
}

void TReviewWindow::SetNudge(int run, double seconds)
{
    // An index with no run is ignored.
    if (run < 0 || run >= m_nudges.size())
        return;
    m_nudges[run] = seconds;
    // The box is set only when it differs, so a change that came from the box itself does not loop
    // back through valueChanged.
    if (run < m_nudgeBoxes.size() && m_nudgeBoxes.at(run)->value() != seconds)
        m_nudgeBoxes.at(run)->setValue(seconds);
    place();
    scheduleStatistics();
}

// A row per run: its shade, its file, and the seconds it is nudged by; shown when comparing.
void TReviewWindow::updateRunsPanel()
{
    m_runsPanel->setVisible(m_runs.size() > 1);
    // Rows are added only for runs that have none yet; rows already built stay as they are.
    while (m_nudgeBoxes.size() < m_runs.size()) {
        const int run = int(m_nudgeBoxes.size());
        // Run rows start at row 1 because row 0 holds the alignment box.
        const int row = run + 1;
        auto *swatch = new QLabel(m_runsPanel);
        QPixmap pixmap(24, 10);
        // The swatch uses the run's colour for channel V, the same colour as its statistics row.
        pixmap.fill(m_runs.at(run)->Color(chV));
        swatch->setPixmap(pixmap);
        auto *name = new QLabel(QStringLiteral("%1  %2").arg(run + 1).arg(QFileInfo(m_runs.at(run)->Path()).fileName()),
                                m_runsPanel);
        name->setToolTip(m_runs.at(run)->Path());
        auto *nudge = new QDoubleSpinBox(m_runsPanel);
        nudge->setObjectName(QStringLiteral("ReviewNudge%1").arg(run + 1));
        nudge->setRange(-kMaxNudgeSeconds, kMaxNudgeSeconds);
        nudge->setDecimals(1);
        nudge->setSingleStep(0.1);
        nudge->setSuffix(tr(" s"));
        nudge->setToolTip(tr("Moves this run along the time axis"));
        // The C locale gives the seconds a decimal point whatever the system's locale is.
        nudge->setLocale(QLocale::c());
        connect(nudge, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
                [this, run](double seconds) { SetNudge(run, seconds); });
        m_runsLayout->addWidget(swatch, row, 0);
        m_runsLayout->addWidget(name, row, 1);
        m_runsLayout->addWidget(nudge, row, 2);
        m_nudgeBoxes.append(nudge);
    }
    m_runsLayout->setColumnStretch(1, 1);
}

QString TReviewWindow::HeaderText() const
{
    QStringList lines;
    for (const TReviewRunView *run : m_runs) {
        const TRunFacts &facts = run->Run().Facts();
        // The run number appears only when comparing; trimmed drops the leading space it leaves
        // for a single run.
        QString line = QStringLiteral("%1 %2").arg(m_runs.size() > 1 ? QString::number(run->RunIndex() + 1) : QString(),
                                                 QFileInfo(run->Path()).fileName()).trimmed();
        // The start and duration are shown only once rows have come in. "no rows" is shown only
        // after reading has ended without any.
        if (facts.HasRows) {
            line += tr(", start %1, duration %2").arg(RunTimeText(facts, facts.FirstX), DurationText(facts.DurationSeconds()));
        } else if (!run->Loading()) {
            line += tr(", no rows");
        }
        if (!run->Loading())
            line += QStringLiteral(", ") + EndedText(facts);
        else
            line += tr(", reading...");
        if (run->Cancelled())
            line += tr(", reading given up: the rest of the file is not shown");
        lines << line;
        if (!facts.Configuration.isEmpty())
            lines << tr("configuration: %1").arg(facts.Configuration);
        for (const QString &note : LeftOutTexts(facts))
            lines << note;
    }
    return lines.join(u'\n');
}

void TReviewWindow::updateHeader()
{
    QStringList html;
    for (const QString &line : HeaderText().split(u'\n')) {
        // Lines matched by these words are shown in red; every line is HTML-escaped.
        const bool note = line.contains(QLatin1String("left out")) || line.startsWith(QLatin1String("reading stopped"));
        html << (note ? QStringLiteral("<span style='color:#b00000'>%1</span>").arg(escaped(line)) : escaped(line));
    }
    m_header->setText(html.join(QStringLiteral("<br>")));
}

void TReviewWindow::updateProgress()
{
    double sum = 0;
    int loading = 0;
    for (const TReviewRunView *run : std::as_const(m_runs)) {
        if (run->Loading()) {
            sum += run->Progress();
            ++loading;
        }
    }
    m_progressRow->setVisible(loading > 0);
    // The bar shows the mean share of the runs still reading. Runs at 0.5 and 0.9 give 0.7, shown
    // as 700.
    if (loading > 0)
        m_progress->setValue(int(sum / loading * kProgressSteps));
    // A report can be asked for only when there is a run and none is still reading.
    ActionReport->setEnabled(loading == 0 && !m_runs.isEmpty());
}

void TReviewWindow::SetSpan(double from, double to)
{
    m_spanChosen = true;
    // The ends are put in order, so a span dragged right to left is stored the same way.
    m_spanFrom = std::min(from, to);
    m_spanTo = std::max(from, to);
    m_chart->SetSelection(m_spanFrom, m_spanTo);
    m_viewButton->setEnabled(true);
    // The figures are counted at once rather than queued, so the table follows a drag as it goes
    // on.
    updateStatistics();
}

void TReviewWindow::ClearSpan()
{
    m_spanChosen = false;
    m_chart->ClearSelection();
    m_viewButton->setEnabled(false);
    updateStatistics();
}

void TReviewWindow::StatisticsSpan(double *from, double *to) const
{
    // A chosen span wins. Otherwise the figures cover the view, from XMin to XMin + XSpan in chart
    // days.
    if (m_spanChosen) {
        *from = m_spanFrom;
        *to = m_spanTo;
        return;
    }
    *from = m_chart->XMin();
    *to = m_chart->XMin() + m_chart->XSpan();
}

// After every replot: a zoom, a pan, new points. The figures are worked out once per turn of
// the event loop however many replots came.
void TReviewWindow::scheduleStatistics()
{
    // While a count is queued, further asks are dropped. updateStatistics clears the flag first,
    // so a replot during it can queue the next one.
    if (m_statisticsQueued)
        return;
    m_statisticsQueued = true;
    QTimer::singleShot(0, this, &TReviewWindow::updateStatistics);
}

void TReviewWindow::updateStatistics()
{
    m_statisticsQueued = false;
    double from = 0, to = 0;
    StatisticsSpan(&from, &to);
    QVector<TReviewStatsModel::Row> rows;
    for (const TReviewRunView *run : std::as_const(m_runs)) {
        // There is one row per run in m_runs order, so while no run is added the row count stays
        // the same and SetRows keeps the table's selection.
        rows.append(TReviewStatsModel::Row{QStringLiteral("%1 %2").arg(run->RunIndex() + 1).arg(QFileInfo(run->Path()).fileName()),
                                           run->Color(chV), run->Figures(from, to)});
    }
    m_stats->SetRows(rows);
    // The span's length goes from days to seconds: half a day gives 43200 s.
    const QString times = QStringLiteral("%1 - %2 (%3)").arg(m_chart->TimeText(from), m_chart->TimeText(to),
                                                           DurationText((to - from) * kSecondsPerDay));
    m_spanLabel->setText(m_spanChosen ? tr("Statistics of the span chosen: %1").arg(times)
                                      : tr("Statistics of the view: %1; drag along the time axis to choose a span")
                                            .arg(times));
}

bool TReviewWindow::SaveData(const QString &path, QString *why) const
{
    if (m_runs.isEmpty()) {
        *why = tr("nothing to save");
        return false;
    }
    // Only the first run's points are saved, over the span the statistics use.
    const TReviewRunView *run = m_runs.first();
    double from = 0, to = 0;
    // The span is in chart days and the series are in run days. With an offset of 10, a span from
    // 10.2 to 10.3 keeps run days 0.2 to 0.3.
    StatisticsSpan(&from, &to);
    // in run time, as the statistics choose their points
    from -= run->Offset();
    to -= run->Offset();
    std::vector<TChartPoint> points[kChannelCount];
    for (int ch = 0; ch < kChannelCount; ++ch) {
        const PlotSeries &series = m_chart->GetChannel(run->ChannelOf(ch))->Trace()->Series();
        for (qsizetype i = 0; i < series.Size(); ++i) {
            const PlotPoint &p = series.Point(i);
            // Both ends are inclusive, matching points that fall exactly on the span's edges.
            if (p.x >= from && p.x <= to)
                points[ch].push_back(TChartPoint{p.x, p.y});
        }
    }
    const TRowTime origin = run->Run().Facts().Origin;
    // Run days become wall time from the run's origin. 0.5 days adds llround(0.5 * 86400000) =
    // 43200000 ms, and the origin's UTC offset is kept.
    const QByteArray text = ExportChartCsv(points, [origin](double runDays) {
        return TWallTime{origin.EpochMs + qint64(std::llround(runDays * kMsPerDay)), origin.UtcOffsetSeconds};
    });
    QSaveFile file(path);
    // QSaveFile replaces the file only on commit, so a failed open or a short write leaves any
    // earlier file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        *why = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    return true;
}

// The report needs every run fully read, as ActionReport's enabled state also requires.
bool TReviewWindow::WriteReport(const QString &path, QString *why)
{
    if (m_runs.isEmpty() || Loading()) {
        *why = tr("the recording is not read yet");
        return false;
    }
    return WriteRunReport(*this, path, why);
}

void TReviewWindow::closeEvent(QCloseEvent *event)
{
    // Reading stops before the window closes, so no loader keeps feeding a window that is going
    // away.
    CancelLoading();
    QMainWindow::closeEvent(event);
}

void TReviewWindow::dragEnterEvent(QDragEnterEvent *event)
{
    // Any drag carrying URLs is accepted here; dropEvent keeps only the local files.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

// Files dropped on a review are compared with it.
void TReviewWindow::dropEvent(QDropEvent *event)
{
    QStringList errors;
    for (const QString &file : LocalFiles(event->mimeData())) {
        QString why;
        if (!AddRun(file, &why))
            errors << why;
    }
    // The drop is accepted even when some files fail. Their reasons are gathered into a single
    // warning.
    event->acceptProposedAction();
    if (!errors.isEmpty())
        QMessageBox::warning(this, tr(kCaption), errors.join(u'\n'));
}

void TReviewWindow::chooseAndOpen()
{
    // The window's parent is passed when there is one, otherwise the window itself.
    ChooseAndOpenForReview(parentWidget() ? parentWidget() : this);
}

void TReviewWindow::chooseAndAdd()
{
    // Each chosen file is added in turn. Once kMaxRuns is reached, the rest fail with that reason
    // and are listed in the warning.
    const QStringList files = QFileDialog::getOpenFileNames(this, tr("Add to comparison"), QString(), kFileFilter);
    QStringList errors;
    for (const QString &file : files) {
        QString why;
        if (!AddRun(file, &why))
            errors << why;
    }
    if (!errors.isEmpty())
        QMessageBox::warning(this, tr(kCaption), errors.join(u'\n'));
}

// The steps files beside every run's recording, as curves.
void TReviewWindow::showCurves()
{
    QStringList files;
    // Steps files are gathered beside every run's recording, not only the first.
    for (const TReviewRunView *run : std::as_const(m_runs))
        files << StepsFilesBeside(run->Path());
    if (files.isEmpty()) {
        QMessageBox::information(this, tr(kCaption),
                                 tr("There is no steps file beside the recording: a bench program writes one when it ends."));
        return;
    }
    // The curves window deletes itself when closed and, as a child of the review, goes with it
    // too.
    auto *curves = new TCurvesWindow(this);
    curves->setAttribute(Qt::WA_DeleteOnClose);
    QString why;
    // The curves window is shown even when some files fail, after the warning.
    if (!curves->AddFiles(files, &why))
        QMessageBox::warning(this, tr(kCaption), why);
    curves->show();
}

void TReviewWindow::chooseAndReport()
{
    if (m_runs.isEmpty())
        return;
    // The proposed name is based on the first run's path; the existence check lets
    // DefaultReportFile choose with files already present in view.
    const QString proposed = DefaultReportFile(m_runs.first()->Path(), [](const QString &f) { return QFileInfo::exists(f); });
    const QString path = QFileDialog::getSaveFileName(this, tr("Report"), proposed, tr("PDF (*.pdf)"));
    if (path.isEmpty())
        return;
    QString why;
    if (!WriteReport(path, &why))
        QMessageBox::warning(this, tr(kCaption), why);
}

void TReviewWindow::saveDataAs()
{
    const QString path = QFileDialog::getSaveFileName(this, tr("Save data"), QString(), tr("CSV (*.csv)"));
    if (path.isEmpty())
        return;
    QString why;
    if (!SaveData(path, &why))
        QMessageBox::warning(this, tr(kCaption), why);
}

void TReviewWindow::savePictureAs()
{
    const QString path =
        QFileDialog::getSaveFileName(this, tr("Save picture"), QString(), tr("PNG picture (*.png);;PDF (*.pdf)"));
    if (path.isEmpty())
        return;
    QString why;
    // The chart writes the picture itself; the chosen path is handed over as given.
    if (!m_chart->SavePicture(path, &why))
        QMessageBox::warning(this, tr(kCaption), why);
}
