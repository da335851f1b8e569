#pragma once

#include <cstdint>
#include <optional>

#include "TermFrame/frame/FrameTypes.h"
#include "zaririrovi.h"

namespace TermEngine {

// A colour of the core's style words: byte 0 its kind (0 the default colour, 1 a palette index
// in byte 1, 2 red, green and blue in bytes 1-3). Absent for the default colour.
inline std::optional<RGB> styleColor(std::uint32_t raw, const TesseltColorRgb* palette) {
    switch (raw & 0xFF) {
        case 1: {
            const TesseltColorRgb& entry = palette[(raw >> 8) & 0xFF];
            return RGB{entry.r, entry.g, entry.b};
        }
        case 2:
            return RGB{static_cast<std::uint8_t>(raw >> 8), static_cast<std::uint8_t>(raw >> 16),
                       static_cast<std::uint8_t>(raw >> 24)};
        default:
            return std::nullopt;
    }
}

// The underline colour of a style's second word (its low 32 bits).
inline std::optional<RGB> underlineColor(std::uint64_t styleWord1, const TesseltColorRgb* palette) {
    return styleColor(static_cast<std::uint32_t>(styleWord1), palette);
}

}  // namespace TermEngine
