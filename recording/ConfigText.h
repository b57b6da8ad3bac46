// The configuration in one line of text, for the detail of a recording's start and config rows.
#pragma once

#include "config/ConfigData.h"

#include <QByteArray>

// Port, line settings, framing, multipliers and decimals as the record holds them, e.g.
// "COM1 19200 8N1 multi-field; V x0.1 1 dec; A x0.01 2 dec; RPM x1 0 dec; C x0.1 1 dec".
// Choices are named as the program applies them (a speed choice out of range is 9600).
QByteArray ConfigText(const TConfigData &config);
