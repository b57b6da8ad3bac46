// Tool bar of the strip chart.
#include "chart/PlotToolBar.h"

#include <QAction>
#include <QActionGroup>
#include <QIcon>
#include <QKeySequence>
#include <QLineF>
#include <QPainter>
#include <QPolygonF>

#include <array>

namespace {

// Icons are drawn on a 16 x 16 grid and scaled to the pixmap.
constexpr double kGrid = 16.0;
// At 30 degrees either side of the shaft, the head's two sides span 60 degrees.
constexpr double kArrowHead = 3.0;   // length of an arrow head, grid units

// Colours shared by all icons: kInk for outlines, kPaper for pages and labels, kGlass for lens and
// disk, kMarker for accents.
const QColor kInk(40, 40, 48);
const QColor kPaper(Qt::white);
const QColor kGlass(200, 225, 255);
const QColor kMarker(220, 30, 30);

struct ToolInfo
{
    const char *objectName;
    const char *text;
    const char *toolTip;    // the shortcut is added to it
    bool checkable;
    const char *shortcut;   // empty: none
};

// The tracking button is checked while tracking is paused; its tip then offers to resume.
const char kResumeToolTip[] = "Resume axis tracking";

// One entry per Tool, in the enum's order; Info indexes it by the enum value, so reordering either
// means reordering both.
const std::array<ToolInfo, PlotToolBar::kToolCount> kTools{{
    {"RecordButton", "Record", "Record", true, "Ctrl+R"},
    {"TrackingButton", "Pause tracking", "Pause axis tracking", true, "Ctrl+Space"},
    {"ScrollModeButton", "Scroll mode", "Scroll mode: drag to move the axes, wheel to zoom", true,
     "Ctrl+1"},
    {"ZoomModeButton", "Zoom mode",
     "Zoom mode: drag right or up to zoom in, left or down to zoom out; wheel to zoom", true, "Ctrl+2"},
    {"ZoomOutButton", "Zoom out", "Zoom out by 2", false, "Ctrl+-"},
    {"ZoomInButton", "Zoom in", "Zoom in by 2", false, "Ctrl+="},
    {"ZoomBoxButton", "Zoom box", "Zoom box: drag a rectangle to zoom to it", true, "Ctrl+B"},
    {"FitButton", "Fit", "Fit the value axes to the data in view", false, "Ctrl+F"},
    {"ResetButton", "Reset view",
     "Reset the view: the last ten minutes, the first value ranges, tracking on", false,
     "Ctrl+0"},
    {"LanesButton", "Lanes", "Lanes: each channel on a scale of its own", true, "Ctrl+L"},
    {"CursorButton", "Data cursor", "Data cursor: show the value nearest the mouse", true, "Ctrl+D"},
    {"CopyButton", "Copy", "Copy the chart to the clipboard as a picture", false, "Ctrl+Shift+C"},
    {"SaveDataButton", "Save data...", "Save the chart's points to a CSV file", false, "Ctrl+S"},
    {"SavePictureButton", "Save picture...", "Save a picture of the chart as PNG or PDF", false,
     "Ctrl+Shift+S"},
}};

const ToolInfo &Info(PlotToolBar::Tool tool)
{
    return kTools[size_t(tool)];
}

// "Zoom out by 2 (Ctrl+-)"
QString ToolTipOf(const ToolInfo &info)
{
    const QString tip = QString::fromLatin1(info.toolTip);
    // When a shortcut is given it is appended in parentheses, as in the example above.
    return *info.shortcut ? QStringLiteral("%1 (%2)").arg(tip, QLatin1String(info.shortcut)) : tip;
}

// A filled arrow head with its tip at tip, pointing away from from.
void DrawArrowHead(QPainter &p, QPointF from, QPointF tip)
{
    // A line from the tip back along the shaft; copies of it turned by ±30 degrees and cut to
    // kArrowHead end at the head's two back corners.
    const QLineF back(tip, from);
    QLineF side1 = back;
    side1.setLength(kArrowHead);
    side1.setAngle(back.angle() + 30);
    QLineF side2 = back;
    side2.setLength(kArrowHead);
    side2.setAngle(back.angle() - 30);
    p.setBrush(kInk);
    p.drawPolygon(QPolygonF{tip, side1.p2(), side2.p2()});
}

void DrawArrow(QPainter &p, QPointF from, QPointF tip)
{
    p.drawLine(from, tip);
    DrawArrowHead(p, from, tip);
}

// A magnifier: the lens, its handle, and a sign in the lens: '+', '-' or none.
void DrawMagnifier(QPainter &p, char sign)
{
    const QPointF centre(6.5, 6.5);
    constexpr double radius = 4.8;
    p.setPen(QPen(kInk, 2.2, Qt::SolidLine, Qt::RoundCap));
    // The handle is drawn first so the filled lens covers its inner end.
    p.drawLine(QPointF(10.2, 10.2), QPointF(14.5, 14.5));
    p.setPen(QPen(kInk, 1.3));
    p.setBrush(kGlass);
    p.drawEllipse(centre, radius, radius);
    p.setPen(QPen(kInk, 1.4));
    // The horizontal bar is shared by both signs; '+' adds the vertical bar.
    if (sign == '+' || sign == '-')
        p.drawLine(QPointF(4, 6.5), QPointF(9, 6.5));
    if (sign == '+')
        p.drawLine(QPointF(6.5, 4), QPointF(6.5, 9));
}

void DrawPage(QPainter &p, const QRectF &page)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(kPaper);
    p.drawRect(page);
    const double left = page.left() + 2;
    const double right = page.right() - 2;
    for (double y = page.top() + 3; y < page.bottom() - 1; y += 2.5)
        p.drawLine(QPointF(left, y), QPointF(right, y));
}

