// The step-summaries window: while a bench program runs, one row per step with the figures
// of the steps file, the running step marked and followed.
#pragma once

#include "programs/StepSummary.h"

#include <QVector>
#include <QWidget>

class QTableView;
class TStepTableModel;

class TStepTable : public QWidget
{
    Q_OBJECT

public:
    static constexpr const char *kCaption = "Step summaries";

    // A window of its own also when it has a parent.
    explicit TStepTable(QWidget *parent = nullptr);
    ~TStepTable() override;

    QTableView *Table;

    // The results of every step started so far, in order (TProgramSummary::Results), and the
    // number of the step that runs (0: none). Meant to be called about once a second: rows
    // already shown stay, and when another step starts to run it is scrolled into sight.
    void SetResults(const QVector<TStepResult> &results, int runningStep);
    void Clear();

    int RowCount() const;
    // The text a cell shows (columns: TStepColumn); the running step's number is marked.
    QString CellText(int row, int column) const;

private:
    TStepTableModel *m_model;
};
