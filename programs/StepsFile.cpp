// The steps file.
#include "programs/StepsFile.h"

#include "acquisition/Channel.h"
#include "base/DecimalText.h"
#include "base/TextFile.h"

#include <QFileInfo>
#include <QStringList>

#include <cmath>

namespace {

// StepsFileName joins these around the run number, so changing them also changes which existing
// files WriteStepsFile finds and steps past.
const QString kStepsSuffix = QStringLiteral("-steps");
const QString kCsvSuffix = QStringLiteral(".csv");

// RFC 4180: a field with a comma, a quote or a line break is quoted, its quotes doubled.
QString csvField(const QString &text)
{
    // A carriage return counts as well as a line feed; say "hi", x turns into "say ""hi"", x" with
    // the outer quotes added.
    const bool needsQuotes = text.contains(u',') || text.contains(u'"') || text.contains(u'\n') || text.contains(u'\r');
    if (!needsQuotes)
        return text;
    QString doubled = text;
    doubled.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return QLatin1Char('"') + doubled + QLatin1Char('"');
}

// A missing figure is an empty cell, never "0", so a spreadsheet can tell no reading from a zero
// reading.
QString numberCell(const std::optional<double> &v)
{
    return v ? ShortestText(*v) : QString();
}

// row() and bandRows() fill cells by position, so this order must match theirs exactly: six
// leading columns, three per channel with Channels listing every channel in index order as row()
// walks them, then the rest.
QStringList header()
{
    QStringList columns = {QStringLiteral("step"), QStringLiteral("command"), QStringLiteral("setpoint"),
                           QStringLiteral("start"), QStringLiteral("duration_s"), QStringLiteral("count")};
    for (const TChannelInfo &channel : Channels) {
        const char *name = channel.Name;
        for (const char *figure : {"_mean", "_min", "_max"})
            columns << QLatin1String(name) + QLatin1String(figure);
    }
    columns << QStringLiteral("P_mean") << QStringLiteral("rise_s") << QStringLiteral("settling_s")
            << QStringLiteral("overshoot_pct") << QStringLiteral("ended");
    // columns are only appended, after every column older readers know: energy, then the
    // figures of hold-rpm, sine and chirp steps
    columns << QStringLiteral("Wh") << QStringLiteral("mAh");
    // These three must stay last: bandRows pads a band row to three short of the header's width
    // and then appends exactly these response cells.
    columns << QStringLiteral("setpoint_mean") << QStringLiteral("setpoint_sd") << QStringLiteral("rpm_error_mean")
            << QStringLiteral("rpm_error_p99") << QStringLiteral("response_hz") << QStringLiteral("amplitude_ratio")
            << QStringLiteral("phase_lag_deg");
    return columns;
}

// Always three cells, empty when there is no point, so every row keeps the header's width.
QStringList frequencyCells(const std::optional<TFrequencyPoint> &p)
{
    if (!p)
        return {QString(), QString(), QString()};
    return {ShortestText(p->Hz), ShortestText(p->Ratio), ShortestText(p->LagDegrees)};
}

QStringList row(const TStepResult &step, const TStartText &startText)
{
    QStringList cells = {QString::number(step.Step), StepText(step.Source), StepSetPointText(step),
                         startText(step.Start), ShortestText(step.DurationSeconds())};
    // Count, channel, power and response cells are filled only when Summarised, so a ramp leaves
    // them empty even if its optionals hold values; the leading cells, ended, energy and hold-rpm
    // figures are written for every step.
    const bool hold = step.Summarised;
    cells << (hold ? QString::number(step.Count) : QString());
    for (int ch = 0; ch < kChannelCount; ++ch) {
        cells << (hold ? numberCell(step.Mean[ch]) : QString()) << (hold ? numberCell(step.Min[ch]) : QString())
              << (hold ? numberCell(step.Max[ch]) : QString());
    }
    cells << (hold ? numberCell(step.PowerMean) : QString());
    cells << (hold ? numberCell(step.Response.RiseSeconds) : QString())
          << (hold ? numberCell(step.Response.SettlingSeconds) : QString())
          << (hold ? numberCell(step.Response.OvershootPercent) : QString());
    cells << StepEndedWord(step);
    // drawn during any step, a ramp too
    cells << numberCell(step.EnergyWh) << numberCell(step.ChargeMah);
    cells << numberCell(step.SetPointMean) << numberCell(step.SetPointSpread) << numberCell(step.RpmErrorMean)
          << numberCell(step.RpmErrorP99);
    // A sine's single point goes on its own row; a chirp's points go only on its band rows, and
    // any other count leaves the three response cells empty.
    const bool sine = step.Source.Kind == TStepKind::Sine && step.Frequency.size() == 1;
    cells << frequencyCells(sine ? std::optional<TFrequencyPoint>(step.Frequency[0]) : std::nullopt);
    return cells;
}

// A chirp's bands, one row each under its step's row: the step's number, "band N" for the
// command, the band's start and length, and its response; nothing else.
QVector<QStringList> bandRows(const TStepResult &step, const TStartText &startText, int columnCount)
{
    QVector<QStringList> rows;
    if (step.Source.Kind != TStepKind::Chirp)
        return rows;
    for (int band = 0; band < step.Frequency.size(); ++band) {
        const TFrequencyPoint &p = step.Frequency[band];
        // A band's start is the step's start plus its From seconds rounded to whole ms (From 2.5
        // gives Start + 2500), its duration is To - From, and the set-point cell stays empty.
        QStringList cells = {QString::number(step.Step), QStringLiteral("band %1").arg(band + 1), QString(),
                             startText(step.Start + qint64(std::llround(p.From * 1000))), ShortestText(p.To - p.From)};
        // Pads with empty cells up to three short of the header so the band's frequency cells fall
        // under response_hz, amplitude_ratio and phase_lag_deg.
        while (cells.size() < columnCount - 3)
            cells << QString();
        cells << frequencyCells(p);
        rows << cells;
    }
    return rows;
}

// Every line, the last included, ends in a single '\n'.
QString csvLine(const QStringList &cells)
{
    QStringList fields;
    for (const QString &cell : cells)
        fields << csvField(cell);
    return fields.join(u',') + QLatin1Char('\n');
}

} // namespace

