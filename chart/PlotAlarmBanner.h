// Alarm banner of the strip chart: a red band with the alarm's text and an Acknowledge button,
// laid across the top of the plotting area by the chart. Pressing the button hides it.
#pragma once

#include <QFrame>
#include <QString>

class QLabel;
class QPushButton;

class PlotAlarmBanner : public QFrame
{
    Q_OBJECT

public:
    explicit PlotAlarmBanner(QWidget *parent = nullptr);

    QString Text() const;
    void SetText(const QString &text);
    QPushButton *AcknowledgeButton() const;

signals:
    // The button was pressed; the banner has hidden itself.
    void Acknowledged();

private:
    QLabel *m_text;
    QPushButton *m_acknowledge;
};
