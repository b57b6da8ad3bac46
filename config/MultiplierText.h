// How the configuration dialog shows a multiplier: with three decimals, as users expect, when
// that text reads back to the same value; otherwise with the fewest digits that read back exactly,
// so that a dialog closed with Ok never changes a multiplier it was not asked to change.
#pragma once

#include <QString>

QString MultiplierText(double mult);
