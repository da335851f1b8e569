#pragma once

#include <cstdint>

namespace zaririrovi {

// The scrolling region, 0-based and inclusive: top <= bottom < rows, left <= right < columns.
struct ScrollingRegion {
    uint16_t top = 0;
    uint16_t bottom = 0;
    uint16_t left = 0;
    uint16_t right = 0;

    // The whole screen (a new terminal, a full or soft reset, a resize). Both sizes are at
    // least 1.
    static constexpr ScrollingRegion full(uint16_t rows, uint16_t columns) noexcept {
        return ScrollingRegion{0, static_cast<uint16_t>(rows - 1), 0,
                               static_cast<uint16_t>(columns - 1)};
    }

    friend constexpr bool operator==(ScrollingRegion, ScrollingRegion) = default;
};

}  // namespace zaririrovi
