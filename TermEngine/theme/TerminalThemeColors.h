#pragma once

#include <cstdint>
#include <map>
#include <optional>

#include "TermFrame/frame/FrameTypes.h"

namespace TermEngine {

// The colours a theme gives a terminal; the theme import compares two to see whether a theme
// changes anything.
struct TerminalThemeColors {
    std::optional<RGB> foreground;
    std::optional<RGB> background;
    std::optional<RGB> cursor;
    std::map<std::uint8_t, RGB> palette;

    friend bool operator==(const TerminalThemeColors&, const TerminalThemeColors&) = default;
};

}  // namespace TermEngine
