#pragma once

#include <optional>

#include "osc/OscColor.h"

namespace zaririrovi {

// One of the terminal's background, foreground and cursor colours: an override a program sets
// (OSC 10, 11, 12) and a default the host configures. The override, when present, is in effect;
// otherwise the default, when present.
struct DynamicColor {
    std::optional<ColorRgb> overrideColor;
    std::optional<ColorRgb> defaultColor;

    std::optional<ColorRgb> effective() const noexcept {
        return overrideColor ? overrideColor : defaultColor;
    }

    friend bool operator==(const DynamicColor&, const DynamicColor&) = default;
};

}  // namespace zaririrovi
