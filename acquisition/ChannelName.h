// The short name of each channel as the user reads it in files they edit or open: section names
// of the limits file and column prefixes of the steps file.
#pragma once

#include "acquisition/Channel.h"

// Indexed by TChannel.
constexpr const char *ChannelNames[kChannelCount] = {"V", "A", "RPM", "C"};
