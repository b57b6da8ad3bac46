// Limits judged against the configuration.
#include "limits/LimitsInForce.h"

#include "base/DecimalText.h"

#include <cmath>

namespace {

// What a channel's limit is, for the message: "[A] max 8".
QString limitText(int ch, const TChannelLimit &limit)
{
    QString text = QStringLiteral("[%1]").arg(QLatin1String(Channels[ch].Name));
    if (limit.Min)
        text += QStringLiteral(" min ") + PlainDecimalText(*limit.Min);
    if (limit.Max)
        text += QStringLiteral(" max ") + PlainDecimalText(*limit.Max);
    return text;
}

// Why a channel's limit cannot act with this configuration, or "".
QString cannotAct(int ch, const TConfigData &config)
{
    const QString name = QLatin1String(Channels[ch].Name);
    // Any framing value above 1 decodes nothing, so no channel's limit can act.
    if (config.SinglePackets() > 1)
        return QStringLiteral("the framing setting is %1, neither multi-field nor single packets, so no reading is decoded")
            .arg(config.SinglePackets());
    const double mult = config.Channel(ch).Mult;
    // With a multiplier of 0, every reading is 0, so a limit on that channel never sees the true
    // value.
    if (mult == 0.0)
        return QStringLiteral("the %1 multiplier is 0, so every %1 reading is 0").arg(name);
    // An infinite or NaN multiplier gives readings that are never finite; NaN readings are passed
    // over by the checker.
    if (!std::isfinite(mult))
        return QStringLiteral("the %1 multiplier is %2, so no %1 reading is a number").arg(name, ShortestText(mult));
    return {};
}

} // namespace

TLimitsInForce JudgeLimits(const TLimitsLoad &load, const TConfigData &config)
{
    TLimitsInForce judged;
    judged.Limits = load.Limits;
    judged.Message = load.Message;
    // A missing file does not block programs; only a file that failed to read does.
    judged.InForce = load.Status != TLimitsStatus::NotInForce;
    // Only a file read without fault that holds at least one limit needs judging against the
    // configuration.
    judged.Any = load.Status == TLimitsStatus::InForce && load.Limits.Any();
    if (!judged.Any)
        return judged;
    for (int ch = 0; ch < kChannelCount; ++ch) {
        const TChannelLimit &limit = load.Limits.Channels[ch];
        // A channel without a limit is not judged, so a multiplier of 0 there blocks nothing.
        if (!limit.IsSet())
            continue;
        const QString why = cannotAct(ch, config);
        if (why.isEmpty())
            continue;
        // The first channel that cannot act gives the message. Limits is kept, so the limits that
        // can still be checked still are.
        judged.InForce = false;
        judged.Message = QStringLiteral("Limits not in force: %1 cannot act: %2").arg(limitText(ch, limit), why);
        break;
    }
    return judged;
}
