// Menu shortcuts before the focused control's keys.
#include "windows/MenuShortcuts.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

TMenuShortcuts::TMenuShortcuts(QWidget *window)
    : QObject(window), m_window(window)
{
    qApp->installEventFilter(this);
}

// A control that accepts the override takes the key as typing; one that never sees it leaves
// the key to the shortcut.
bool TMenuShortcuts::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::ShortcutOverride)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget == m_window || widget->window() != m_window)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    const QKeySequence keys(key->keyCombination());
    return isShortcut(keys);
}

bool TMenuShortcuts::isShortcut(const QKeySequence &keys) const
{
    const QList<QAction *> actions = m_window->findChildren<QAction *>();
    for (const QAction *action : actions) {
        if (action->isEnabled() && action->shortcuts().contains(keys))
            return true;
    }
    return false;
}
