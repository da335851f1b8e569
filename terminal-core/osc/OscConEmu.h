// OSC 9: the numbered sub-commands (sleep, message box, tab title, progress report, ...) and,
// for any other payload, a desktop notification with the payload as its body.
#pragma once

#include <optional>

#include "osc/OscCollected.h"
#include "osc/OscCommand.h"

namespace zaririrovi {

inline constexpr std::uint16_t kConemuSleepMaxMilliseconds = 10000;
inline constexpr std::uint16_t kConemuSleepDefaultMilliseconds = 100;
inline constexpr std::uint8_t kProgressMaxPercent = 100;

// The command of an OSC 9 payload, or none when a text form finds no room for its NUL.
std::optional<OscCommandData> parseConEmu(OscPayload& payload);

}  // namespace zaririrovi
