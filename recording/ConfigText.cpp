// The configuration in one line of text.
#include "recording/ConfigText.h"

#include "acquisition/Channel.h"
#include "config/LineSettings.h"
#include "recording/CsvText.h"
#include "recording/RecordRow.h"

namespace {

char parityLetter(TParityBits parity)
{
    switch (parity) {
    case prEven: return 'E';
    case prOdd: return 'O';
    case prNone: break;
    }
    return 'N';
}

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
    char port[TConfigData::kPortSize];
    config.Port(port);
    QByteArray text = "COM" + QByteArray(port) + ' '
                      + QByteArray::number(TComPort::BaudRateValue(MapSpeed(config.Speed()))) + ' '
                      + (MapDataBits(config.DataBits()) == dbEight ? '8' : '7')
                      + parityLetter(MapParity(config.Parity()))
                      + (MapStopBits(config.StopBits()) == sbTwoStopBits ? '2' : '1') + ' '
                      + framingText(config.SinglePackets());
    for (const TChannelBinding &b : ChannelBindings) {
        char mult[kMaxNumberLength];
        const char *end = WriteNumber(mult, (config.*b.Mult)());
        text += "; " + QByteArray(kChannelColumns[b.Channel]) + " x" + QByteArray(mult, end - mult) + ' '
                + QByteArray::number((config.*b.Dec)()) + " dec";
    }
    return text;
}
