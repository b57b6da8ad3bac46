// The report of a run as one PDF.
#include "windows/RunReport.h"

#include "base/DecimalText.h"
#include "base/TextFile.h"
#include "chart/iPlot.h"
#include "programs/BenchProgram.h"
#include "review/ReportName.h"
#include "review/RunText.h"
#include "review/StepsTable.h"
#include "windows/CurvesPlot.h"
#include "windows/ReviewRunView.h"
#include "windows/ReviewWindow.h"

#include <QBuffer>
#include <QEventLoop>
#include <QFileInfo>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>
#include <qcustomplot.h>

#include <cmath>

namespace {

constexpr double kSecondsPerDay = 86400.0;
// The chart and the curves are laid out at this size, and drawn at the pictures' sizes.
const QSize kChartLayoutSize(1000, 640);
// The curves are drawn in a plot of 700 by 420 and rendered at a scale of kReportCurvesWidthPx /
// 700 = 2, so each curves picture is 1400 by 840 pixels.
const QSize kCurvesLayoutSize(700, 420);
// On A4's 210 mm width, 15 mm on each side leaves a paint area 180 mm wide, which is what the
// document is laid out to.
const QMarginsF kPageMarginsMm(15, 15, 15, 15);
// A program file larger than this is not printed.
constexpr qint64 kMaxProgramBytes = 64 * 1024;
// Every text in the report takes this size, headings aside, whose sizes the style sheet sets.
constexpr int kFontPoints = 9;
// Reading the recording for the command line takes at most this long.
constexpr int kLoadTimeoutMs = 30 * 60 * 1000;

// The same name is given to addResource and to the img tag, so the two must stay equal or the
// picture is missing from the PDF.
const QString kChartImage = QStringLiteral("report://chart");
// A document pixel is a pixel of a screen at this resolution: the page's paint rect in them.
constexpr double kDocumentDpi = 96;

// The document laid out as the pages it is printed on: unpaginated, the printing adds margins of
// its own and a picture as wide as the page is cut at its right.
QSizeF documentPageSize(const QPdfWriter &writer)
{
    // For the A4 page above, 180 mm is about 7.09 in, or about 680 document pixels across, and 267
    // mm high is about 1009.
    const QRectF paint = writer.pageLayout().paintRect(QPageLayout::Inch);
    return QSizeF(paint.width() * kDocumentDpi, paint.height() * kDocumentDpi);
}

// Every text taken from a run, a file or a translation goes through this, so a "<" or "&" in it
// stays text and does not become markup.
QString esc(const QString &text)
{
    return text.toHtmlEscaped();
}

// A value that is absent gives an empty cell rather than a zero, so the steps table shows blanks
// where a figure was not found.
QString cell(const std::optional<double> &v, int decimals)
{
    return v ? QString::number(*v, 'f', decimals) : QString();
}

// Each cell is escaped here, so callers pass plain text; header picks th cells, which the style
// sheet shades.
QString row(const QStringList &cells, bool header = false)
{
    QString html = QStringLiteral("<tr>");
    for (const QString &c : cells)
        html += (header ? QStringLiteral("<th>%1</th>") : QStringLiteral("<td>%1</td>")).arg(esc(c));
    return html + QStringLiteral("</tr>");
}

// Only the figures table passes wide as false, so it is as narrow as its columns while the others
// span the page.
QString table(const QString &rows, bool wide = true)
{
    return QStringLiteral("<table border='1' cellspacing='0' cellpadding='3'%1>%2</table>")
        .arg(wide ? QStringLiteral(" width='100%'") : QString(), rows);
}

// Draws the whole run in lanes at size, then puts the user's view back: lanes, every axis's
// range, the chosen span.
QImage wholeRunPicture(TReviewWindow &review, QSize size, int widthPx)
{
    TiPlot *chart = review.Chart();
    QCustomPlot *plot = chart->Plot();
    const bool lanes = chart->LanesShown();
    const bool cursor = chart->CursorVisible();
    // Every axis's range is kept before Reset, because Reset changes them all, and the loop below
    // puts each one back.
    QList<QPair<QCPAxis *, QCPRange>> ranges;
    for (QCPAxisRect *rect : plot->axisRects()) {
        for (QCPAxis *axis : rect->axes())
            ranges.append({axis, axis->range()});
    }
    // The selection is cleared and the cursor hidden so neither is drawn in the picture; both come
    // back below.
    chart->ClearSelection();
    chart->SetCursorVisible(false);
    chart->SetLanesShown(true);
    chart->Reset();
    // The plot is laid out at size and scaled by widthPx / width: for 1000 by 640 and 2000 pixels,
    // the factor is 2 and the image is 2000 by 1280.
    const QImage image = plot->toPixmap(size.width(), size.height(), double(widthPx) / size.width()).toImage();
    chart->SetLanesShown(lanes);
    for (const auto &range : std::as_const(ranges))
        range.first->setRange(range.second);
    chart->SetCursorVisible(cursor);
    // The span is shown again only when the user chose one; otherwise the statistics follow the
    // view, which was restored above.
    if (review.HasSpan()) {
        double from = 0, to = 0;
        review.StatisticsSpan(&from, &to);
        chart->SetSelection(from, to);
    }
    // Without this replot, the window would keep showing the whole run in lanes until something
    // else redrew it.
    plot->replot();
    return image;
}

QImage curvesPicture(const QVector<TCurve> &curves, TCurveX x, TCurveY y)
{
    // A plot of its own, never the review's chart, so nothing needs putting back after it is
    // drawn.
    QCustomPlot plot;
    plot.resize(kCurvesLayoutSize);
    DrawCurves(&plot, curves, x, y);
    return plot.toPixmap(kCurvesLayoutSize.width(), kCurvesLayoutSize.height(),
                         double(kReportCurvesWidthPx) / kCurvesLayoutSize.width())
        .toImage();
}

QString factsSection(const TReviewRunView &run)
{
    const TRunFacts &facts = run.Run().Facts();
    QString rows;
    rows += row({QObject::tr("File"), QDir::toNativeSeparators(run.Path())});
    // Start, end and duration are left out when the recording has no rows, since there are no
    // first and last times then.
    if (facts.HasRows) {
        rows += row({QObject::tr("Start"), RunTimeText(facts, facts.FirstX)});
        rows += row({QObject::tr("End"), RunTimeText(facts, facts.LastX)});
        rows += row({QObject::tr("Duration"), DurationText(facts.DurationSeconds())});
    }
    rows += row({QObject::tr("Outcome"), EndedText(facts)});
    rows += row({QObject::tr("Rows"), QObject::tr("%1 rows, %2 lines of readings, %3 readings")
                                          .arg(facts.Rows).arg(facts.Lines).arg(facts.Readings)});
    for (const QString &note : LeftOutTexts(facts))
        rows += row({QObject::tr("Left out"), note});
    if (!facts.Configuration.isEmpty())
        rows += row({QObject::tr("Configuration"), facts.Configuration});
    return table(rows);
}

QString figuresSection(const TReviewRunView &run)
{
    const TRunFacts &facts = run.Run().Facts();
    // The run's own first and last times are moved by its offset, so the span passed to Figures
    // covers the whole run however it is aligned or nudged.
    const TSpanFigures f = run.Figures(facts.FirstX + run.Offset(), facts.LastX + run.Offset());
    // The decimals per channel, in the order of Channels, used for the mean, min and max of that
    // channel.
    static constexpr int kDecimals[kChannelCount] = {3, 3, 1, 2};
    QString rows = row({QObject::tr("Channel"), QObject::tr("count"), QObject::tr("mean"), QObject::tr("min"),
                        QObject::tr("max")},
                       true);
    for (int ch = 0; ch < kChannelCount; ++ch) {
        const TFigures &c = f.Channel[ch];
        // With no readings the mean, min and max stay blank, while the count still shows 0.
        const bool any = c.Count > 0;
        rows += row({QLatin1String(Channels[ch].Name), QString::number(c.Count),
                     any ? QString::number(c.Mean(), 'f', kDecimals[ch]) : QString(),
                     any ? QString::number(c.Min, 'f', kDecimals[ch]) : QString(),
                     any ? QString::number(c.Max, 'f', kDecimals[ch]) : QString()});
    }
    // Power has only a count and a mean here; its min and max columns stay empty.
    rows += row({QObject::tr("P (W)"), QString::number(f.Power.Count),
                 f.Power.Count > 0 ? QString::number(f.Power.Mean(), 'f', 2) : QString(), QString(), QString()});
    // drawn over the whole run: a total, in the mean's column
    rows += row({QObject::tr("Energy (Wh)"), QString(), f.EnergyWh ? QString::number(*f.EnergyWh, 'f', 3) : QString(),
                 QString(), QString()});
    // Charge, like energy, is a total placed in the mean's column, and is blank when Figures gives
    // none.
    rows += row({QObject::tr("Charge (mAh)"), QString(), f.ChargeMah ? QString::number(*f.ChargeMah, 'f', 1) : QString(),
                 QString(), QString()});
    return table(rows, false);
}

// The program file the recording names, as it is now; or, when it is gone, its steps as the
// recording has them.
QString programSection(const TReviewRunView &run)
{
    const TRunFacts &facts = run.Run().Facts();
    QStringList steps;
    for (const TRunEvent &event : run.Run().Events()) {
        // Step events whose detail starts with "program " are left out. Each other step is listed
        // with the eight characters from position 11 of its time text.
        if (event.Event == TRecordEvent::Step && !event.Detail.startsWith(QLatin1String("program ")))
            steps << QStringLiteral("%1  %2").arg(RunTimeText(facts, event.X).mid(11, 8), event.Detail);
    }
    // The section is omitted altogether when there is no program file and no step to list.
    if (facts.ProgramFile.isEmpty() && steps.isEmpty())
        return QString();
    QString html = QStringLiteral("<h3>%1</h3>").arg(esc(QObject::tr("Program")));
    if (!facts.ProgramFile.isEmpty()) {
        html += QStringLiteral("<p>%1</p>").arg(esc(facts.ProgramFile));
        QString why;
        // The file is read as it is on disk now, so it may differ from what ran. One over 64 KiB
        // is not printed, and the reason is shown instead, followed by the recorded steps.
        const std::optional<QByteArray> text = ReadSmallFile(facts.ProgramFile, kMaxProgramBytes, &why);
        if (text)
            html += QStringLiteral("<pre>%1</pre>").arg(esc(QString::fromUtf8(*text)));
        else
            html += QStringLiteral("<p>%1</p>").arg(esc(QObject::tr("The file cannot be read now (%1); its steps as recorded:").arg(why)));
    }
    if (!steps.isEmpty())
        html += QStringLiteral("<pre>%1</pre>").arg(esc(steps.join(u'\n')));
    return html;
}

QString tripsSection(const TReviewRunView &run)
{
    const TRunFacts &facts = run.Run().Facts();
    QStringList trips;
    for (const TRunEvent &event : run.Run().Events()) {
        // Only Limit events are listed, each with its time text cut the same way as the program's
        // steps.
        if (event.Event == TRecordEvent::Limit)
            trips << QStringLiteral("%1  %2").arg(RunTimeText(facts, event.X).mid(11, 8), event.Detail);
    }
    if (trips.isEmpty())
        return QString();
    return QStringLiteral("<h3>%1</h3><pre>%2</pre>").arg(esc(QObject::tr("Safety limits tripped")), esc(trips.join(u'\n')));
}

QString stepsSection(const QVector<TStepsTable> &tables)
{
    QString html;
    // One heading, with the file name only, and one table per steps file, in the order
    // StepsFilesBeside gave them.
    for (const TStepsTable &steps : tables) {
        html += QStringLiteral("<h3>%1</h3>").arg(esc(QFileInfo(steps.Path).fileName()));
        QString rows = row({QObject::tr("step"), QObject::tr("command"), QObject::tr("set-point"), QObject::tr("s"),
                            QObject::tr("V"), QObject::tr("A"), QObject::tr("RPM"), QObject::tr("C"), QObject::tr("P W"),
                            QObject::tr("rise s"), QObject::tr("settling s"), QObject::tr("overshoot %"),
                            QObject::tr("ended")},
                           true);
        for (const TStepsRow &s : steps.Rows) {
            rows += row({QString::number(s.Step), s.Command, QString::number(s.Setpoint),
                         QString::number(s.DurationSeconds, 'f', 1), cell(s.Mean[chV], 2), cell(s.Mean[chA], 2),
                         cell(s.Mean[chR], 0), cell(s.Mean[chC], 1), cell(s.PowerMean, 1), cell(s.RiseSeconds, 2),
                         cell(s.SettlingSeconds, 2), cell(s.OvershootPercent, 1), s.Ended});
        }
        html += table(rows);
    }
    return html;
}

} // namespace

