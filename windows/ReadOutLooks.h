// The five LED read-outs of a channel's statistics, as the main window and a watcher show them:
// their label (also what a screen reader says), colours and first text.
#pragma once

#include <QRgb>

struct TReadOutLook
{
    const char *label;
    QRgb off;
    QRgb on;
    const char *text;
};

constexpr int kReadOutCount = 5;
// units, max, min, current, mean
constexpr TReadOutLook kReadOutLooks[kReadOutCount] = {
    {"Units", 0x000080, 0x00FFFF, "-"}, {"Max", 0x800000, 0xFF0000, "0"},  {"Min", 0x008000, 0x00FF00, "0"},
    {"Curr", 0x808000, 0xFFFF00, "0"},  {"Ave", 0x000000, 0xC0C0C0, "0"},
};
