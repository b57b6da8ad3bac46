// Applying the configuration record, as a pure step.
#include "config/ApplyConfig.h"

#include "config/LineSettings.h"

#include <QDir>

#include <algorithm>

TAppliedConfig ApplyConfig(const TConfigData &config)
{
    char port[TConfigData::kPortSize];
    config.Port(port);
    // Port copies the stored text up to its NUL; a text of "1" gives "COM1".
    const QString name = QStringLiteral("COM") + QString::fromLatin1(port);

    TAppliedConfig out;
    // Only a first character '0' means no port.
    out.OpensPort = port[0] != '0';
    out.Port = TPortSettings{name, MapSpeed(config.Speed()), MapParity(config.Parity()),
                             MapDataBits(config.DataBits()), MapStopBits(config.StopBits())};
    out.StatusNoPort = name;
    out.StatusOpened = name + QStringLiteral(" Ok");
    out.StatusNotOpened = name + QStringLiteral(" not opened");
    // Only Min and Max of each group reach the meters; Mult and Dec are not used here.
    for (int i = 0; i < TConfigData::kChannelGroups; ++i) {
        const TChannelConfig group = config.Channel(i);
        out.Meters[i] = TMeterRange{group.Min, group.Max};
    }
    // IntervalMs is set before the call so that it has a defined value even when PollingInterval
    // returns false.
    out.IntervalMs = 0;
    out.SetsInterval = PollingInterval(config.Polling(), out.IntervalMs);
    return out;
}

QString NoConfigText(const TConfigData &config, bool fileExists, const QString &folder)
{
    const uint8_t *image = config.Image();
    const bool allZero = std::all_of(image, image + TConfigData::kSize, [](uint8_t b) { return b == 0; });
    // The text comes only when Cfg is missing and every byte of the record is zero; otherwise the
    // result is empty.
    if (fileExists || !allZero)
        return {};
    return QStringLiteral("no %1 in %2: the configuration is all zero; open Config")
        .arg(QLatin1String(kConfigFileName), QDir::toNativeSeparators(folder));
}
