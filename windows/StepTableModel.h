// The step-summaries table: one row per step of the run, the running one marked. Texts are
// made only for the cells a view asks for, so that refreshing a few hundred rows every second
// costs little more than painting the rows in sight.
#pragma once

#include "programs/StepSummary.h"

#include <QAbstractTableModel>
#include <QVector>

class TStepTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit TStepTableModel(QObject *parent = nullptr);

    // The results of every step started so far, in order, and the number of the step that
    // runs (0: none). Rows that were there already stay (a view keeps its selection and
    // scroll position); those beyond are added or removed.
    void SetResults(const QVector<TStepResult> &results, int runningStep);
    void Clear();
    // The step that runs (0: none), and its row (-1 when none runs).
    int RunningStep() const { return m_running; }
    int RunningRow() const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QVector<TStepResult> m_results;
    int m_running = 0;
};