bool WriteRunReport(TReviewWindow &review, const QString &path, QString *why)
{
    // Without the run fully read, the figures, events and steps would be of part of it.
    if (review.RunCount() == 0 || review.Loading()) {
        *why = QObject::tr("the recording is not read yet");
        return false;
    }
    const TReviewRunView &run = *review.RunView(0);
    const QString name = QFileInfo(run.Path()).fileName();

    QVector<TStepsTable> steps;
    QStringList stepErrors;
    // A steps file that cannot be read does not stop the report: its reason is printed after the
    // tables that could be read.
    for (const QString &file : StepsFilesBeside(run.Path())) {
        TStepsTable table;
        QString reason;
        if (ReadStepsFile(file, &table, &reason))
            steps.append(table);
        else
            stepErrors << reason;
    }

    // The PDF is built in memory first, so the file is written only once it is complete.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setTitle(QObject::tr("Run report: %1").arg(name));
    writer.setCreator(QStringLiteral("Rotavolt recorder"));
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(kPageMarginsMm, QPageLayout::Millimeter);

    QTextDocument document;
    // The document is paginated to the printed page's paint area, as documentPageSize describes.
    document.setPageSize(documentPageSize(writer));
    // The page width less the document's margin on each side: the width every picture is given, so
    // none is cut at the right.
    const int pictureWidth = int(document.pageSize().width() - 2 * document.documentMargin());
    QFont font = document.defaultFont();
    font.setPointSize(kFontPoints);
    // no shaping, so no ligatures: text copied from the PDF (or read by pdftotext) has "fi", not
    // one ligature character
    font.setStyleStrategy(QFont::PreferNoShaping);
    document.setDefaultFont(font);
    document.setDefaultStyleSheet(QStringLiteral("th { background-color: #e8e8e8; } h1 { font-size: 16pt; } "
                                                 "h2 { font-size: 13pt; } h3 { font-size: 10pt; } "
                                                 "pre { white-space: pre-wrap; }"));
    // Drawing this picture changes the on-screen chart for a moment. It is added before setHtml,
    // so the img tag finds it.
    document.addResource(QTextDocument::ImageResource, QUrl(kChartImage),
                         wholeRunPicture(review, kChartLayoutSize, kReportChartWidthPx));

    QString html = QStringLiteral("<h1>%1</h1>").arg(esc(QObject::tr("Run report: %1").arg(name)));
    html += factsSection(run);
    html += QStringLiteral("<h2>%1</h2>").arg(esc(QObject::tr("The whole run")));
    html += figuresSection(run);
    html += programSection(run);
    html += tripsSection(run);
    // The lanes picture and the steps each start a page of their own.
    html += QStringLiteral("<h2 style='page-break-before: always'>%1</h2>").arg(esc(QObject::tr("The run in lanes")));
    html += QStringLiteral("<p><img src='%1' width='%2'></p>").arg(kChartImage).arg(pictureWidth);

    html += QStringLiteral("<h2 style='page-break-before: always'>%1</h2>").arg(esc(QObject::tr("Steps")));
    if (steps.isEmpty())
        html += QStringLiteral("<p>%1</p>").arg(esc(QObject::tr("No steps file beside the recording: no bench program ended in it.")));
    html += stepsSection(steps);
    for (const QString &error : std::as_const(stepErrors))
        html += QStringLiteral("<p>%1</p>").arg(esc(error));
    if (!steps.isEmpty()) {
        html += QStringLiteral("<h2>%1</h2>").arg(esc(QObject::tr("Curves")));
        const struct { TCurveY y; const char *key; } kinds[] = {{TCurveY::RPM, "rpm"}, {TCurveY::A, "a"}, {TCurveY::P, "p"},
                                                               {TCurveY::C, "c"}};
        for (const auto &kind : kinds) {
            QVector<TCurve> curves;
            // One curve per steps file, so several files beside the recording are compared on the
            // same picture.
            for (const TStepsTable &table : std::as_const(steps))
                curves.append(MakeCurve(table, TCurveX::Setpoint, kind.y));
            const QString url = QStringLiteral("report://curves-%1").arg(QLatin1String(kind.key));
            document.addResource(QTextDocument::ImageResource, QUrl(url), curvesPicture(curves, TCurveX::Setpoint, kind.y));
            // Curves take three quarters of the picture width: about 504 pixels when the page
            // gives 672.
            html += QStringLiteral("<p><img src='%1' width='%2'></p>").arg(url).arg(pictureWidth * 3 / 4);
        }
    }
    document.setHtml(html);

    // Printing paginates the document onto the writer, which fills bytes through the buffer.
    document.print(&writer);
    buffer.close();
    QSaveFile file(path);
    // An empty buffer counts as a failure. QSaveFile replaces path only on commit, so a failed
    // write leaves any earlier file as it was.
    if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *why = QObject::tr("Cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

bool WriteReportOf(const QString &recording, const QString &out, QString *written, QString *why)
{
    QString path = out;
    if (path.isEmpty()) {
        // The predicate lets DefaultReportFile skip names already taken. An empty result means
        // every number up to kMaxReportNumber is taken.
        path = DefaultReportFile(recording, [](const QString &f) { return QFileInfo::exists(f); });
        if (path.isEmpty()) {
            *why = QObject::tr("%1: %2 reports are there already").arg(recording).arg(kMaxReportNumber);
            return false;
        }
    } else if (QFileInfo::exists(path)) {
        *why = QObject::tr("%1 exists and is not replaced: remove it or name another file").arg(path);
        return false;
    }
    TReviewWindow review;
    // The review is never shown. It is sized to the chart's layout size before the run is added.
    review.resize(kChartLayoutSize);
    if (!review.AddRun(recording, why))
        return false;
    // The file is read through the event loop, so a local loop runs until LoadFinished or the
    // 30-minute timer, whichever comes first.
    if (review.Loading()) {
        QEventLoop loop;
        QObject::connect(&review, &TReviewWindow::LoadFinished, &loop, &QEventLoop::quit);
        QTimer::singleShot(kLoadTimeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // Still loading here means the timer, not LoadFinished, ended the loop.
    if (review.Loading()) {
        *why = QObject::tr("%1: reading took too long").arg(recording);
        return false;
    }
    if (!WriteRunReport(review, path, why))
        return false;
    *written = path;
    return true;
}
