// What makes a channel's settings meaningless, for the configuration dialog to say before Ok: a
// multiplier of 0 (every reading 0) or one that is no number, a meter minimum not below its
// maximum, decimals the read-outs cannot show. Ok stores such settings all the same: the dialog
// stays as lenient as it always was, it only no longer keeps quiet.
#pragma once

#include "config/ConfigData.h"

#include <QStringList>

constexpr int kMaxShownDecimals = 3;

// "tag" names the channel in what is said ("V"); nothing when the settings make sense.
QStringList ChannelWarnings(char tag, const TChannelConfig &group);
