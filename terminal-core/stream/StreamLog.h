#pragma once

// Log forms of the stream's ESC sequences and their warnings.

#include <cstdint>
#include <span>
#include <string_view>

#include "base/CoreLog.h"
#include "base/LogOnceSet.h"

namespace zaririrovi {

// "ESC " + the intermediates as received + " " + the final byte: ESC D renders "ESC  D".
void appendEsc(LogWriter& log, std::span<const uint8_t> intermediates, uint8_t final) noexcept;
// "{ " + the values in decimal joined by ", " + " }" ("{  }" when empty).
void appendDecimalList(LogWriter& log, std::span<const uint8_t> values) noexcept;

// A warning text followed by the ESC form, under "stream".
void logEsc(LogLevel level, std::string_view text, std::span<const uint8_t> intermediates,
            uint8_t final) noexcept;
// "unimplemented ESC action: " with the ESC form, once per final byte.
void logUnimplementedEsc(LogOnceSet& once, std::span<const uint8_t> intermediates,
                         uint8_t final) noexcept;

}  // namespace zaririrovi