// "/d/run.csv" gives "/d/run-steps.csv" for run 1 and "/d/run-steps-3.csv" for run 3; "/d/a.b.csv"
// keeps "a.b", since only the last suffix goes.
QString StepsFileName(const QString &recordingFile, int run)
{
    const QFileInfo info(recordingFile);
    const QString base = info.suffix().isEmpty() ? info.fileName() : info.completeBaseName();
    // The folder is the raw text before the file name, so the caller's separators and relative
    // paths pass through as given.
    const QString folder = recordingFile.left(recordingFile.size() - info.fileName().size());
    // Run 1, or any run below 2, gets no number.
    const QString number = run > 1 ? QLatin1Char('-') + QString::number(run) : QString();
    return folder + base + kStepsSuffix + number + kCsvSuffix;
}

QByteArray StepsCsv(const QVector<TStepResult> &steps, const TStartText &startText)
{
    // The header is built once and its width passed to bandRows for padding; each step's row is
    // followed straight by its band rows.
    const QStringList columns = header();
    QString text = csvLine(columns);
    for (const TStepResult &step : steps) {
        text += csvLine(row(step, startText));
        for (const QStringList &band : bandRows(step, startText, int(columns.size())))
            text += csvLine(band);
    }
    return text.toUtf8();
}

bool WriteStepsFile(const QString &recordingFile, const QVector<TStepResult> &steps, const TStartText &startText,
                    QString *path, QString *why)
{
    // The text is built once, before the loop, so every attempt writes the same bytes.
    const QByteArray csv = StepsCsv(steps, startText);
    for (int run = 1; run <= kMaxStepsFiles; ++run) {
        const QString fileName = StepsFileName(recordingFile, run);
        QString reason;
        // Exists tries the next number; Failed stops at once without trying further names; only
        // Created sets *path.
        switch (CreateNewFile(fileName, csv, &reason)) {
        case TNewFile::Created:
            *path = fileName;
            return true;
        case TNewFile::Exists:
            continue;
        case TNewFile::Failed:
            *why = QStringLiteral("Cannot write %1: %2").arg(fileName, reason);
            return false;
        }
    }
    *why = QStringLiteral("Cannot write %1: %2 steps files are there already")
               .arg(StepsFileName(recordingFile, kMaxStepsFiles + 1))
               .arg(kMaxStepsFiles);
    return false;
}
