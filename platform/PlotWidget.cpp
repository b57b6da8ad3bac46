// The strip chart's QCustomPlot.
#include "platform/PlotWidget.h"

namespace {

// Counts the depth for its own lifetime, so nested handlers add up and the count drops back when
// each one returns.
class UserInput
{
public:
    explicit UserInput(int *depth) : m_depth(depth) { ++*m_depth; }
    ~UserInput() { --*m_depth; }
    UserInput(const UserInput &) = delete;
    UserInput &operator=(const UserInput &) = delete;

private:
    int *m_depth;
};

} // namespace

PlotWidget::PlotWidget(QWidget *parent) : QCustomPlot(parent) {}

bool PlotWidget::InUserInput() const
{
    // True only while one of the four mouse or wheel handlers below is running, including any
    // signals the chart emits from within it.
    return m_userInput > 0;
}

void PlotWidget::mousePressEvent(QMouseEvent *event)
{
    UserInput input(&m_userInput);
    // The guard stays alive across the base call, so the chart's own handling counts as user
    // input.
    QCustomPlot::mousePressEvent(event);
}

void PlotWidget::mouseMoveEvent(QMouseEvent *event)
{
    UserInput input(&m_userInput);
    QCustomPlot::mouseMoveEvent(event);
}

void PlotWidget::mouseReleaseEvent(QMouseEvent *event)
{
    UserInput input(&m_userInput);
    QCustomPlot::mouseReleaseEvent(event);
}

void PlotWidget::wheelEvent(QWheelEvent *event)
{
    UserInput input(&m_userInput);
    QCustomPlot::wheelEvent(event);
}
