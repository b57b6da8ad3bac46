// Step summary cells.
#include "windows/StepCells.h"

#include <cstdlib>

namespace {

// by TChannel: volts and amps to the hundredth, rpm whole, degrees to the tenth
constexpr int kChannelDecimals[kChannelCount] = {2, 2, 0, 1};
// Decimals of the fixed columns, chosen by StepColumnDecimals; channel columns take theirs from
// kChannelDecimals by channel instead.
constexpr int kPowerDecimals = 1;      // W
constexpr int kDurationDecimals = 1;   // s
constexpr int kResponseDecimals = 2;   // rise and settling, s
constexpr int kOvershootDecimals = 1;  // %
constexpr int kEnergyDecimals = 3;     // Wh
constexpr int kChargeDecimals = 1;     // mAh
constexpr int kSetPointDecimals = 2;   // hold-rpm's mean set-point and its spread
constexpr int kRpmErrorDecimals = 1;
constexpr int kHzDecimals = 3;
constexpr int kRatioDecimals = 2;     // rpm per set-point
constexpr int kLagDecimals = 1;       // degrees
// ElapsedText works in tenths of a second, milliseconds divided by this and truncated.
constexpr qint64 kMsPerTenth = 100;

// Indexed by channel, like kChannelDecimals; the degree sign is UTF-8, which is why tips read
// these with fromUtf8.
const char *const kUnits[kChannelCount] = {"V", "A", "rpm", "\u00B0C"};
// Indexed by TChannelFigure: the names go under the channel name in a heading, and the tips open a
// channel column's tool tip.
const char *const kFigureNames[kChannelFigureCount] = {"mean", "min", "max"};
const char *const kFigureTips[kChannelFigureCount] = {"Mean", "Lowest", "Highest"};

// Heading and tip of a column that is not a per-channel figure; those are built from the channel
// tables instead.
struct FixedColumn
{
    int Column;
    const char *Title;
    const char *Tip;
};
// Looked up by the Column field, so the order of entries does not matter; a column missing here
// gets an empty title and tip.
const FixedColumn kFixedColumns[] = {
    {scStep, "Step", "Step number; \u25B6 marks the step that runs"},
    {scCommand, "Command", "The step as the program file writes it"},
    {scSetPoint, "Set-\npoint", "The step's set-point, 1 to 99"},
    {scStart, "Start", "From the start of the program (minutes:seconds)"},
    {scDuration, "Duration\n(s)", "How long the step ran, seconds; while it runs, up to its latest reading"},
    {scCount, "Count", "Lines in the hold's summary, after its settle time"},
    {scPower, "P mean\n(W)", "Mean electrical power, V \u00D7 A"},
    {scRise, "Rise\n(s)", "Rpm rise time from 10 % to 90 % of the change of set-point, seconds"},
    {scSettling, "Settling\n(s)", "Seconds until the rpm stays within 2 % of the hold's mean"},
    {scOvershoot, "Overshoot\n(%)", "Largest rpm beyond the hold's mean, in percent of the change"},
    {scEnded, "Ended", "How the step ended: done (ran its time), limit, stopped, hand (the slider), device-lost or "
                       "unchecked (a limit could not be checked), or timeout (an until not met in time); empty while it runs"},
    {scEnergy, "Energy\n(Wh)", "Energy drawn during the step, V \u00D7 A integrated over time, watt-hours"},
    {scCharge, "Charge\n(mAh)", "Charge drawn during the step, A integrated over time, milliampere-hours"},
    {scSetPointMean, "Set-point\nmean", "hold-rpm: the mean set-point the speed needed, after the settle time"},
    {scSetPointSpread, "Set-point\nsd", "hold-rpm: the standard deviation of the set-point, after the settle time"},
    {scRpmErrorMean, "Rpm error\nmean", "hold-rpm: the mean of rpm minus the target, after the settle time"},
    {scRpmErrorP99, "Rpm error\n99 %", "hold-rpm: the rpm error that 99 % of the readings stay within"},
    {scResponseHz, "Response\n(Hz)", "sine: its frequency (a chirp's bands are in the steps file)"},
    {scAmplitudeRatio, "Ratio\n(rpm/set-pt)", "sine: the rpm's amplitude per set-point amplitude"},
    {scPhaseLag, "Lag\n(\u00B0)", "sine: how far the rpm lags the set-point, degrees"},
};

// Linear search by column number; nullptr for channel columns and for numbers outside TStepColumn,
// which callers turn into empty text.
const FixedColumn *fixedColumn(int column)
{
    for (const FixedColumn &c : kFixedColumns) {
        if (c.Column == column)
            return &c;
    }
    return nullptr;
}

bool isChannelColumn(int column)
{
    // Channel columns lie from scFirstChannel up to scPower, kChannelFigureCount of them per
    // channel, channel after channel.
    return column >= scFirstChannel && column < scPower;
}

QString figureText(const std::optional<double> &v, int decimals)
{
    // An absent figure gives an empty cell, not zero.
    return v ? RoundedText(*v, decimals) : QString();
}

} // namespace

