// A status bar of fixed-width text panels.
#include "widgets/StatusBar.h"

#include <QAccessible>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <utility>

namespace {
constexpr int kPanelGap = 2;      // between two panels
constexpr int kTextMargin = 3;    // inside a panel's frame
} // namespace

// One text, tooltip and name more than there are widths: the extra one belongs to the last panel,
// which has no width of its own.
TStatusBar::TStatusBar(const QList<int> &widths, QWidget *parent)
    : QWidget(parent)
    , m_widths(widths)
    , m_texts(widths.size() + 1)
    , m_toolTips(widths.size() + 1)
    , m_names(widths.size() + 1)
{
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAutoFillBackground(true);
}

QString TStatusBar::PanelText(int index) const
{
    // value gives an empty string for an index out of range.
    return m_texts.value(index);
}

void TStatusBar::SetPanelText(int index, const QString &text)
{
    // An unchanged text costs only this compare: no repaint, accessibility event or signal.
    if (index < 0 || index >= PanelCount() || m_texts[index] == text)
        return;
    const QString before = std::exchange(m_texts[index], text);
    // Only this panel's rectangle is repainted; paintEvent skips the panels outside it.
    update(PanelRect(index, width()));
    // a panel has no object of its own: the event names the panel's interface
    if (QAccessible::isActive()) {
        QAccessibleInterface *bar = QAccessible::queryAccessibleInterface(this);
        // With no interface for the bar or for the panel, no event is sent, but the text is still
        // set and signalled.
        if (QAccessibleInterface *panel = bar ? bar->child(index) : nullptr) {
            // The event carries the whole old and new text from position 0.
            QAccessibleTextUpdateEvent changed(panel, 0, before, text);
            QAccessible::updateAccessibility(&changed);
        }
    }
    emit PanelTextChanged(index, text);
}

QString TStatusBar::PanelToolTip(int index) const
{
    return m_toolTips.value(index);
}

void TStatusBar::SetPanelToolTip(int index, const QString &toolTip)
{
    // An index out of range is ignored. The tip is read when the pointer hovers, so nothing is
    // repainted.
    if (index >= 0 && index < PanelCount())
        m_toolTips[index] = toolTip;
}

QString TStatusBar::PanelName(int index) const
{
    return m_names.value(index);
}

void TStatusBar::SetPanelName(int index, const QString &name)
{
    if (index >= 0 && index < PanelCount())
        m_names[index] = name;
}

void TStatusBar::SetIndicator(const QString &text, const QColor &color)
{
    if (m_indicator == text && m_indicatorColor == color)
        return;
    m_indicator = text;
    m_indicatorColor = color;
    // The whole bar is repainted because the indicator's width changes the last panel's width.
    update();
    if (QAccessible::isActive()) {
        // The indicator has no interface of its own, so the change is reported on the bar.
        QAccessibleEvent changed(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&changed);
    }
}

QRect TStatusBar::IndicatorRect(int barWidth) const
{
    if (m_indicator.isEmpty())
        return {};
    QFont bold = font();
    bold.setBold(true);
    // Text advance plus a margin on each side plus 2; for example, a 60 px text gives 60 + 6 + 2 =
    // 68.
    const int w = QFontMetrics(bold).horizontalAdvance(m_indicator) + 2 * kTextMargin + 2;
    // Pinned to the left edge on a bar narrower than the text.
    return QRect(std::max(0, barWidth - w), 0, w, kHeight);
}

QRect TStatusBar::PanelRect(int index, int barWidth) const
{
    int left = 0;
    // The panel's left edge is the sum of the earlier widths and gaps; with widths {80, 120},
    // panel 2 starts at 80 + 2 + 120 + 2 = 204.
    for (int i = 0; i < index && i < m_widths.size(); ++i)
        left += m_widths[i] + kPanelGap;
    const QRect indicator = IndicatorRect(barWidth);
    const int right = indicator.isEmpty() ? barWidth : indicator.left() - kPanelGap;
    // The last panel runs to the indicator, or to the bar's end; for example, a 500 px bar with a
    // 68 px indicator gives right 430 and width 430 - 204 = 226, never below 0.
    const int w = index < m_widths.size() ? m_widths[index] : std::max(0, right - left);
    return QRect(left, 0, w, kHeight);
}

int TStatusBar::PanelAt(const QPoint &pos) const
{
    // Points in the gaps between panels match none and give -1.
    for (int i = 0; i < PanelCount(); ++i) {
        if (PanelRect(i, width()).contains(pos))
            return i;
    }
    return -1;
}

QSize TStatusBar::sizeHint() const
{
    // Room for the fixed panels plus 100 px for the last; the indicator's width is not counted.
    return QSize(PanelRect(PanelCount() - 1, 0).left() + 100, kHeight);
}

void TStatusBar::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    const QPalette &pal = palette();
    for (int i = 0; i < PanelCount(); ++i) {
        const QRect r = PanelRect(i, width());
        // Panels outside the exposed area are skipped, so a change of one text paints one panel.
        if (!r.intersects(event->rect()))
            continue;
        // sunken frame: dark top and left, light bottom and right
        p.setPen(pal.color(QPalette::Dark));
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(pal.color(QPalette::Light));
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
        p.setPen(pal.color(QPalette::WindowText));
        const QRect textRect = r.adjusted(kTextMargin, 1, -kTextMargin, -1);
        p.save();
        // The clip keeps a long text inside its frame instead of running into the next panel.
        p.setClipRect(textRect);
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_texts[i]);
        p.restore();
    }
    const QRect indicator = IndicatorRect(width());
    // The indicator is drawn after the panels, without a frame, right-aligned in its rectangle.
    if (!indicator.isEmpty()) {
        QFont bold = font();
        bold.setBold(true);
        p.setFont(bold);
        p.setPen(m_indicatorColor);
        p.drawText(indicator.adjusted(kTextMargin, 1, -kTextMargin, -1), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                   m_indicator);
    }
}

bool TStatusBar::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const int panel = PanelAt(help->pos());
        // A point outside every panel, or a panel without a tip, hides any tooltip that is
        // showing.
        const QString tip = panel >= 0 ? m_toolTips[panel] : QString();
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this, PanelRect(panel, width()));
        // Returning true keeps QWidget from showing the widget's own toolTip as well.
        return true;
    }
    return QWidget::event(event);
}
