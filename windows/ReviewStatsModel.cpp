// The review's statistics table.
#include "windows/ReviewStatsModel.h"

#include "review/RunText.h"

#include <QBrush>

namespace {

// Decimals of a mean, least or greatest reading, by TChannel; then the power's.
constexpr int kDecimals[kChannelCount] = {3, 3, 1, 2};
// The power column's mean is shown with two decimals, the energy in Wh with three, and the charge
// in mAh with one.
constexpr int kPowerDecimals = 2;
constexpr int kEnergyDecimals = 3;   // Wh
constexpr int kChargeDecimals = 1;   // mAh
// The names follow the figure index that CellText works out: 0 count, 1 mean, 2 min, 3 max.
const char *const kFigureNames[TReviewStatsModel::kFiguresPerChannel] = {"n", "mean", "min", "max"};

QString number(double v, int decimals)
{
    return QString::number(v, 'f', decimals);
}

} // namespace

TReviewStatsModel::TReviewStatsModel(QObject *parent) : QAbstractTableModel(parent) {}

void TReviewStatsModel::SetRows(const QVector<Row> &rows)
{
    // A different number of rows needs a model reset, which also drops the view's selection. With
    // the same count, the rows are taken to be the same runs in the same order and only repainted.
    if (rows.size() != m_rows.size()) {
        beginResetModel();
        m_rows = rows;
        endResetModel();
        return;
    }
    m_rows = rows;
    // Skipped when there are no rows, since index(-1, …) would not be a valid index.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, kColumnCount - 1));
}

QString TReviewStatsModel::CellText(const Row &row, int column)
{
    // Column 0 is the run. It is followed by kFiguresPerChannel columns per channel, then power,
    // energy, charge and duration, as laid out in the header.
    if (column == 0)
        return row.Run;
    // The power column is empty when the span holds no power figure.
    if (column == kPowerColumn)
        return row.Figures.Power.Count > 0 ? number(row.Figures.Power.Mean(), kPowerDecimals) : QString();
    // Energy and charge are optional figures and give an empty cell when absent.
    if (column == kEnergyColumn)
        return row.Figures.EnergyWh ? number(*row.Figures.EnergyWh, kEnergyDecimals) : QString();
    if (column == kChargeColumn)
        return row.Figures.ChargeMah ? number(*row.Figures.ChargeMah, kChargeDecimals) : QString();
    if (column == kDurationColumn)
        return DurationText(row.Figures.Seconds);
    // Columns after the run fall into blocks of four per channel. For example, column 6 gives
    // (6-1)/4 = 1 and (6-1)%4 = 1, the mean of channel 1; column 1 gives the count of channel 0.
    const int channel = (column - 1) / kFiguresPerChannel;
    const int figure = (column - 1) % kFiguresPerChannel;
    const TFigures &f = row.Figures.Channel[channel];
    // The count is shown even when it is zero, so an empty span reads 0 rather than a blank.
    if (figure == 0)
        return QString::number(f.Count);
    // With no readings there is no mean, least or greatest value, so those cells stay empty.
    if (f.Count == 0)
        return QString();
    const double v = figure == 1 ? f.Mean() : figure == 2 ? f.Min : f.Max;
    return number(v, kDecimals[channel]);
}

int TReviewStatsModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat: any valid parent has no rows and no columns.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TReviewStatsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant TReviewStatsModel::data(const QModelIndex &index, int role) const
{
    // This guards against an index whose row is past m_rows, for example one a view asks about
    // just after a reset.
    if (!index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    const Row &row = m_rows.at(index.row());
    if (role == Qt::DisplayRole)
        return CellText(row, index.column());
    // The run name is left aligned and every number is right aligned, so digits line up in their
    // columns.
    if (role == Qt::TextAlignmentRole)
        return index.column() == 0 ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignRight | Qt::AlignVCenter);
    // A QColor returned for the decoration role is drawn by the view as a small swatch beside the
    // run's name.
    if (role == Qt::DecorationRole && index.column() == 0)
        return row.Color;
    return QVariant();
}

QVariant TReviewStatsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and roles other than display fall back to the base class.
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section == 0)
        return tr("Run");
    if (section == kPowerColumn)
        return tr("P mean W");
    if (section == kEnergyColumn)
        return tr("Wh");
    if (section == kChargeColumn)
        return tr("mAh");
    if (section == kDurationColumn)
        return tr("Duration");
    const int channel = (section - 1) / kFiguresPerChannel;
    const int figure = (section - 1) % kFiguresPerChannel;
    // A channel's header is its name from Channels followed by the figure name, in the same
    // (section - 1) split that CellText uses.
    return QStringLiteral("%1 %2").arg(QLatin1String(Channels[channel].Name), QLatin1String(kFigureNames[figure]));
}
