// Characteristic curves from steps files.
#include "review/Curves.h"

#include "base/DecimalText.h"

#include <QFileInfo>
#include <QObject>

#include <algorithm>

namespace {

// Indexed by TCurveY, so the order must match that enum. These names feed both the axis titles and
// the CSV header.
const char *const kYNames[kCurveYCount] = {"V", "A", "RPM", "C", "P"};

QString cell(const std::optional<double> &v)
{
    // A missing figure becomes an empty CSV cell.
    return v ? ShortestText(*v) : QString();
}

} // namespace

TCurve MakeCurve(const TStepsTable &table, TCurveX x, TCurveY y)
{
    TCurve curve;
    curve.Name = QFileInfo(table.Path).fileName();
    // For P this index is not used for Mean, Min or Max, because power takes PowerMean and has no
    // bar.
    const int channel = int(y);
    for (const TStepsRow &row : table.Rows) {
        std::optional<double> xValue;
        // A set-point counts as X only for a step with readings and a positive set-point.
        // Otherwise X is the step's RPM mean.
        if (x == TCurveX::Setpoint)
            xValue = row.Count && row.Setpoint > 0 ? std::optional<double>(row.Setpoint) : std::nullopt;
        else
            xValue = row.Mean[chR];
        const std::optional<double> yValue = y == TCurveY::P ? row.PowerMean : row.Mean[channel];
        // A step without readings, or missing either figure, is left out of the curve.
        if (!row.Count || !xValue || !yValue)
            continue;
        TCurvePoint point;
        point.Step = row.Step;
        point.X = *xValue;
        point.Y = *yValue;
        if (y != TCurveY::P) {
            point.Min = row.Min[channel];
            point.Max = row.Max[channel];
        }
        curve.Points.append(point);
    }
    // The sort is stable, so steps with equal X keep their table order.
    std::stable_sort(curve.Points.begin(), curve.Points.end(),
                     [](const TCurvePoint &a, const TCurvePoint &b) { return a.X < b.X; });
    return curve;
}

QString CurveAxisTitle(TCurveX x)
{
    return x == TCurveX::Setpoint ? QObject::tr("Set-point") : QObject::tr("RPM mean");
}

QString CurveAxisTitle(TCurveY y)
{
    return y == TCurveY::P ? QObject::tr("P mean (W)") : QObject::tr("%1 mean").arg(QLatin1String(kYNames[int(y)]));
}

QByteArray CurvesCsv(const QVector<TCurve> &curves, TCurveX x, TCurveY y)
{
    const QString yName = QLatin1String(kYNames[int(y)]);
    const QString xName = x == TCurveX::Setpoint ? QStringLiteral("setpoint") : QStringLiteral("RPM_mean");
    // For example, a set-point X with a Y of A gives the header
    // "run,file,step,setpoint,A_mean,A_min,A_max".
    QString text = QStringLiteral("run,file,step,%1,%2_mean,%2_min,%2_max\n").arg(xName, yName);
    for (int run = 0; run < curves.size(); ++run) {
        const TCurve &curve = curves.at(run);
        QString file = curve.Name;
        // A name holding a comma or a quote is quoted with its quotes doubled, so a"b,c becomes
        // "a""b,c".
        if (file.contains(u',') || file.contains(u'"'))
            file = QLatin1Char('"') + file.replace(QStringLiteral("\""), QStringLiteral("\"\"")) + QLatin1Char('"');
        for (const TCurvePoint &p : curve.Points) {
            // Runs are numbered from 1 in the order of curves.
            text += QStringLiteral("%1,%2,%3,%4,%5,%6,%7\n")
                        .arg(run + 1)
                        .arg(file)
                        .arg(p.Step)
                        .arg(ShortestText(p.X), ShortestText(p.Y), cell(p.Min), cell(p.Max));
        }
    }
    return text.toUtf8();
}
