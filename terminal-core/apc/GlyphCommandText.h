#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/CoreError.h"

namespace zaririrovi {

// The value forms of glyph-registration commands. The control text is a list of key=value
// fields separated by ';'; empty fields and fields without '=' are skipped, keys compare byte
// for byte and the last field of a key wins.
namespace GlyphCommandText {

// The value of the last field named key, or none.
std::optional<std::string_view> findValue(std::string_view control, std::string_view key) noexcept;
// Hexadecimal up to 0x1FFFFF, with the grouped-integer rules (a '-' only before zeros).
Status parseCodepointHex(std::string_view text, uint32_t& out) noexcept;
// Decimal up to 4,294,967,295, with the same rules.
Status parseDecimalU32(std::string_view text, uint32_t& out) noexcept;
// An optional sign, digits with at most one '.', at least one digit; the value in [0, 1].
std::optional<double> parseUnitFraction(std::string_view text) noexcept;

}  // namespace GlyphCommandText

}  // namespace zaririrovi
