// Alarm banner of the strip chart.
#include "chart/PlotAlarmBanner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

const QColor kBannerColor(200, 20, 20);
const QColor kTextColor(Qt::white);
const QMargins kBannerMargins(8, 3, 4, 3);

} // namespace

PlotAlarmBanner::PlotAlarmBanner(QWidget *parent)
    : QFrame(parent), m_text(new QLabel(this)), m_acknowledge(new QPushButton(this))
{
    setObjectName("AlarmBanner");
    // Without auto-fill the frame would not paint the Window colour set below, and the red band
    // would show whatever lies behind it.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kBannerColor);
    palette.setColor(QPalette::WindowText, kTextColor);
    setPalette(palette);

    m_text->setObjectName("AlarmText");
    QFont font = m_text->font();
    font.setBold(true);
    m_text->setFont(font);
    m_acknowledge->setObjectName("AcknowledgeButton");
    m_acknowledge->setText(tr("Acknowledge"));
    m_acknowledge->setPalette(QPalette());   // an ordinary button on the red band

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(kBannerMargins);
    // A stretch of 1 gives the label all spare width, so the button stays at the right end of the
    // band.
    layout->addWidget(m_text, 1);
    layout->addWidget(m_acknowledge);

    connect(m_acknowledge, &QPushButton::clicked, this, [this] {
        // The banner hides before emitting, so slots connected to Acknowledged already see it
        // hidden.
        hide();
        emit Acknowledged();
    });
    // The banner starts hidden; it appears only when a caller shows it.
    hide();
}

QString PlotAlarmBanner::Text() const
{
    return m_text->text();
}

void PlotAlarmBanner::SetText(const QString &text)
{
    m_text->setText(text);
    // The accessible name follows the alarm text, so assistive tools announce the alarm itself.
    setAccessibleName(text);
}

QPushButton *PlotAlarmBanner::AcknowledgeButton() const
{
    return m_acknowledge;
}