QString StepColumnTitle(int column)
{
    if (isChannelColumn(column)) {
        // E.g. column scFirstChannel + 4: i is 4, channel 4 / 3 = 1 and figure 4 % 3 = 1, so
        // Channels[1]'s name over "min".
        const int i = column - scFirstChannel;
        return QLatin1String(Channels[i / kChannelFigureCount].Name) + QLatin1Char('\n')
               + QLatin1String(kFigureNames[i % kChannelFigureCount]);
    }
    const FixedColumn *c = fixedColumn(column);
    return c ? QString::fromUtf8(c->Title) : QString();
}

QString StepColumnTip(int column)
{
    if (isChannelColumn(column)) {
        const int i = column - scFirstChannel;
        // For the same column, i = 4 gives "Lowest of the hold's readings after its settle time,
        // A", with kUnits[1] as the unit.
        return QStringLiteral("%1 of the hold's readings after its settle time, %2")
            .arg(QLatin1String(kFigureTips[i % kChannelFigureCount]), QString::fromUtf8(kUnits[i / kChannelFigureCount]));
    }
    const FixedColumn *c = fixedColumn(column);
    return c ? QString::fromUtf8(c->Tip) : QString();
}

int StepColumnDecimals(int column)
{
    // All figures of one channel share its decimals; dividing by the figure count picks the
    // channel.
    if (isChannelColumn(column))
        return kChannelDecimals[(column - scFirstChannel) / kChannelFigureCount];
    switch (column) {
    case scDuration:
        return kDurationDecimals;
    case scPower:
        return kPowerDecimals;
    case scRise:
    case scSettling:
        return kResponseDecimals;
    case scOvershoot:
        return kOvershootDecimals;
    case scEnergy:
        return kEnergyDecimals;
    case scCharge:
        return kChargeDecimals;
    case scSetPointMean:
    case scSetPointSpread:
        return kSetPointDecimals;
    case scRpmErrorMean:
    case scRpmErrorP99:
        return kRpmErrorDecimals;
    case scResponseHz:
        return kHzDecimals;
    case scAmplitudeRatio:
        return kRatioDecimals;
    case scPhaseLag:
        return kLagDecimals;
    // Step, command, set-point, start, count and ended land here; StepCellText never hands this -1
    // to a rounding call.
    default:
        return -1;
    }
}

QString RoundedText(double v, int decimals)
{
    // Fixed notation with exactly decimals digits: -0.04 at 1 decimal gives "-0.0", which the
    // check below turns into "0.0", while -0.06 gives "-0.1" and keeps its sign.
    QString text = QString::number(v, 'f', decimals);   // the C locale's point, whatever the user's
    // a negative value that rounds to zero is shown as zero
    if (text.startsWith(u'-') && text.toDouble() == 0.0)
        text.remove(0, 1);
    return text;
}

