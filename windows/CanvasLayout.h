// The window's client area at any size: the chart takes all width and height beyond the default
// size, and everything below it keeps its layout and stays with the bottom edge. Smaller than the
// default size the area stays at it, and the window's scroll area shows scroll bars.
#pragma once

#include <QObject>
#include <QRect>
#include <QSize>
#include <QVector>

class QWidget;

class TCanvasLayout : public QObject
{
    Q_OBJECT

public:
    // Takes the present geometry of canvas's children as their place at defaultSize; growing is
    // the one child that takes the extra room. Installs itself on canvas.
    TCanvasLayout(QWidget *canvas, QWidget *growing, QSize defaultSize);

    // Where a control laid out at defaultRect for a client area of defaultSize stands in one of
    // size (never smaller than defaultSize).
    static QRect PlacedRect(const QRect &defaultRect, bool grows, QSize defaultSize, QSize size);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Placed
    {
        QWidget *widget;
        QRect defaultRect;
    };
    void place();

    QWidget *m_canvas;
    QWidget *m_growing;
    QSize m_defaultSize;
    QVector<Placed> m_children;
};
