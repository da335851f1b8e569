// OSC 1337: Key[=value]. Of the known keys only "Copy" (clipboard) and "CurrentDir" (working
// directory) produce a command.
#pragma once

#include <optional>

#include "osc/OscCollected.h"
#include "osc/OscCommand.h"

namespace zaririrovi {

// Whether `key` is one of the 36 keys this OSC knows (ASCII letter case ignored).
bool isKnownOsc1337Key(std::string_view key);

std::optional<OscCommandData> parseOsc1337(OscPayload& payload);

}  // namespace zaririrovi
