// What the strip chart draws over its traces: markers (a labelled vertical line at a moment, in
// every rect shown: a bench program's step, or a safety trip in red), while the data are
// simulated a notice saying so, and while the device is away a notice saying since when. A
// QCustomPlot layerable on a layer of its own, so that it shows in copies and saved pictures too.
#pragma once

#include <QList>
#include <QRectF>
#include <QString>
#include <qcustomplot.h>

#include <functional>

struct PlotMarker
{
    // Step: a dashed amber line (a set-point sent, say). Trip: a solid red line with its label on
    // red, drawn over the steps: where a safety limit tripped, still there once acknowledged.
    // Note: a dotted grey line, for what is worth a look but no alarm (a configuration applied).
    enum class Kind { Step, Trip, Note };

    double x;   // chart time
    QString label;
    Kind kind = Kind::Step;
};

// A stretch of chart time shaded in every rect, under the markers: where the device was away
// (grey), where the data were simulated (violet). Its label stands at the bottom left inside it.
struct PlotSpan
{
    enum class Kind { Gap, Simulated };

    double from;   // chart time
    double to;
    QString label;
    Kind kind = Kind::Gap;
};

// Where a marker's label of width starts for a line at pixel x in area: right of the line, or
// left of it where the right would cut it.
double MarkerLabelLeft(double x, double width, const QRect &area);

class PlotOverlay : public QCPLayerable
{
    Q_OBJECT

public:
    static constexpr const char *kLayerName = "annotations";
    static constexpr const char *kSimulatedText = "SIMULATED DATA";
    // The label of a trip marker given none.
    static constexpr const char *kTripLabel = "LIMIT";
    static constexpr int kLabelRows = 3;

    // shownRects gives the rects to draw in, top to bottom.
    PlotOverlay(QCustomPlot *plot, std::function<QList<QCPAxisRect *>()> shownRects);

    bool Simulated() const;
    void SetSimulated(bool simulated);
    // Where the notice goes: the left half of the plotting area, away from the newest points
    // coming in at the right. Empty before the plot's first layout.
    QRectF SimulatedRect() const;

    // Empty: no notice. Its box stands at the bottom left of the plotting area, clear of the
    // newest points at the right, of the alarm banner and the markers' labels at the top and of
    // the simulated notice in the middle of the left half.
    QString DeviceLostText() const;
    void SetDeviceLostText(const QString &text);
    // The notice's box; empty without a text or before the plot's first layout.
    QRectF DeviceLostRect() const;

    // Labels that would overlap step down a row, up to kLabelRows; beyond, a label is left out,
    // but for a trip's.
    QList<PlotMarker> Markers() const;
    void AddMarker(const PlotMarker &marker);
    void ClearMarkers();

    QList<PlotSpan> Spans() const;
    void AddSpan(const PlotSpan &span);
    void ClearSpans();
    // A span the user chose, outlined in white; from > to: none.
    void SetSelection(double from, double to);
    bool HasSelection() const { return m_selectionFrom <= m_selectionTo; }

protected:
    void applyDefaultAntialiasingHint(QCPPainter *painter) const override;
    void draw(QCPPainter *painter) override;
    QRect clipRect() const override;

private:
    // Right edges of the labels drawn so far, per row, from the left.
    using LabelRows = QList<double>;
    void drawMarkers(QCPPainter *painter, const QList<QCPAxisRect *> &rects,
                     PlotMarker::Kind kind, LabelRows *rows) const;
    void drawSpans(QCPPainter *painter, const QList<QCPAxisRect *> &rects) const;
    void drawSimulated(QCPPainter *painter) const;
    // The notice's font, shrunk so that its box fits the left half; its box.
    QFont deviceLostFont() const;
    QRectF deviceLostBox(const QFont &font) const;
    void drawDeviceLost(QCPPainter *painter) const;

    std::function<QList<QCPAxisRect *>()> m_shownRects;
    QList<PlotMarker> m_markers;
    QList<PlotSpan> m_spans;
    double m_selectionFrom = 1;
    double m_selectionTo = 0;
    bool m_simulated = false;
    QString m_deviceLost;
};
