// Accessibility interfaces of our painted widgets. Everything is read from the widget when asked,
// so an interface never holds a stale copy; the widgets themselves send the change events.
#include "windows/Accessibility.h"

#include "chart/iPlot.h"
#include "widgets/iSlider.h"
#include "widgets/StatusBar.h"
#include "widgets/VrMatrix.h"
#include "widgets/VrMeter.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QStringList>

#include <algorithm>

namespace {

QRect ToGlobal(const QWidget *widget, const QRect &local)
{
    // Only the top-left corner is mapped; the size is kept as it is.
    return QRect(widget->mapToGlobal(local.topLeft()), local.size());
}

// The description of a meter or read-out whose reading is old (the device is away): said first,
// then any description of the widget's own.
QString StaleDescription(const QString &own)
{
    const QString stale = QStringLiteral("Old value: the device is away");
    // For example, an own description "Outside" becomes "Old value: the device is away. Outside".
    return own.isEmpty() ? stale : stale + QStringLiteral(". ") + own;
}

// Text that is only read: no caret, no selection, no attributes.
class ReadOnlyText : public QAccessibleTextInterface
{
public:
    // Every selection index reports an empty selection at offset 0.
    void selection(int, int *startOffset, int *endOffset) const override
    {
        *startOffset = 0;
        *endOffset = 0;
    }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override
    {
        const QString all = Shown();
        // Both ends are clamped into the text, and the end is kept at or after the start. For
        // "12.5", text(2, 99) gives ".5", text(-3, 2) gives "12", and text(3, 1) gives "".
        const int start = std::clamp(startOffset, 0, int(all.size()));
        const int end = std::clamp(endOffset, start, int(all.size()));
        return all.mid(start, end - start);
    }
    int characterCount() const override { return int(Shown().size()); }
    QRect characterRect(int) const override { return QRect(); }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int *startOffset, int *endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        // One attribute run covers the whole text, and it carries no attributes.
        return QString();
    }

protected:
    // Each subclass supplies the text that is read, fetched from its widget at each call.
    virtual QString Shown() const = 0;
};

// LED read-out: its name comes from the window (the label beside it), its text is what it shows.
class MatrixAccessible : public QAccessibleWidget, public ReadOnlyText
{
public:
    explicit MatrixAccessible(TVrMatrix *matrix) : QAccessibleWidget(matrix, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override
    {
        // The value is the shown text, upper-cased and cut to the cell count, not the text as set.
        if (t == QAccessible::Value)
            return Matrix()->ShownText();
        if (t == QAccessible::Description && Matrix()->Stale())
            return StaleDescription(QAccessibleWidget::text(t));
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        return s;
    }
    void *interface_cast(QAccessible::InterfaceType t) override
    {
        // Asking for the text interface yields the ReadOnlyText base, whose characterRect and
        // offsetAtPoint are overridden below.
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    // The shown text is right-aligned in the cells.
    QRect characterRect(int offset) const override
    {
        // Right alignment means offset k is in cell kCells - count + k. For "ABC", offset 0 is
        // cell 4 and offset 2 is cell 6.
        const int count = characterCount();
        if (offset < 0 || offset >= count)
            return QRect();
        // The cell rectangle is in widget coordinates and is mapped to screen coordinates.
        return ToGlobal(Matrix(), TVrMatrix::CellRect(TVrMatrix::kCells - count + offset, Matrix()->size()));
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        const QPoint local = Matrix()->mapFromGlobal(point);
        const int count = characterCount();
        for (int offset = 0; offset < count; ++offset) {
            if (TVrMatrix::CellRect(TVrMatrix::kCells - count + offset, Matrix()->size()).contains(local))
                return offset;
        }
        // A point over a blank cell, a bevel or outside the widget hits no character.
        return -1;
    }

protected:
    QString Shown() const override { return Matrix()->ShownText(); }

private:
    TVrMatrix *Matrix() const { return static_cast<TVrMatrix *>(widget()); }
};

// Needle meter: a read-only value in a range. Of Qt's roles a progress bar is the read-only
// value that AT-SPI and Orca know; the value interface carries the reading itself.
class MeterAccessible : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit MeterAccessible(TVrMeter *meter) : QAccessibleWidget(meter, QAccessible::ProgressBar) {}

    QString text(QAccessible::Text t) const override
    {
        // The caption serves as the name only while no accessible name has been set.
        if (t == QAccessible::Name && Meter()->accessibleName().isEmpty())
            return Meter()->Caption();
        if (t == QAccessible::Value)
            return QString::number(Meter()->Position());
        if (t == QAccessible::Description && Meter()->Stale())
            return StaleDescription(QAccessibleWidget::text(t));
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        return s;
    }
    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QVariant currentValue() const override { return Meter()->Position(); }
    void setCurrentValue(const QVariant &) override {}   // it shows readings; nobody sets them
    // The range is read from the meter, whose setters keep min below max.
    QVariant maximumValue() const override { return Meter()->MaxValue(); }
    QVariant minimumValue() const override { return Meter()->MinValue(); }
    // Positions are integers, so the smallest step is 1.
    QVariant minimumStepSize() const override { return 1; }

private:
    TVrMeter *Meter() const { return static_cast<TVrMeter *>(widget()); }
};

// Slider: a value set through accessibility goes through SetPosition, as a key does, so the
// window hears PositionChange and sends the byte.
class SliderAccessible : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit SliderAccessible(TiSlider *slider) : QAccessibleWidget(slider, QAccessible::Slider) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return QString::number(Slider()->Position());
        return QAccessibleWidget::text(t);
    }
    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QVariant currentValue() const override { return Slider()->Position(); }
    void setCurrentValue(const QVariant &value) override
    {
        bool ok = false;
        // A value that does not convert to a number leaves ok false and is ignored. SetPosition
        // clamps the rest into 0..100.
        const double v = value.toDouble(&ok);
        // a disabled slider takes no keys either
        if (ok && Slider()->isEnabled())
            Slider()->SetPosition(v);
    }
    QVariant maximumValue() const override { return Slider()->PositionMax(); }
    QVariant minimumValue() const override { return Slider()->PositionMin(); }
    // The smallest step reported is the arrow-key step of 1 unit.
    QVariant minimumStepSize() const override { return Slider()->KeyArrowStepSize(); }

