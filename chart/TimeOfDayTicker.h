// Ticker for a time axis in chart time (see PlotTimeline.h): labels the local time of day
// "hh:mm:ss" at each tick and puts the ticks on round local times, with a step wide enough that
// the labels of the axis do not overlap at its present length.
#pragma once

#include "chart/PlotTimeline.h"

#include <QPointer>
#include <qcustomplot.h>

#include <memory>

class TimeOfDayTicker : public QCPAxisTicker
{
public:
    // Space kept free between two labels, in pixels.
    static constexpr int kLabelGapPx = 16;

    // axis is the axis this ticker is set on; its length and tick label font decide the step.
    // timeline turns chart time into local time.
    TimeOfDayTicker(QCPAxis *axis, std::shared_ptr<const PlotTimeline> timeline);

protected:
    double getTickStep(const QCPRange &range) override;
    int getSubTickCount(double tickStep) override;
    // Ticks on whole multiples of the step in local time. Where local time jumps (the clock
    // set, a daylight-saving change) the ticks follow it, leaving out any closer than a step
    // to the one before, so labels never crowd.
    QVector<double> createTickVector(double tickStep, const QCPRange &range) override;
    QString getTickLabel(double tick, const QLocale &locale, QChar formatChar,
                         int precision) override;

private:
    // Least distance between two labelled ticks, in pixels, for the axis' label font.
    double minLabelPitch() const;

    QPointer<QCPAxis> m_axis;
    std::shared_ptr<const PlotTimeline> m_timeline;
};
