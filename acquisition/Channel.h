// The four measurement channels and what decoding needs of each: its tag letter on the serial
// line and the status-bar panel that shows its single-packet lines; and its name as users read it
// in files (recording columns, limits sections, step summaries). The channel's index is also
// the index of its group in the configuration record and of its statistics registers.
#pragma once

enum TChannel : int { chV = 0, chA = 1, chR = 2, chC = 3 };

constexpr int kChannelCount = 4;

struct TChannelInfo
{
    TChannel Channel;
    char Tag;              // tag letter on the serial line
    int StatusPanel;       // status-bar panel of its single-packet lines
    const char *Name;      // in files users read and write: "V", "A", "RPM", "C"
};

// Indexed by TChannel.
constexpr TChannelInfo Channels[kChannelCount] = {
    {chV, 'V', 1, "V"},
    {chA, 'A', 2, "A"},
    {chR, 'R', 3, "RPM"},
    {chC, 'C', 4, "C"},
};
