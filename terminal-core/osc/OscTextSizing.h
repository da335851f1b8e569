// OSC 66: metadata ';' text, the kitty text sizing request. Validated here; nothing acts on it.
#pragma once

#include <optional>

#include "base/CoreLog.h"
#include "osc/OscCollected.h"
#include "osc/OscCommand.h"

namespace zaririrovi {

inline constexpr std::size_t kTextSizingMaxText = 4096;

std::optional<osc::KittyTextSizing> parseTextSizing(OscPayload& payload);

}  // namespace zaririrovi
