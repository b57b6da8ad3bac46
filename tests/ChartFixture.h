// The strip chart as the main window sets it up (its size and its four channels), a clock the
// test sets by hand, and the mouse and tool bar as the chart receives them.
#pragma once

#include "chart/PlotToolBar.h"
#include "chart/iPlot.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <qcustomplot.h>

inline TiPlot *NewWindowChart()
{
    auto *plot = new TiPlot;
    plot->resize(785, 373);
    plot->AddChannel("V", "V", QColor(0xFF, 0xFF, 0x00));
    plot->AddChannel("A", "A", QColor(128, 255, 255));
    plot->AddChannel("R", "RPM", QColor(0xFF, 0x00, 0x00));
    plot->AddChannel("C", "C", QColor(0x00, 0xFF, 0x00));
    return plot;
}

// Wall clock and monotonic clock in milliseconds, moved by the test; give Clock() to the chart.
struct ManualClock
{
    qint64 wallMs = 1796115600000;   // 2026-12-01 09:00 UTC
    qint64 monotonicMs = 1000;

    PlotClock Clock()
    {
        return PlotClock{[this] { return wallMs; }, [this] { return monotonicMs; }};
    }
    void Advance(qint64 ms)
    {
        wallMs += ms;
        monotonicMs += ms;
    }
};

// The mouse as the chart receives it, in Plot() coordinates.
inline void SendMouse(QWidget *target, QEvent::Type type, QPointF pos, Qt::MouseButton button,
                      Qt::MouseButtons buttons)
{
    QMouseEvent event(type, pos, target->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

inline void Drag(QWidget *target, QPointF from, QPointF to)
{
    SendMouse(target, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    SendMouse(target, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
    SendMouse(target, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    SendMouse(target, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

// A drag as QTest sends the mouse, through the application with its press, moves and release,
// in Plot() coordinates.
inline void MouseDrag(QWidget *target, QPoint from, QPoint to)
{
    QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(target, (from + to) / 2);
    QTest::mouseMove(target, to);
    QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, to);
}

// steps of the wheel at pos: positive away from the user (zoom in), negative towards.
inline void Wheel(QWidget *target, QPointF pos, int steps)
{
    constexpr int kStep = 120;   // one notch, in eighths of a degree
    QWheelEvent event(pos, target->mapToGlobal(pos), QPoint(), QPoint(0, steps * kStep),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(target, &event);
}

// Clicks the tool's button; false if the tool bar has no such button.
inline bool PressTool(TiPlot *plot, PlotToolBar::Tool tool)
{
    auto *button = plot->ToolBar()->findChild<QToolButton *>(PlotToolBar::ObjectName(tool));
    if (!button)
        return false;
    button->click();
    return true;
}

// A point of a rect at fractions of its width and height from its top left.
inline QPointF RectPoint(const QCPAxisRect *rect, double fx, double fy)
{
    const QRect area = rect->rect();
    return {area.left() + fx * area.width(), area.top() + fy * area.height()};
}
