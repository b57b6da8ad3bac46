// The energy read-out's text.
#include "acquisition/EnergyText.h"

namespace {

QString figure(const std::optional<double> &v, int decimals, const char *unit)
{
    // A missing figure prints "-" before its unit; QString::number uses '.' whatever the locale.
    const QString number = v ? QString::number(*v, 'f', decimals) : QStringLiteral("-");
    return number + QLatin1Char(' ') + QLatin1String(unit);
}

} // namespace

QString EnergyText(const TEnergyMeter &meter)
{
    // Always power, energy, charge, in that order, joined by ", ".
    return figure(meter.PowerW(), kPowerDecimals, "W") + QStringLiteral(", ")
           + figure(meter.EnergyWh(), kEnergyDecimals, "Wh") + QStringLiteral(", ")
           + figure(meter.ChargeMah(), kChargeDecimals, "mAh");
}
