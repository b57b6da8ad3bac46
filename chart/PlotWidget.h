// The strip chart's QCustomPlot: it tells whether what happens now comes from the user's mouse,
// so that axis changes the mouse makes (a drag, the wheel, a zoom box) pause tracking, and
// those the program makes do not.
#pragma once

#include <qcustomplot.h>

class PlotWidget : public QCustomPlot
{
    Q_OBJECT

public:
    explicit PlotWidget(QWidget *parent = nullptr);

    // True while a mouse or wheel event is being handled.
    bool InUserInput() const;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    bool m_inUserInput = false;
};
