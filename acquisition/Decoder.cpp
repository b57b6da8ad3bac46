// Decoding of one received line in multi-field or single-packet framing.
#include "acquisition/Decoder.h"

#include "acquisition/RxLine.h"
#include "acquisition/Stats.h"
#include "acquisition/Utich.h"
#include "base/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// The value text of a tag at index tag: the (up to) five characters after it.
double ValueAfter(const char *line, int32_t length, int32_t tag, double mult)
{
    // The copy ends at the line's end when fewer than five characters follow the tag: a tag at
    // index 8 of a 10-character line gives to = min(14, 10) = 10.
    char valueText[kValueTextLength + 1];
    const int32_t to = std::min(tag + 1 + kValueTextLength, length);
    CopyRange(valueText, line, tag + 1, to, 0);
    return ReadDecimal(valueText) * mult;
}

// A NaN (0 times an infinity) adds nothing and leaves ReadingCount as it is; the array has room
// for every channel because each caller adds a channel at most once per line.
void AddReading(TDecodedLine &out, TChannel channel, double v)
{
    if (std::isnan(v))
        return;
    v = HeldFinite(v);
    out.Readings[out.ReadingCount++] = TReading{channel, v, MeterPositionOf(v)};
}

} // namespace

int32_t MeterPositionOf(double v)
{
    if (std::isnan(v))
        return 0;
    // The range checks come before the cast, since converting a double outside int32_t's range is
    // undefined; 3.9 gives 3 and -3.9 gives -3.
    if (v >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (v <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

void DecodeLine(const char *line, const TConfigData &config, TDecodedLine &out)
{
    // Reset first, so a line without any known tag yields no readings and no line panel.
    out.ReadingCount = 0;
    out.LinePanel = -1;
    out.ShowsPacket = false;
    const auto length = static_cast<int32_t>(std::strlen(line));

    switch (config.SinglePackets()) {
    case 0:
        out.Framing = TFraming::MultiField;
        out.LinePanel = kLinePanel;
        for (const TChannelInfo &c : Channels) {
            const int32_t at = FindChar(line, c.Tag);
            if (at >= 0)
                AddReading(out, c.Channel, ValueAfter(line, length, at, config.Channel(c.Channel).Mult));
        }
        out.ShowsPacket = FindChar(line, 'P') >= 0;
        break;
    case 1:
        out.Framing = TFraming::SinglePacket;
        for (const TChannelInfo &c : Channels) {
            // Only the first character decides; the tags differ, so at most one channel matches,
            // and an empty line matches none.
            if (line[0] == c.Tag) {
                AddReading(out, c.Channel, ValueAfter(line, length, 0, config.Channel(c.Channel).Mult));
                out.LinePanel = c.StatusPanel;
            }
        }
        out.ShowsPacket = line[0] == 'P';
        break;
    default:
        out.Framing = TFraming::None; // a damaged record: decode nothing
        break;
    }
}

void TakeAndDecodeLine(char (&line)[kParseLineSize], const TConfigData &config, TDecodedLine &out)
{
    RxTakeLine(line, kParseLineSize);
    RemoveChar(line, kCr);
    DecodeLine(line, config, out);
}

// A channel without a reading keeps Present false and Value 0.
TLineReadings ReadingsOf(const TDecodedLine &decoded)
{
    TLineReadings readings;
    for (int i = 0; i < decoded.ReadingCount; ++i) {
        readings.Value[decoded.Readings[i].Channel] = decoded.Readings[i].Value;
        readings.Present[decoded.Readings[i].Channel] = true;
    }
    return readings;
}