// A floppy disk, the picture of saving, with room for a sign on its label from y 9 to 13.
void DrawDisk(QPainter &p)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(kGlass);
    // The body, with its top-right corner cut off; then a dark shutter at the top and a white
    // label at the bottom.
    p.drawPolygon(QPolygonF{{1.5, 1.5}, {12.5, 1.5}, {14.5, 3.5}, {14.5, 14.5}, {1.5, 14.5}});
    p.setBrush(kInk);
    p.drawRect(QRectF(4.5, 1.5, 6, 3.5));
    p.setBrush(kPaper);
    p.drawRect(QRectF(3.5, 8, 9, 6.5));
}

void DrawTool(QPainter &p, PlotToolBar::Tool tool, bool checked)
{
    using Tool = PlotToolBar::Tool;
    // Default pen for the cases that set none; each pixmap gets its own painter, so nothing
    // carries over from another tool.
    p.setPen(QPen(kInk, 1.2));
    switch (tool) {
    case Tool::Record:
        p.setPen(QPen(kInk, 1));
        p.setBrush(kMarker);
        p.drawEllipse(QPointF(8, 8), 5.5, 5.5);
        break;
    case Tool::Tracking:
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        // Checked means tracking is paused, so the icon offers play; unchecked shows the pause
        // bars.
        if (checked) {
            p.drawPolygon(QPolygonF{{4.5, 2.5}, {13.5, 8}, {4.5, 13.5}});
        } else {
            p.drawRect(QRectF(4, 3, 3, 10));
            p.drawRect(QRectF(9, 3, 3, 10));
        }
        break;
    case Tool::ScrollMode: {
        const QPointF centre(8, 8);
        DrawArrow(p, centre, {8, 1});
        DrawArrow(p, centre, {8, 15});
        DrawArrow(p, centre, {1, 8});
        DrawArrow(p, centre, {15, 8});
        break;
    }
    case Tool::ZoomMode:
        DrawArrow(p, {8, 8}, {2, 14});
        DrawArrow(p, {8, 8}, {14, 2});
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(5.5, 5.5, 5, 5));
        break;
    case Tool::ZoomOut:
        DrawMagnifier(p, '-');
        break;
    case Tool::ZoomIn:
        DrawMagnifier(p, '+');
        break;
    case Tool::ZoomBox:
        p.setPen(QPen(kInk, 1.2, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(1.5, 2.5, 13, 11));
        p.setPen(QPen(kInk, 1.5));
        p.drawLine(QPointF(5, 8), QPointF(11, 8));
        p.drawLine(QPointF(8, 5), QPointF(8, 11));
        break;
    case Tool::Fit:
        p.drawLine(QPointF(2, 1.5), QPointF(14, 1.5));
        p.drawLine(QPointF(2, 14.5), QPointF(14, 14.5));
        DrawArrow(p, {8, 8}, {8, 3});
        DrawArrow(p, {8, 8}, {8, 13});
        break;
    case Tool::Reset: {
        const QRectF circle(2.5, 2.5, 11, 11);
        p.setBrush(Qt::NoBrush);
        // Angles are in sixteenths of a degree: 270 degrees counter-clockwise from the top,
        // leaving the upper-right quarter open.
        p.drawArc(circle, 90 * 16, 270 * 16);
        // the arc ends at the top, running right: the head points that way
        DrawArrowHead(p, {5, 2.5}, {9, 2.5});
        break;
    }
    case Tool::Lanes:
        p.setPen(QPen(kInk, 1));
        p.setBrush(kPaper);
        // Three stacked lanes, each with a rising trace.
        for (const double top : {1.5, 6.0, 10.5}) {
            p.drawRect(QRectF(1.5, top, 13, 4));
            p.drawLine(QPointF(3, top + 3), QPointF(13, top + 1));
        }
        break;
    case Tool::Cursor:
        p.drawLine(QPointF(8, 1), QPointF(8, 15));
        p.setPen(QPen(kInk, 1));
        p.setBrush(kMarker);
        p.drawEllipse(QPointF(8, 6.5), 2.8, 2.8);
        break;
    case Tool::Copy:
        DrawPage(p, QRectF(1.5, 1.5, 8, 10));
        DrawPage(p, QRectF(6.5, 4.5, 8, 10));
        break;
    case Tool::SaveData:
        DrawDisk(p);
        for (const double y : {10.0, 12.5})
            p.drawLine(QPointF(5, y), QPointF(11, y));
        break;
    case Tool::SavePicture:
        DrawDisk(p);
        p.setPen(QPen(kMarker, 1.2));
        p.drawPolyline(QPolygonF{{4.5, 13}, {6.5, 10}, {8.5, 12}, {11.5, 9}});
        break;
    }
}