QString ElapsedText(qint64 ms)
{
    // The sign is taken apart so the division below truncates the absolute value and a single
    // minus goes before the whole text.
    const bool negative = ms < 0;
    // Truncated, not rounded: 7599 ms is 75 tenths, shown as 0:07.5.
    const qint64 tenths = std::llabs(ms) / kMsPerTenth;
    const qint64 seconds = tenths / 10;
    const qint64 minutes = seconds / 60;
    const qint64 hours = minutes / 60;
    // Seconds are padded to two digits and followed by one digit of tenths: 75 tenths gives
    // "07.5".
    const QString fraction = QStringLiteral("%1.%2").arg(seconds % 60, 2, 10, QLatin1Char('0')).arg(tenths % 10);
    // Hours appear only from one hour on, and then the minutes are padded: 5025300 ms is 50253
    // tenths, 5025 s, 83 min and 1 h, giving "1:23:45.3".
    const QString text = hours > 0 ? QStringLiteral("%1:%2:%3").arg(hours).arg(minutes % 60, 2, 10, QLatin1Char('0')).arg(fraction)
                                   : QStringLiteral("%1:%2").arg(minutes).arg(fraction);
    return negative ? QLatin1Char('-') + text : text;
}

QString StepCellText(const TStepResult &step, int column, qint64 programStart)
{
    // Looked up once for every case; the text columns get -1 but return before any rounding.
    const int decimals = StepColumnDecimals(column);
    switch (column) {
    case scStep:
        return QString::number(step.Step);
    case scCommand:
        return StepText(step.Source);
    case scSetPoint:
        return StepSetPointText(step);
    case scStart:
        // Measured from programStart, so a step that starts there shows 0:00.0 and one that starts
        // earlier gets a minus sign.
        return ElapsedText(step.Start - programStart);
    case scDuration:
        // Duration is not optional, so every step gets a number here, summarised or not.
        return RoundedText(step.DurationSeconds(), decimals);
    case scEnded:
        return StepEndedWord(step);
    case scEnergy:
        return figureText(step.EnergyWh, decimals);
    case scCharge:
        return figureText(step.ChargeMah, decimals);
    case scSetPointMean:
        return figureText(step.SetPointMean, decimals);
    case scSetPointSpread:
        return figureText(step.SetPointSpread, decimals);
    case scRpmErrorMean:
        return figureText(step.RpmErrorMean, decimals);
    case scRpmErrorP99:
        return figureText(step.RpmErrorP99, decimals);
    default:
        break;
    }
    // Relies on scResponseHz to scPhaseLag being contiguous in TStepColumn; only a sine step with
    // exactly one frequency point fills them, and a sine with zero or several points shows empty.
    if (column >= scResponseHz && column <= scPhaseLag) {
        if (step.Source.Kind != TStepKind::Sine || step.Frequency.size() != 1)
            return {};
        const TFrequencyPoint &p = step.Frequency[0];
        const double v = column == scResponseHz ? p.Hz : column == scAmplitudeRatio ? p.Ratio : p.LagDegrees;
        return RoundedText(v, decimals);
    }
    // Everything from here on needs the step's summary; the columns handled above are shown
    // without one.
    if (!step.Summarised)
        return {};
    if (column == scCount)
        return QString::number(step.Count);
    if (isChannelColumn(column)) {
        const int i = column - scFirstChannel;
        const int ch = i / kChannelFigureCount;
        // Three per-channel arrays in TChannelFigure order, so figures[figure][channel] picks,
        // e.g., step.Min[1] for column scFirstChannel + 4.
        const std::optional<double> *figures[kChannelFigureCount] = {step.Mean, step.Min, step.Max};
        return figureText(figures[i % kChannelFigureCount][ch], decimals);
    }
    switch (column) {
    case scPower:
        return figureText(step.PowerMean, decimals);
    case scRise:
        return figureText(step.Response.RiseSeconds, decimals);
    case scSettling:
        return figureText(step.Response.SettlingSeconds, decimals);
    case scOvershoot:
        return figureText(step.Response.OvershootPercent, decimals);
    default:
        // Any other column, including a number outside TStepColumn, is empty.
        return {};
    }
}
