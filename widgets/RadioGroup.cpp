// A captioned box of radio buttons in one column that holds one choice or none.
#include "widgets/RadioGroup.h"

#include <QButtonGroup>
#include <QEvent>
#include <QKeyEvent>
#include <QRadioButton>

#include <algorithm>

namespace {

constexpr int kCaptionGap = 1;   // between the caption's line and the first item

} // namespace

TRadioGroup::TRadioGroup(QWidget *parent)
    : QGroupBox(parent)
    , m_group(new QButtonGroup(this))
{
    m_group->setExclusive(true);
    // Each change toggles two buttons, but selectionChanged compares checkedId with the stored
    // index, so ItemIndexChanged goes out once per change.
    connect(m_group, &QButtonGroup::idToggled, this, [this] { selectionChanged(); });
}

void TRadioGroup::SetCaption(const QString &caption)
{
    setTitle(caption);   // repaints only on a change
}

void TRadioGroup::SetItems(const QStringList &items)
{
    // An identical list keeps the buttons and the current selection.
    if (items == m_items)
        return;
    for (QRadioButton *b : std::as_const(m_buttons)) {
        m_group->removeButton(b);
        delete b;
    }
    m_buttons.clear();
    m_items = items;
    for (int i = 0; i < m_items.size(); ++i) {
        auto *b = new QRadioButton(m_items.at(i), this);
        // The id is the item's index, so checkedId gives the selected index directly, and -1 while
        // none is checked.
        m_group->addButton(b, i);
        // The filter sees each button's key presses, so the arrow keys can move the choice.
        b->installEventFilter(this);
        m_buttons.append(b);
        // A child made after its parent is on screen stays hidden until shown.
        b->show();
    }
    arrange();
    // The new buttons are all unchecked, so a previous selection drops to -1 here and is
    // signalled.
    selectionChanged();
    // Needed even without a change of index: selectionChanged returns early when the index stays
    // -1, and the new buttons still need their focus policies.
    updateTabStop();
}

void TRadioGroup::SetItemIndex(int index)
{
    // For example, with three items an index of 5 or -2 becomes -1.
    const int target = index >= 0 && index < Count() ? index : -1;
    if (target == m_itemIndex)
        return;
    if (target >= 0) {
        m_buttons.at(target)->setChecked(true);
        return;   // the group reports the change
    }
    // an exclusive group refuses to uncheck its checked button
    m_group->setExclusive(false);
    // m_itemIndex is at least 0 here, since target is -1 and differs from it.
    m_buttons.at(m_itemIndex)->setChecked(false);
    // The uncheck has already fired idToggled, so selectionChanged has stored -1 and emitted it.
    m_group->setExclusive(true);
}

QRect TRadioGroup::ItemRect(const QSize &box, int captionHeight, int count, int index)
{
    if (count <= 0 || index < 0 || index >= count)
        return QRect();
    const int top = captionHeight + kCaptionGap;
    // For example, a box 100 high with a 13 px caption and six items: top 14, (100 - 14 - 4) / 6 =
    // 13 px each, and the 4 px left over stays empty at the bottom.
    const int height = std::max(0, box.height() - top - kBottomMargin) / count;
    return QRect(kItemLeft, top + index * height, std::max(0, box.width() - kItemLeft - kRightMargin), height);
}

void TRadioGroup::resizeEvent(QResizeEvent *event)
{
    QGroupBox::resizeEvent(event);
    arrange();
}

void TRadioGroup::changeEvent(QEvent *event)
{
    QGroupBox::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        arrange();
}

bool TRadioGroup::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QGroupBox::eventFilter(watched, event);
    // -1 for anything that is not one of this group's buttons.
    const int from = int(m_buttons.indexOf(qobject_cast<QRadioButton *>(watched)));
    int step = 0;
    switch (static_cast<QKeyEvent *>(event)->key()) {
    case Qt::Key_Up:
    case Qt::Key_Left: step = -1; break;
    case Qt::Key_Down:
    case Qt::Key_Right: step = 1; break;
    default: break;
    }
    if (from < 0 || step == 0)
        return QGroupBox::eventFilter(watched, event);
    // the choice follows the focus and wraps at either end, as in a classic dialog
    const int to = (from + step + Count()) % Count();
    SetItemIndex(to);
    // SetItemIndex has already moved the tab stop, so focus lands on the button that now owns it.
    m_buttons.at(to)->setFocus(step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // Consuming the key keeps QRadioButton's own arrow handling from moving the focus a second
    // time.
    return true;
}

void TRadioGroup::arrange()
{
    // The caption height comes from the box's font, which is why a font change rearranges the
    // buttons.
    const int captionHeight = fontMetrics().height();
    for (int i = 0; i < Count(); ++i)
        m_buttons.at(i)->setGeometry(ItemRect(size(), captionHeight, Count(), i));
}

void TRadioGroup::selectionChanged()
{
    const int now = m_group->checkedId();
    if (now == m_itemIndex)
        return;
    m_itemIndex = now;
    updateTabStop();
    emit ItemIndexChanged(now);
}

void TRadioGroup::updateTabStop()
{
    // With nothing selected the first button is the stop; the others still take focus by mouse
    // click.
    const int stop = std::max(m_itemIndex, 0);
    for (int i = 0; i < Count(); ++i)
        m_buttons.at(i)->setFocusPolicy(i == stop ? Qt::StrongFocus : Qt::ClickFocus);
}