private:
    TiSlider *Slider() const { return static_cast<TiSlider *>(widget()); }
};

// One panel of the status bar. It has no object of its own: the bar's interface owns it through
// Qt's registry.
class PanelAccessible : public QAccessibleInterface, public ReadOnlyText
{
public:
    PanelAccessible(TStatusBar *bar, int index) : m_bar(bar), m_index(index) {}

    // The panel turns invalid once the bar is destroyed (the QPointer becomes null) or has fewer
    // panels than m_index + 1.
    bool isValid() const override { return m_bar && m_index < m_bar->PanelCount(); }
    // There is no QObject: the panel exists only through the id that StatusBarAccessible
    // registers.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return Parent() ? Parent()->window() : nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override { return Parent(); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }

    QString text(QAccessible::Text t) const override
    {
        if (!m_bar)
            return QString();
        switch (t) {
        case QAccessible::Name: {
            const QString name = m_bar->PanelName(m_index);
            // An unnamed panel is numbered from 1: index 0 is "Panel 1".
            return name.isEmpty() ? QStringLiteral("Panel %1").arg(m_index + 1) : name;
        }
        case QAccessible::Value:
            return m_bar->PanelText(m_index);
        case QAccessible::Description:
            return m_bar->PanelToolTip(m_index);
        default:
            return QString();
        }
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        // The panel's rectangle is computed for the bar's current width and mapped to screen
        // coordinates.
        return m_bar ? ToGlobal(m_bar, m_bar->PanelRect(m_index, m_bar->width())) : QRect();
    }
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.readOnly = true;
        // The panel is invisible whenever the bar is gone or hidden.
        s.invisible = !m_bar || !m_bar->isVisible();
        return s;
    }
    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        // The panel offers only the text interface.
        return nullptr;
    }

protected:
    QString Shown() const override { return m_bar ? m_bar->PanelText(m_index) : QString(); }

private:
    // The parent is the bar's own interface, which the factory below gives as a
    // StatusBarAccessible.
    QAccessibleInterface *Parent() const { return m_bar ? QAccessible::queryAccessibleInterface(m_bar) : nullptr; }

    QPointer<TStatusBar> m_bar;
    int m_index;
};

