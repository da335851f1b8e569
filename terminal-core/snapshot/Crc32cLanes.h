#pragma once

#include <cstddef>
#include <cstdint>

#include "snapshot/Crc32c.h"

namespace zaririrovi {

// How a long input is cut into three lanes that run side by side: two lanes of laneLength
// bytes, then a third of laneLength + rest bytes (laneLength a multiple of 16).
struct Crc32cLanes {
    size_t laneLength = 0;
    size_t rest = 0;

    static constexpr Crc32cLanes split(size_t length) noexcept {
        const size_t lane = length / 48 * 16;
        return Crc32cLanes{lane, length - 3 * lane};
    }

    // The running value over the whole input from the lanes' values (lanes 2 and 3 started
    // from 0).
    uint32_t join(uint32_t first, uint32_t second, uint32_t third) const noexcept {
        const uint32_t firstTwo = Crc32c::shift(first, laneLength) ^ second;
        return Crc32c::shift(firstTwo, laneLength + rest) ^ third;
    }
};

}  // namespace zaririrovi
