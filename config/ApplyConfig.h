// Applying the configuration record, as a pure step: the record goes in; the device to open
// with its line settings, the port's status texts, the meter ranges and the sample interval come
// out. The main window's ConfigProgram applies the result to the port, the status bar, the
// meters and the sample timer.
#pragma once

#include "config/ConfigData.h"
#include "serial/LineEnums.h"

#include <QString>

struct TPortSettings
{
    QString Name;          // "COM" followed by the port text, e.g. "COM1"
    TBaudRate Speed;
    TParityBits Parity;
    TDataBits DataBits;
    TStopBits StopBits;
};

struct TMeterRange
{
    int32_t Min;
    int32_t Max;
};

struct TAppliedConfig
{
    bool OpensPort;                 // false when the port text begins with "0": no port at all
    TPortSettings Port;
    QString StatusNoPort;           // "COM<text>": no port configured
    QString StatusOpened;           // "COM<text> Ok"
    QString StatusNotOpened;        // "COM<text> not opened"
    TMeterRange Meters[TConfigData::kChannelGroups];   // V, A, R, C
    bool SetsInterval;              // false: Polling names no choice, the interval stays
    int IntervalMs;
};

TAppliedConfig ApplyConfig(const TConfigData &config);

// What a first start without Cfg is told instead of the port's own reason, which would send the
// user after a device when there is no configuration yet: "no Cfg in FOLDER: the configuration is
// all zero; open Config". "" when Cfg was there or the record holds anything (the dialog's Ok
// could not save it, say).
QString NoConfigText(const TConfigData &config, bool fileExists, const QString &folder);

