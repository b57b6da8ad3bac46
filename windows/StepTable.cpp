// The step-summaries window.
#include "windows/StepTable.h"

#include "windows/StepCells.h"
#include "windows/StepTableModel.h"
#include "windows/WindowFont.h"

#include <QHeaderView>
#include <QScreen>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include <iterator>

namespace {

constexpr int kInitialHeight = 320;
constexpr int kMostOfTheScreen = 90;   // percent of its width the window takes at first, at most
constexpr int kCellPadding = 12;
// Per column, the widest text it is sized for; headings are measured as well. Sized once,
// not from the contents, which would measure every row at every refresh.
const char *const kSamples[] = {
    "\u25B6 999", "ramp 99 86400.5", "99", "1:00:00.0", "86400.0", "99999",
    "-99.99", "-99.99", "-99.99",        // V
    "-99.99", "-99.99", "-99.99",        // A
    "-99999", "-99999", "-99999",        // RPM
    "-999.9", "-999.9", "-999.9",        // C
    "-9999.9", "999.99", "999.99", "999.9", "device-lost",
    "-999.999", "-99999.9",              // Wh, mAh
    "99.99", "99.99", "-9999.9", "9999.9", "5.000", "999.99", "-179.9",   // hold-rpm, sine
};
static_assert(std::size(kSamples) == kStepColumnCount, "a sample per column");

} // namespace

TStepTable::TStepTable(QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_model(new TStepTableModel(this))
{
    setObjectName(QStringLiteral("StepTable"));
    setWindowTitle(QLatin1String(kCaption));
    setFont(WindowFont());

    Table = new QTableView(this);
    Table->setObjectName(QStringLiteral("Table"));
    Table->setAccessibleName(QStringLiteral("Step summaries"));
    Table->setModel(m_model);
    Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Table->setSelectionBehavior(QAbstractItemView::SelectRows);
    Table->setSelectionMode(QAbstractItemView::SingleSelection);
    Table->setAlternatingRowColors(true);
    Table->setWordWrap(false);
    Table->verticalHeader()->hide();
    Table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    Table->verticalHeader()->setDefaultSectionSize(Table->fontMetrics().height() + kCellPadding / 2);
    QHeaderView *across = Table->horizontalHeader();
    across->setDefaultAlignment(Qt::AlignCenter);
    int total = 2 * Table->frameWidth() + Table->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, Table);
    for (int c = 0; c < kStepColumnCount; ++c) {
        int width = Table->fontMetrics().horizontalAdvance(QString::fromUtf8(kSamples[c]));
        for (const QString &line : StepColumnTitle(c).split(u'\n'))
            width = std::max(width, across->fontMetrics().horizontalAdvance(line));
        across->resizeSection(c, width + kCellPadding);
        total += across->sectionSize(c);
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Table);
    // every column in sight where the screen is wide enough
    const QScreen *screen = this->screen();
    const int room = screen ? screen->availableGeometry().width() * kMostOfTheScreen / 100 : total;
    resize(std::min(total, room), kInitialHeight);
}

TStepTable::~TStepTable() = default;

void TStepTable::SetResults(const QVector<TStepResult> &results, int runningStep)
{
    const bool newStep = runningStep != m_model->RunningStep();
    m_model->SetResults(results, runningStep);
    if (!newStep)
        return;
    const int row = m_model->RunningRow();
    if (row < 0)
        return;
    // the rows just added are laid out first, or the scroll range would not reach them yet
    Table->doItemsLayout();
    // down to the new step, the columns in sight staying as they are
    Table->scrollTo(m_model->index(row, std::max(0, Table->columnAt(0))));
}

void TStepTable::Clear()
{
    m_model->Clear();
}

int TStepTable::RowCount() const
{
    return m_model->rowCount();
}

QString TStepTable::CellText(int row, int column) const
{
    return m_model->index(row, column).data().toString();
}
