// The four measurement channels and what decoding needs of each: its tag letter on the serial
// line and the status-bar panel that shows its single-packet lines. The channel's index is also
// the index of its group in the configuration record and of its statistics registers.
#pragma once

enum TChannel : int { chV = 0, chA = 1, chR = 2, chC = 3 };

constexpr int kChannelCount = 4;

struct TChannelInfo
{
    TChannel Channel;
    char Tag;              // tag letter on the serial line
    int StatusPanel;       // status-bar panel of its single-packet lines
};

// Indexed by TChannel.
constexpr TChannelInfo Channels[kChannelCount] = {
    {chV, 'V', 1},
    {chA, 'A', 2},
    {chR, 'R', 3},
    {chC, 'C', 4},
};
