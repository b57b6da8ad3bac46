// The bench-program editor's table model.
#include "windows/ProgramModel.h"

#include "base/DecimalText.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Indexed by the Column enum, as kTips is; headerData checks the section against kColumnCount
// before indexing either table.
const char *const kTitles[TProgramModel::kColumnCount] = {"Command", "Set-point", "Seconds"};
const char *const kTips[TProgramModel::kColumnCount] = {
    "hold: keep the set-point; ramp: move to it evenly; settle: seconds left out of the summaries of the holds below",
    "The engine's throttle, a whole number 1 to 99",
    "How long the step lasts, with a point (2.5); for settle, the seconds at the start of each hold below left out "
    "of its summary",
};

// Text is read as a program file's word; a number is taken only when whole, never rounded.
std::optional<int> setPointOf(const QVariant &value)
{
    // Text must pass both ReadWholeNumber and IsSetPoint, so a word the file reader would refuse
    // is refused here too.
    if (value.typeId() == QMetaType::QString) {
        const std::optional<qint64> v = ReadWholeNumber(value.toString());
        if (!v || !IsSetPoint(*v))
            return std::nullopt;
        return int(*v);
    }
    // Any other type, such as a bool or an empty QVariant, is refused rather than converted.
    if (value.typeId() != QMetaType::Int && value.typeId() != QMetaType::Double)
        return std::nullopt;
    // A number must be whole and in range: 40.0 gives 40, while 40.5 fails the floor test. The
    // range test runs first, so the int cast only sees values between kMinSetPoint and
    // kMaxSetPoint.
    const double v = value.toDouble();
    // the comparisons also refuse NaN
    if (!(v >= kMinSetPoint && v <= kMaxSetPoint) || v != std::floor(v))
        return std::nullopt;
    return int(v);
}

// Text is read as a program file's word, with a point in every locale; a number is taken as
// it is.
std::optional<double> secondsOf(const QVariant &value)
{
    // ReadPlainDecimal alone decides what text is taken. No range is checked here or in setData.
    if (value.typeId() == QMetaType::QString)
        return ReadPlainDecimal(value.toString());
    // A number is taken whatever its sign or size.
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Int)
        return value.toDouble();
    return std::nullopt;
}

} // namespace