class StatusBarAccessible : public QAccessibleWidget
{
public:
    explicit StatusBarAccessible(TStatusBar *bar) : QAccessibleWidget(bar, QAccessible::StatusBar) {}
    ~StatusBarAccessible() override
    {
        // Each panel registered by child() is deleted from Qt's registry here; entries still 0
        // were never made.
        for (QAccessible::Id id : std::as_const(m_panelIds)) {
            if (id)
                QAccessible::deleteAccessibleInterface(id);
        }
    }

    // The indicator at the bar's right end ("REC ..." while recording) is the bar's description.
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Description && !Bar()->Indicator().isEmpty())
            return Bar()->Indicator();
        return QAccessibleWidget::text(t);
    }

    // The count is read from the bar each time, so it follows panels added or removed.
    int childCount() const override { return Bar()->PanelCount(); }
    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        // The id list only grows, padded with 0. Ids beyond a reduced panel count stay registered
        // until the destructor, and their panels report isValid false.
        if (m_panelIds.size() < childCount())
            m_panelIds.resize(childCount(), 0);
        QAccessible::Id &id = m_panelIds[index];
        // Each panel interface is made the first time it is asked for; later calls return the same
        // registered interface.
        if (!id)
            id = QAccessible::registerAccessibleInterface(new PanelAccessible(Bar(), index));
        return QAccessible::accessibleInterface(id);
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // Only panels already made can match, so an unknown interface gives -1.
        for (int i = 0; i < int(m_panelIds.size()); ++i) {
            if (m_panelIds[i] && QAccessible::accessibleInterface(m_panelIds[i]) == child)
                return i;
        }
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        // The screen point is mapped into the bar. PanelAt gives a negative index when no panel is
        // under it.
        const int index = Bar()->PanelAt(Bar()->mapFromGlobal(QPoint(x, y)));
        return index >= 0 ? child(index) : nullptr;
    }

private:
    TStatusBar *Bar() const { return static_cast<TStatusBar *>(widget()); }

    mutable QList<QAccessible::Id> m_panelIds;   // 0: not made yet
};

// Strip chart: its channels are told in the description; the tool bar and the plot are its
// child widgets, as Qt sees them.
class ChartAccessible : public QAccessibleWidget
{
public:
    explicit ChartAccessible(TiPlot *plot) : QAccessibleWidget(plot, QAccessible::Chart) {}

    QString text(QAccessible::Text t) const override
    {
        // "Chart" is the name only while no accessible name has been set.
        if (t == QAccessible::Name && Plot()->accessibleName().isEmpty())
            return QStringLiteral("Chart");
        if (t == QAccessible::Description && Plot()->accessibleDescription().isEmpty()) {
            // For example, two channels titled "Temperature" and "Humidity" give "Temperature,
            // Humidity"; with no channels the description is empty.
            QStringList titles;
            for (int i = 0; i < Plot()->ChannelCount(); ++i)
                titles << Plot()->GetChannel(i)->TitleText();
            return titles.join(QStringLiteral(", "));
        }
        return QAccessibleWidget::text(t);
    }

private:
    TiPlot *Plot() const { return static_cast<TiPlot *>(widget()); }
};

// Qt asks with the class name of each class of the object, the most derived first.
QAccessibleInterface *WidgetInterface(const QString &className, QObject *object)
{
    // Both tests must pass. The name test makes each widget match once, when Qt reaches that
    // class's own name; a subclass of one of these classes matches when Qt comes to the base's
    // name.
    if (auto *matrix = qobject_cast<TVrMatrix *>(object); matrix && className == QLatin1String("TVrMatrix"))
        return new MatrixAccessible(matrix);
    if (auto *meter = qobject_cast<TVrMeter *>(object); meter && className == QLatin1String("TVrMeter"))
        return new MeterAccessible(meter);
    if (auto *slider = qobject_cast<TiSlider *>(object); slider && className == QLatin1String("TiSlider"))
        return new SliderAccessible(slider);
    if (auto *bar = qobject_cast<TStatusBar *>(object); bar && className == QLatin1String("TStatusBar"))
        return new StatusBarAccessible(bar);
    if (auto *plot = qobject_cast<TiPlot *>(object); plot && className == QLatin1String("TiPlot"))
        return new ChartAccessible(plot);
    // Any other object or class name gets nullptr, and Qt goes on to the next name or to its own
    // interfaces.
    return nullptr;
}

} // namespace

void InstallAccessibility()
{
    // The static flag makes repeated calls do nothing, so the factory is installed only once.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(WidgetInterface);
}
