// Colour specifications of the OSC colour commands: "#" forms, X11 colour names, bare hex,
// "rgb:" and "rgbi:" forms.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zaririrovi {

struct ColorRgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    friend bool operator==(const ColorRgb&, const ColorRgb&) = default;
};

struct OscColor {
    // The colour a specification names, or none when it is not a valid one (`InvalidFormat`).
    static std::optional<ColorRgb> parse(std::string_view specification);
};

}  // namespace zaririrovi