TProgramModel::TProgramModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void TProgramModel::SetRows(const QVector<TProgramRow> &rows)
{
    // A reset makes views re-read every cell and header, so no renumber call is needed here.
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

void TProgramModel::InsertRow(int row, const TProgramRow &value)
{
    // An out-of-range position is pulled to the nearest end: -1 prepends, and 99 with 5 rows
    // appends at 5.
    row = std::clamp(row, 0, int(m_rows.size()));
    beginInsertRows(QModelIndex(), row, row);
    m_rows.insert(row, value);
    endInsertRows();
    // Every step below the new row may now have a different number, and the insert signals alone
    // do not refresh the existing rows' headers.
    renumber();
}

void TProgramModel::RemoveRow(int row)
{
    // A row that does not exist is ignored without a signal.
    if (row < 0 || row >= m_rows.size())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.remove(row);
    endRemoveRows();
    renumber();
}

bool TProgramModel::MoveRow(int row, int by)
{
    const int to = row + by;
    if (by == 0 || row < 0 || row >= m_rows.size() || to < 0 || to >= m_rows.size())
        return false;
    // beginMoveRows names the row before which the moved one lands, counted before the move
    if (!beginMoveRows(QModelIndex(), row, row, QModelIndex(), by > 0 ? to + 1 : to))
        return false;
    // QVector::move puts the row at index to. Moving row 2 down (by 1) gives to = 3, while
    // beginMoveRows was given 4. Moving it up (by -1) gives to = 1 for both.
    m_rows.move(row, to);
    endMoveRows();
    renumber();
    return true;
}

int TProgramModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat: a valid parent has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TProgramModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant TProgramModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const TProgramRow &row = m_rows[index.row()];
    // Edit gives raw numbers to an editor, and Display gives formatted text.
    const bool edit = role == Qt::EditRole;
    if (role == Qt::DisplayRole || edit || role == Qt::AccessibleTextRole) {
        if (row.Command == TRowCommand::Line) {
            // shown whole in its command cell, as the file holds it
            if (!row.Line)
                return {};
            // Every cell other than the command cell is an empty string, so the whole line reads
            // in one cell.
            return index.column() == colCommand ? StepText(*row.Line) : QString();
        }
        switch (index.column()) {
        case colCommand:
            return CommandWord(row.Command);
        case colSetPoint:
            // The edit value is given even for a settle row; flags keep that cell from being
            // edited.
            if (edit)
                return row.SetPoint;
            // A settle row shows a blank set-point but keeps its value for when it becomes a step
            // again.
            return row.IsStep() ? QString::number(row.SetPoint) : QString();
        case colSeconds:
            // PlainDecimalText gives the same point-decimal text the file uses.
            return edit ? QVariant(row.Seconds) : QVariant(PlainDecimalText(row.Seconds));
        default:
            return {};
        }
    }
    // The numeric columns are right-aligned on every row, Line rows included.
    if (role == Qt::TextAlignmentRole && index.column() != colCommand)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

bool TProgramModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.row() >= m_rows.size())
        return false;
    TProgramRow &row = m_rows[index.row()];
    // A Line row is written back as it was read, so none of its cells can change.
    if (row.Command == TRowCommand::Line)
        return false;
    switch (index.column()) {
    case colCommand: {
        TRowCommand command;
        // No word maps to Line, so a row can never be turned into one here.
        if (!CommandOfWord(value.toString(), &command))
            return false;
        // The same command succeeds without any signal.
        if (command == row.Command)
            return true;
        const bool wasStep = row.IsStep();
        row.Command = command;
        // the set-point cell turns on or off with the command
        emit dataChanged(this->index(index.row(), 0), this->index(index.row(), kColumnCount - 1));
        // Step numbers only shift when a row gains or loses a step. Hold to ramp keeps them; hold
        // to settle drops this row's number and lowers each one below by one.
        if (wasStep != row.IsStep())
            renumber();
        return true;
    }
    case colSetPoint: {
        const std::optional<int> v = setPointOf(value);
        // This check holds for calls made in code too, not only for views that respect flags.
        if (!row.IsStep() || !v)
            return false;
        // An unchanged value succeeds but sends no dataChanged.
        if (*v != row.SetPoint) {
            row.SetPoint = *v;
            emit dataChanged(index, index);
        }
        return true;
    }
    case colSeconds: {
        const std::optional<double> v = secondsOf(value);
        if (!v)
            return false;
        // Adding +0.0 turns -0.0 into +0.0 and leaves every other value as it was.
        const double seconds = *v + 0.0;   // "-0" is 0
        if (seconds != row.Seconds) {
            row.Seconds = seconds;
            emit dataChanged(index, index);
        }
        return true;
    }
    default:
        return false;
    }
}

Qt::ItemFlags TProgramModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return Qt::NoItemFlags;
    // A Line row can be selected, but none of its cells can be edited.
    if (m_rows[index.row()].Command == TRowCommand::Line)
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // A settle row's set-point cell is selectable but not enabled.
    if (index.column() == colSetPoint && !m_rows[index.row()].IsStep())
        return Qt::ItemIsSelectable;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

QVariant TProgramModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= kColumnCount)
            return {};
        if (role == Qt::DisplayRole)
            return QLatin1String(kTitles[section]);
        if (role == Qt::ToolTipRole)
            return QLatin1String(kTips[section]);
        return {};
    }
    if (section < 0 || section >= m_rows.size())
        return {};
    if (role == Qt::DisplayRole) {
        // all rows numbered for one: cheap enough for the few dozen rows of a program
        const int step = StepNumbers(m_rows).at(section);
        // A row that is not a step gets an empty header.
        return step > 0 ? QString::number(step) : QString();
    }
    if (role == Qt::ToolTipRole)
        return m_rows[section].IsStep() ? QStringLiteral("Step number") : QStringLiteral("No step: a settle, repeat or end line");
    // Other roles on the row headers fall back to the base class.
    return QAbstractTableModel::headerData(section, orientation, role);
}

void TProgramModel::renumber()
{
    // An empty model is skipped, since the range would be 0 to -1.
    if (!m_rows.isEmpty())
        emit headerDataChanged(Qt::Vertical, 0, int(m_rows.size()) - 1);
}
