// The configuration in one line of text.
#include "recording/ConfigText.h"

#include "acquisition/Channel.h"
#include "config/ApplyConfig.h"
#include "config/LineSettings.h"
#include "recording/CsvText.h"

namespace {

// Framing named from SinglePackets; any value but 0 or 1 is shown with its number, e.g. "no
// framing (2)".
QByteArray framingText(uint8_t singlePackets)
{
    switch (singlePackets) {
    case 0: return "multi-field";
    case 1: return "single-packet";
    default: return "no framing (" + QByteArray::number(singlePackets) + ")";
    }
}

} // namespace

QByteArray ConfigText(const TConfigData &config)
{
    // the settings as the program applies them, named as the dialog names them ("8N1")
    const TPortSettings port = ApplyConfig(config).Port;
    // The data bits, parity and stop bits labels are joined without spaces to give e.g. "8N1".
    QByteArray text = port.Name.toLatin1() + ' ' + QByteArray::number(BaudRateValue(port.Speed)) + ' '
                      + ChoiceLabel(kDataBitsChoices, port.DataBits) + ChoiceLabel(kParityChoices, port.Parity)
                      + ChoiceLabel(kStopBitsChoices, port.StopBits) + ' ' + framingText(config.SinglePackets());
    for (const TChannelInfo &c : Channels) {
        const TChannelConfig group = config.Channel(c.Channel);
        char mult[kMaxNumberLength];
        // The multiplier is written as the shortest round-trip number, so 0.1 reads "x0.1"; each
        // channel then adds "; NAME xMULT DEC dec" in Channels order.
        const char *end = WriteNumber(mult, group.Mult);
        text += "; " + QByteArray(c.Name) + " x" + QByteArray(mult, end - mult) + ' ' + QByteArray::number(group.Dec)
                + " dec";
    }
    return text;
}
