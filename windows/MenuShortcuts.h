// The window's menu shortcuts win over the editing keys of whatever control has the focus: an
// editable box takes Ctrl+U as "erase the line", which hid the step summaries' shortcut.
#pragma once

#include <QObject>

class QWidget;

class TMenuShortcuts : public QObject
{
    Q_OBJECT

public:
    // Watches the key presses of window's controls; lives as long as window.
    explicit TMenuShortcuts(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool isShortcut(const QKeySequence &keys) const;

    QWidget *m_window;
};
