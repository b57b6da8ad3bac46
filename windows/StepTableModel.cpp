// The step-summaries table model.
#include "windows/StepTableModel.h"

#include "windows/StepCells.h"

#include <QColor>
#include <QFont>

namespace {

const QColor kRunningBack(0xFF, 0xF4, 0xC8);   // a pale yellow under the step that runs
// Put before the running row's step number in the display text only; the accessible text says ",
// running" instead.
const QString kRunningMark = QStringLiteral("\u25B6 ");

} // namespace

TStepTableModel::TStepTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void TStepTableModel::SetResults(const QVector<TStepResult> &results, int runningStep)
{
    // Removal is done before the vector shrinks and insertion is wrapped around the assignment, so
    // a view always sees counts that match each begin and end pair; rows kept in place only get
    // dataChanged, which keeps a view's selection and scroll position.
    const int before = int(m_results.size());
    const int after = int(results.size());
    if (after < before) {
        // E.g. 10 rows before and 7 after removes rows 7 to 9.
        beginRemoveRows(QModelIndex(), after, before - 1);
        m_results.resize(after);
        endRemoveRows();
    }
    if (after > before)
        beginInsertRows(QModelIndex(), before, after - 1);
    m_results = results;   // shared, not copied
    m_running = runningStep;
    if (after > before)
        endInsertRows();
    // Every kept row is refreshed, since figures, the mark and the running highlight can change in
    // any of them.
    const int kept = std::min(before, after);
    if (kept > 0)
        emit dataChanged(index(0, 0), index(kept - 1, kStepColumnCount - 1));
}

void TStepTableModel::Clear()
{
    // An empty list removes every row and sets no running step.
    SetResults({}, 0);
}

int TStepTableModel::RunningRow() const
{
    if (m_running <= 0)
        return -1;
    // Searches from the end, so if a step number repeats, the latest row with it is returned.
    for (int row = int(m_results.size()) - 1; row >= 0; --row) {
        if (m_results[row].Step == m_running)
            return row;
    }
    return -1;
}

int TStepTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_results.size());
}

int TStepTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kStepColumnCount;
}

QVariant TStepTableModel::data(const QModelIndex &index, int role) const
{
    // The row check keeps a stale index from reading past rows that were removed.
    if (!index.isValid() || index.row() >= m_results.size())
        return {};
    const TStepResult &step = m_results[index.row()];
    const bool running = m_running > 0 && step.Step == m_running;
    switch (role) {
    case Qt::DisplayRole: {
        // Start times are relative to the first row's start; a valid index means the first row
        // exists.
        const QString text = StepCellText(step, index.column(), m_results.constFirst().Start);
        return running && index.column() == scStep ? kRunningMark + text : text;
    }
    case Qt::AccessibleTextRole: {
        const QString text = StepCellText(step, index.column(), m_results.constFirst().Start);
        // Screen readers get ", running" in place of the mark symbol.
        return running && index.column() == scStep ? text + QStringLiteral(", running") : text;
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(index.column() == scCommand ? Qt::AlignLeft | Qt::AlignVCenter
                                                               : Qt::AlignRight | Qt::AlignVCenter);
    case Qt::FontRole:
        if (running) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    case Qt::BackgroundRole:
        return running ? QVariant(kRunningBack) : QVariant();
    case Qt::ToolTipRole:
        return running ? QStringLiteral("Runs now: its figures grow with every reading") : QVariant();
    default:
        return {};
    }
}

QVariant TStepTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and out-of-range sections fall back to the base class.
    if (orientation != Qt::Horizontal || section < 0 || section >= kStepColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (role) {
    case Qt::DisplayRole:
        return StepColumnTitle(section);
    case Qt::ToolTipRole:
        return StepColumnTip(section);
    case Qt::AccessibleTextRole:
        // The line break becomes a space, so the accessible name reads "Rise (s)".
        return StepColumnTitle(section).replace(u'\n', u' ');
    default:
        return {};
    }
}
