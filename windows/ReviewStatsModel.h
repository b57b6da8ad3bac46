// The review's statistics table: one row per run, for the span chosen or in view, per channel the
// count, mean, least and greatest reading, then the mean electrical power, the energy and charge
// drawn over the span, and the span's length.
#pragma once

#include "review/ReviewRun.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QVector>

class TReviewStatsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // Columns: the run, then count, mean, min, max of each channel by TChannel, then these.
    static constexpr int kFiguresPerChannel = 4;
    static constexpr int kPowerColumn = 1 + kChannelCount * kFiguresPerChannel;
    static constexpr int kEnergyColumn = kPowerColumn + 1;
    static constexpr int kChargeColumn = kEnergyColumn + 1;
    static constexpr int kDurationColumn = kChargeColumn + 1;
    static constexpr int kColumnCount = kDurationColumn + 1;

    struct Row
    {
        QString Run;    // "1 rotavolt-20261212-151930.csv"
        QColor Color;   // the run's shade of V
        TSpanFigures Figures;
    };

    explicit TReviewStatsModel(QObject *parent = nullptr);

    // Rows of the same runs keep the view's selection; cells that changed are repainted.
    void SetRows(const QVector<Row> &rows);
    const QVector<Row> &Rows() const { return m_rows; }

    // A cell's text: numbers with a point, the decimals a channel's readings need; empty when
    // the span holds no reading of the channel.
    static QString CellText(const Row &row, int column);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QVector<Row> m_rows;
};
