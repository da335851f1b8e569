// The colours of a Tesselt theme or configuration file as the engine's own theme parser reads
// them, for the theme import: the colour set and how many lines it did not take.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "TermFrame/frame/TerminalThemeColors.h"

namespace TermSession {

struct TesseltThemeColors {
    TermEngine::TerminalThemeColors colors;
    // The parser's diagnostics, listed and omitted.
    std::int64_t skipped = 0;

    // None when the bytes are over the size limit or no UTF-8 text without NUL.
    static std::optional<TesseltThemeColors> read(std::span<const std::uint8_t> bytes);
};

}  // namespace TermSession
