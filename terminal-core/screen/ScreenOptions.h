#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace zaririrovi {

// What a screen is built with.
struct ScreenOptions {
    std::optional<uint64_t> scrollbackByteLimit;
    std::optional<uint64_t> scrollbackRowLimit;
    uint64_t imageStorageLimit = 10'000'000;
    std::array<uint64_t, 4> imageStorageWords{0, 0, 1, 0};
    uint16_t cols = 0;
    uint16_t rows = 0;
};

}  // namespace zaririrovi
