// The line under a bench window's table that says what was done, or in maroon why it was not.
#pragma once

#include <QColor>
#include <QLabel>
#include <QPalette>

inline const QColor kFaultColor(0x80, 0x00, 0x00);   // maroon, as the configuration dialog's Cancel

inline QLabel *NewMessageLine(QWidget *parent)
{
    auto *line = new QLabel(parent);
    line->setObjectName(QStringLiteral("Message"));
    line->setWordWrap(true);
    line->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return line;
}

inline void ShowMessage(QLabel *line, const QString &text, bool fault)
{
    QPalette pal = line->palette();
    pal.setColor(QPalette::WindowText, fault ? kFaultColor : line->parentWidget()->palette().color(QPalette::WindowText));
    line->setPalette(pal);
    line->setText(text);
}
