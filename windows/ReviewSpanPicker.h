// Choosing a span of time for the review's statistics: a drag along the chart's time axis (its
// labels under the lowest rect) marks the span from where it was pressed to where it is let go;
// a click there without a drag gives the span back to the view.
#pragma once

#include <QObject>
#include <QPointer>

class QCPAxis;
class QMouseEvent;
class TiPlot;

class TReviewSpanPicker : public QObject
{
    Q_OBJECT

public:
    // A press and a release this far apart or less is a click.
    static constexpr int kClickPx = 3;

    explicit TReviewSpanPicker(TiPlot *chart);

    // The time axis under the lowest rect shown, whose labels take the drag.
    QCPAxis *TimeAxis() const;

signals:
    // Chart times, from < to. Also while the drag goes on.
    void SpanChosen(double from, double to);
    void SpanCleared();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool onAxis(const QMouseEvent *event) const;

    TiPlot *m_chart;
    // what it filters, compared without asking the chart, which may be half destroyed by then
    QPointer<QObject> m_plot;
    bool m_dragging = false;
    double m_pressX = 0;   // pixels
};
