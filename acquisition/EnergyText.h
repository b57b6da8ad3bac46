// The energy read-out as people read it, the same in the window and on the headless recorder's
// status lines: "24.0 W, 0.020 Wh, 1.7 mAh".
#pragma once

#include "acquisition/EnergyMeter.h"

#include <QString>

constexpr int kPowerDecimals = 1;
constexpr int kEnergyDecimals = 3;
constexpr int kChargeDecimals = 1;

// Fixed decimals with a point in every locale; a figure the meter has none of is "-" ("- W"
// while no power reading came in the last second).
QString EnergyText(const TEnergyMeter &meter);
