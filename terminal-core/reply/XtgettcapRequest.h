#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/ReplySink.h"

namespace zaririrovi {

// The terminal name TN is answered for names of 1 to 128 bytes; with no such name set, the
// built-in one.
inline constexpr size_t xtgettcapMaxTerminalNameLength = 128;
inline constexpr std::string_view builtInTerminalName = "xterm-tesselt";

// Answers an XTGETTCAP request: the collected data, its letters upper-cased in place, is read as
// ';'-separated hex capability names. Each name gets its own write, in the order asked: the
// table's reply (or TN's), and ESC "P0+r" ESC "\" for a name the terminal does not know or that
// is not hex, so a program waiting for every answer gets one. Empty names are skipped.
void answerXtgettcap(std::span<uint8_t> data, std::string_view terminalName,
                     const ReplySink& reply) noexcept;

}  // namespace zaririrovi
