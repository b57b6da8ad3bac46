// The window's client area at any size.
#include "windows/CanvasLayout.h"

#include <QEvent>
#include <QWidget>

// Only the canvas's non-window children are recorded, each with the geometry it has now as its
// place at the default size; a child added after construction is never moved.
TCanvasLayout::TCanvasLayout(QWidget *canvas, QWidget *growing, QSize defaultSize)
    : QObject(canvas), m_canvas(canvas), m_growing(growing), m_defaultSize(defaultSize)
{
    for (QObject *child : canvas->children()) {
        if (auto *w = qobject_cast<QWidget *>(child); w && !w->isWindow())
            m_children.append(Placed{w, w->geometry()});
    }
    canvas->setMinimumSize(defaultSize);
    canvas->installEventFilter(this);
}

QRect TCanvasLayout::PlacedRect(const QRect &defaultRect, bool grows, QSize defaultSize, QSize size)
{
    // Example: default 800x600, canvas 900x650 gives extra 100 and 50, so the growing child gets
    // 100 wider and 50 taller, and every other child moves down 50 and keeps its x.
    const int extraWidth = std::max(0, size.width() - defaultSize.width());
    const int extraHeight = std::max(0, size.height() - defaultSize.height());
    if (grows)
        return defaultRect.adjusted(0, 0, extraWidth, extraHeight);
    return defaultRect.translated(0, extraHeight);
}

bool TCanvasLayout::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_canvas && event->type() == QEvent::Resize)
        place();
    // The event is passed on so that the canvas still handles its own resize.
    return QObject::eventFilter(watched, event);
}

void TCanvasLayout::place()
{
    for (const Placed &c : m_children)
        c.widget->setGeometry(PlacedRect(c.defaultRect, c.widget == m_growing, m_defaultSize, m_canvas->size()));
}
