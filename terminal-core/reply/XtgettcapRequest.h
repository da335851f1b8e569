#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/ReplySink.h"

namespace zaririrovi {

// The terminal name TN is answered for names of 1 to 128 bytes.
inline constexpr size_t xtgettcapMaxTerminalNameLength = 128;

// Answers an XTGETTCAP request: the collected data, its letters upper-cased in place, is read as
// ';'-separated hex capability names. Each name the table holds (and TN while a terminal name
// is set) gets its own write, in the order asked; any other name gets nothing.
void answerXtgettcap(std::span<uint8_t> data, std::string_view terminalName,
                     const ReplySink& reply) noexcept;

}  // namespace zaririrovi
