// The one table that binds each channel to the main window's controls: its needle meter as laid
// out, its enable box, and its trace on the strip chart. The meters stand left to right in the
// order A, V, RPM, C, which differs from the channel order V, A, R, C of the table.
#pragma once

#include "acquisition/Channel.h"
#include "windows/FormMain.h"

#include <QRgb>

struct TChannelWidgets
{
    TChannel Channel;
    // needle meter
    TVrMeter *TFormMain::*Meter;
    const char *MeterName;
    int Left;                  // of the meter and of the enable box below it
    const char *Caption;       // UTF-8
    int Min, Max;              // the meter's range at creation
    int Labels;
    // enable box
    TPCheck *TFormMain::*EnableBox;
    const char *EnableBoxName;
    const char *EnableBoxSpoken;   // for screen readers: every box shows only "Enable"
    // trace on the chart
    int ChartChannel;
    const char *ChartName;
    const char *ChartTitle;    // the legend text
    QRgb ChartColor;
};

// Indexed by TChannel.
inline const TChannelWidgets ChannelWidgets[kChannelCount] = {
    {chV, &TFormMain::VMV, "VMV", 308, "V", 0, 20, 5, &TFormMain::PChV, "PChV", "Enable V", 0, "V", "V", 0xFFFF00},
    {chA, &TFormMain::VMA, "VMA", 148, "A", 0, 30, 6, &TFormMain::PChA, "PChA", "Enable A", 1, "A", "A", 0x80FFFF},
    {chR, &TFormMain::VMR, "VMR", 468, "RPM", 0, 3000, 5, &TFormMain::PChR, "PChR", "Enable RPM", 2, "R", "RPM", 0xFF0000},
    {chC, &TFormMain::VMC, "VMC", 628, "C\u00B0", -20, 120, 7, &TFormMain::PChC, "PChC", "Enable C", 3, "C", "C", 0x00FF00},
};
