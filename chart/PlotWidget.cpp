// The strip chart's QCustomPlot.
#include "chart/PlotWidget.h"

#include <QScopedValueRollback>

PlotWidget::PlotWidget(QWidget *parent) : QCustomPlot(parent) {}

// True only while one of the overridden mouse or wheel handlers runs, so code called from within
// them can tell user input from changes made by the program.
bool PlotWidget::InUserInput() const
{
    return m_inUserInput;
}

void PlotWidget::mousePressEvent(QMouseEvent *event)
{
    // The rollback restores the earlier value when the handler returns, not false, so nested calls
    // keep the flag set.
    const QScopedValueRollback<bool> input(m_inUserInput, true);
    QCustomPlot::mousePressEvent(event);
}

void PlotWidget::mouseMoveEvent(QMouseEvent *event)
{
    const QScopedValueRollback<bool> input(m_inUserInput, true);
    QCustomPlot::mouseMoveEvent(event);
}

void PlotWidget::mouseReleaseEvent(QMouseEvent *event)
{
    const QScopedValueRollback<bool> input(m_inUserInput, true);
    QCustomPlot::mouseReleaseEvent(event);
}

void PlotWidget::wheelEvent(QWheelEvent *event)
{
    const QScopedValueRollback<bool> input(m_inUserInput, true);
    QCustomPlot::wheelEvent(event);
}
