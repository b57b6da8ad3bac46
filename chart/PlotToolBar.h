// Tool bar of the strip chart: small flat buttons with drawn icons for recording, tracking, the
// mouse mode of the axes, zooming, fitting and resetting the view, lanes, the data cursor,
// copying and saving. It only presents; the chart wires its actions, the window the record and
// save actions. Shortcuts are window-wide and named in the tool tips.
#pragma once

#include <QList>
#include <QPixmap>
#include <QToolBar>

class QAction;

class PlotToolBar : public QToolBar
{
    Q_OBJECT

public:
    // In the order of the buttons. ScrollMode and ZoomMode are exclusive.
    enum class Tool {
        Record,
        Tracking,
        ScrollMode,
        ZoomMode,
        ZoomOut,
        ZoomIn,
        ZoomBox,
        Fit,
        Reset,
        Lanes,
        Cursor,
        Copy,
        SaveData,
        SavePicture,
    };
    static constexpr int kToolCount = 14;
    static constexpr int kIconSize = 16;

    explicit PlotToolBar(QWidget *parent = nullptr);

    // The action of a tool; its button carries the same object name, e.g. "TrackingButton".
    QAction *Action(Tool tool) const;
    static QString ObjectName(Tool tool);

    // The tool's icon at sizePx square; checked gives the look of a checked button where it
    // differs (tracking paused shows "resume").
    static QPixmap ToolPixmap(Tool tool, int sizePx, bool checked = false);

private:
    void trackingToggled(bool paused);

    QList<QAction *> m_actions;   // indexed by Tool
};
