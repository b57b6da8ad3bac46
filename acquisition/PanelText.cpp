// Texts of the statistics panel.
#include "acquisition/PanelText.h"

#include "base/NumberText.h"

#include <algorithm>
#include <cstdio>

int32_t ShownDecimals(int32_t decimals)
{
    return std::clamp<int32_t>(decimals, 0, kMaxDecimals);
}

void FormatFixed(char *out, double v, int32_t decimals)
{
    // uselocale changes only the calling thread's locale, to C for the print so the point is '.',
    // and puts the previous one back.
    const locale_t previous = uselocale(CLocale());
    std::snprintf(out, kFixedTextSize, "%.*f", int(ShownDecimals(decimals)), v);
    uselocale(previous);
}

bool PanelTexts(int itemIndex, const TStatsBlock &stats, const TConfigData &config, TPanelTexts &texts)
{
    if (itemIndex < 0 || itemIndex >= kPanelItemCount)
        return false;
    const TChannelInfo &c = Channels[itemIndex];
    const TChannel ch = c.Channel;
    // The unit is the tag letter, so RPM shows as 'R'; the decimals come from the channel's
    // settings and are clamped, 5 printing three.
    texts.Units[0] = c.Tag;
    texts.Units[1] = '\0';
    const int32_t d = config.Channel(ch).Dec;
    FormatFixed(texts.Current, stats.Current[ch], d);
    FormatFixed(texts.Min, stats.Min[ch], d);
    FormatFixed(texts.Max, stats.Max[ch], d);
    FormatFixed(texts.Average, stats.Average[ch], d);
    return true;
}
