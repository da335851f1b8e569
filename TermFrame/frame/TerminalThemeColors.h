#pragma once

#include <cstdint>
#include <map>
#include <optional>

#include "TermFrame/frame/FrameTypes.h"

namespace TermEngine {

// The colours a theme gives a terminal: what every theme reader produces and what the theme
// import lays over a pane's defaults. Absent colours and palette entries stay as they are.
struct TerminalThemeColors {
    std::optional<RGB> foreground;
    std::optional<RGB> background;
    std::optional<RGB> cursor;
    std::map<std::uint8_t, RGB> palette;

    bool empty() const { return !foreground && !background && !cursor && palette.empty(); }
    friend bool operator==(const TerminalThemeColors&, const TerminalThemeColors&) = default;
};

}  // namespace TermEngine
