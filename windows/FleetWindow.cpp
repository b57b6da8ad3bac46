// The benches on a broker.
#include "windows/FleetWindow.h"

#include "windows/WatchWindow.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Titles go in TFleetColumn order; each is translated when the header is made.
const char *const kColumnTitles[kFleetColumnCount] = {"Bench", "State", "Program", "Step", "Alarm", "Last heard"};
// Rows of tripped benches get this background.
const QColor kTrippedBack(0xff, 0xd0, 0xd0);
// Text of benches that are not online (stale or offline) is greyed.
const QColor kOfflineText(0x80, 0x80, 0x80);

} // namespace

QString FleetCellText(const TFleetBench &bench, int column)
{
    switch (column) {
    case fcBench:
        return bench.Name;
    case fcState:
        return bench.Freshness.Text;
    case fcProgram:
        return bench.Status.Program;
    case fcStep:
        // A step shows only while a program runs and the step is positive. Example: step 3 with
        // command "hold 60 30" gives "3: hold 60 30"; with no command just "3".
        if (!bench.RunsProgram() || bench.Status.Step <= 0)
            return QString();
        return bench.Status.StepCommand.isEmpty()
                   ? QString::number(bench.Status.Step)
                   : QStringLiteral("%1: %2").arg(bench.Status.Step).arg(bench.Status.StepCommand);
    case fcAlarm:
        return bench.Status.Alarm;
    case fcHeard:
        // an offline status (a last will) has no time of the bench's: when it came says nothing
        return bench.HeardTime.isValid() && bench.Freshness.State != TFreshnessState::Offline
                   ? bench.HeardTime.toString(QStringLiteral("HH:mm:ss"))
                   : QString();
    // Any column out of range shows nothing.
    default:
        return QString();
    }
}

TFleetWindow::TFleetWindow(const TBrokerSettings &settings, const QString &folder, QWidget *parent,
                           const TLinkTuning &tuning)
    : QMainWindow(parent), m_settings(settings), m_folder(folder), m_tuning(tuning)
{
    // Makes it a window of its own even with a parent.
    setWindowFlag(Qt::Window);
    setObjectName(QStringLiteral("FleetWindow"));
    setWindowTitle(tr("%1 on %2").arg(QLatin1String(kCaption), settings.Address.HostText()));
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    m_link = new QLabel(central);
    m_link->setObjectName(QStringLiteral("FleetLink"));
    m_table = new QTableWidget(0, kFleetColumnCount, central);
    m_table->setObjectName(QStringLiteral("FleetTable"));
    for (int c = 0; c < kFleetColumnCount; ++c)
        m_table->setHorizontalHeaderItem(c, new QTableWidgetItem(tr(kColumnTitles[c])));
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->hide();
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setToolTip(tr("Double-click or Enter: watch the bench"));
    layout->addWidget(m_link);
    layout->addWidget(m_table, 1);
    setCentralWidget(central);
    // activated: a double-click, or Enter on the row
    connect(m_table, &QTableWidget::activated, this, [this](const QModelIndex &index) { OpenRow(index.row()); });

    // The watcher belongs to this window; its signals are connected before the first fill so no
    // change is missed.
    m_watcher = new TFleetWatcher(settings, tuning, this);
    connect(m_watcher, &TFleetWatcher::BenchChanged, this, &TFleetWindow::refresh);
    connect(m_watcher, &TFleetWatcher::LinkChanged, this, &TFleetWindow::showLink);
    // The window is filled from the watcher's present state rather than waiting for its first
    // signal.
    showLink(m_watcher->Link());
    refresh();
    resize(760, 360);
}

void TFleetWindow::refresh()
{
    const QVector<TFleetBench> &benches = m_watcher->Benches();
    // The selection is kept by bench name, so it follows the bench when its row number changes.
    const QString selected = m_table->currentRow() >= 0 && m_table->item(m_table->currentRow(), fcBench)
                                 ? m_table->item(m_table->currentRow(), fcBench)->text()
                                 : QString();
    // Existing items are reused; rows beyond the new count are dropped, and items are made only
    // for new cells.
    m_table->setRowCount(int(benches.size()));
    for (int row = 0; row < benches.size(); ++row) {
        const TFleetBench &bench = benches[row];
        for (int c = 0; c < kFleetColumnCount; ++c) {
            QTableWidgetItem *item = m_table->item(row, c);
            if (!item) {
                item = new QTableWidgetItem;
                m_table->setItem(row, c, item);
            }
            item->setText(FleetCellText(bench, c));
            item->setBackground(bench.Tripped() ? QBrush(kTrippedBack) : QBrush());
            item->setForeground(bench.Freshness.State == TFreshnessState::Online ? QBrush() : QBrush(kOfflineText));
        }
        // The current column is kept; column 0 when there was none.
        if (bench.Name == selected)
            m_table->setCurrentCell(row, m_table->currentColumn() < 0 ? 0 : m_table->currentColumn());
    }
    m_table->resizeColumnsToContents();
}

void TFleetWindow::showLink(const TLinkStatus &link)
{
    // Until the watcher reports text of its own, the label shows that it is connecting to the
    // host.
    m_link->setText(link.Text.isEmpty() ? tr("connecting to %1").arg(m_settings.Address.HostText()) : link.Text);
}

QMainWindow *TFleetWindow::OpenRow(int row)
{
    const QVector<TFleetBench> &benches = m_watcher->Benches();
    if (row < 0 || row >= benches.size())
        return nullptr;
    // A copy gets the row's bench name; m_settings keeps none for later rows.
    TBrokerSettings settings = m_settings;
    settings.Address.Bench = benches[row].Name;
    // Parented to this window's own parent when there is one, so the watcher outlives the fleet
    // window; otherwise this window owns it.
    auto *window = new TWatchWindow(settings, m_folder, parentWidget() ? parentWidget() : this, m_tuning);
    // The window frees itself on close; the pointer returned goes stale then.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    return window;
}
