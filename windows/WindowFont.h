// The font of the bench-program windows (editor, limits, step summaries): the program's narrow
// sans-serif at the size of the configuration dialog.
#pragma once

#include "widgets/FormFont.h"

#include <QFont>

constexpr int kWindowFontPixels = 11;

inline QFont WindowFont()
{
    QFont font;
    font.setFamilies(FormFontFamilies());
    font.setPixelSize(kWindowFontPixels);
    return font;
}
