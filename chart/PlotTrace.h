// A chart trace as QCustomPlot draws it: the points of a PlotSeries reduced to their line
// (PlotLine.h) and drawn in the trace's pen, with a line sample as its legend entry.
#pragma once

#include "chart/PlotLine.h"
#include "chart/PlotSeries.h"

#include <QVector>
#include <qcustomplot.h>

class PlotTrace : public QCPAbstractPlottable
{
    Q_OBJECT

public:
    // Registered with the axes' QCustomPlot, which owns the trace; added to its legend when the
    // plot adds plottables to the legend.
    PlotTrace(QCPAxis *keyAxis, QCPAxis *valueAxis);

    PlotSeries &Series();
    const PlotSeries &Series() const;

    // Moves the trace to other axes, which may lie in another axis rect of the same plot.
    void SetAxes(QCPAxis *keyAxis, QCPAxis *valueAxis);

    // A dimmed legend entry draws its line sample faded.
    bool LegendDimmed() const;
    void SetLegendDimmed(bool dimmed);

    // Chart time of a point is its series time plus this (days): runs compared in one chart are
    // moved against each other without touching their points. 0 at start.
    double KeyOffset() const { return m_keyOffset; }
    void SetKeyOffset(double days) { m_keyOffset = days; }

    // How the trace's axes place its points now, its key offset included.
    LineView View() const;

    // Never selectable: the mouse goes through to the axis rect.
    double selectTest(const QPointF &pos, bool onlySelectable,
                      QVariant *details = nullptr) const override;
    QCPRange getKeyRange(bool &foundRange,
                         QCP::SignDomain inSignDomain = QCP::sdBoth) const override;
    QCPRange getValueRange(bool &foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth,
                           const QCPRange &inKeyRange = QCPRange()) const override;

protected:
    void draw(QCPPainter *painter) override;
    void drawLegendIcon(QCPPainter *painter, const QRectF &rect) const override;

private:
    PlotSeries m_series;
    // kept between draws for their capacity
    QVector<QPointF> m_line;
    QVector<QPointF> m_ends;
    QVector<LineSpan> m_spans;
    bool m_legendDimmed = false;
    double m_keyOffset = 0;
};