QIcon ToolIcon(PlotToolBar::Tool tool)
{
    QIcon icon;
    // Pixmaps at 1x and 2x with matching device pixel ratios, so high-density screens get a sharp
    // icon at the same logical 16 px.
    for (const int scale : {1, 2}) {
        const int size = PlotToolBar::kIconSize * scale;
        QPixmap off = PlotToolBar::ToolPixmap(tool, size, false);
        off.setDevicePixelRatio(scale);
        icon.addPixmap(off, QIcon::Normal, QIcon::Off);
        // Only Tracking changes its look when checked; QIcon shows the On pixmap while the action
        // is checked.
        if (tool == PlotToolBar::Tool::Tracking) {
            QPixmap on = PlotToolBar::ToolPixmap(tool, size, true);
            on.setDevicePixelRatio(scale);
            icon.addPixmap(on, QIcon::Normal, QIcon::On);
        }
    }
    return icon;
}

} // namespace

PlotToolBar::PlotToolBar(QWidget *parent) : QToolBar(parent)
{
    setObjectName("PlotToolBar");
    setOrientation(Qt::Horizontal);
    setMovable(false);
    setFloatable(false);
    setIconSize(QSize(kIconSize, kIconSize));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setContextMenuPolicy(Qt::PreventContextMenu);
    // flat: no panel, one thin line under the buttons
    setStyleSheet("QToolBar { border: none; border-bottom: 1px solid palette(mid); "
                  "padding: 1px; spacing: 1px; }");

    // Only ScrollMode and ZoomMode join this group, so checking one unchecks the other; ZoomBox
    // and the other checkable tools stay independent.
    auto *modes = new QActionGroup(this);
    modes->setExclusive(true);
    // Tool(i) relies on the enum running 0 .. kToolCount - 1 in button order.
    for (int i = 0; i < kToolCount; ++i) {
        const Tool tool = Tool(i);
        const ToolInfo &info = Info(tool);
        // groups: record | tracking | mouse modes | zooming | view | cursor | copy and save
        if (tool == Tool::Tracking || tool == Tool::ScrollMode || tool == Tool::ZoomOut
            || tool == Tool::Fit || tool == Tool::Cursor || tool == Tool::Copy)
            addSeparator();
        QAction *action = addAction(ToolIcon(tool), QString::fromLatin1(info.text));
        action->setObjectName(info.objectName);
        action->setToolTip(ToolTipOf(info));
        action->setCheckable(info.checkable);
        if (*info.shortcut)
            action->setShortcut(QKeySequence(QString::fromLatin1(info.shortcut)));
        // widgetForAction returns the button addAction created for the action; giving it the same
        // name lets the button be found by object name too.
        if (QWidget *button = widgetForAction(action))
            button->setObjectName(info.objectName);
        // Appended in enum order, so Action can index m_actions by the Tool value.
        m_actions.append(action);
    }
    Action(Tool::ScrollMode)->setActionGroup(modes);
    Action(Tool::ZoomMode)->setActionGroup(modes);
    // Scroll mode is the starting mouse mode.
    Action(Tool::ScrollMode)->setChecked(true);
    // The tool tip follows the checked state; see trackingToggled.
    connect(Action(Tool::Tracking), &QAction::toggled, this, &PlotToolBar::trackingToggled);
}

QAction *PlotToolBar::Action(Tool tool) const
{
    // Valid only for the kToolCount actions the constructor appended.
    return m_actions.at(int(tool));
}

QString PlotToolBar::ObjectName(Tool tool)
{
    return QString::fromLatin1(Info(tool).objectName);
}

QPixmap PlotToolBar::ToolPixmap(Tool tool, int sizePx, bool checked)
{
    // Transparent background so only the drawn strokes show on the button.
    QPixmap pixmap(sizePx, sizePx);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The 16-unit grid fills the pixmap: at sizePx 32 each unit is 2 pixels.
    p.scale(sizePx / kGrid, sizePx / kGrid);
    DrawTool(p, tool, checked);
    return pixmap;
}

void PlotToolBar::trackingToggled(bool paused)
{
    // While paused the tip reads "Resume axis tracking" without the shortcut; otherwise the normal
    // tip with its shortcut comes back.
    Action(Tool::Tracking)->setToolTip(
        paused ? QString::fromLatin1(kResumeToolTip) : ToolTipOf(Info(Tool::Tracking)));
}
