#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/Allocator.h"
#include "base/CoreError.h"

namespace zaririrovi {

struct DecodedPng {
    std::byte* pixels = nullptr;  // width * height * 4 bytes of RGBA from the allocator
    uint64_t length = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};

// Decodes a PNG into 8-bit RGBA. The header is checked before any pixel memory is taken:
// sides above the dimension limit give DimensionsTooLarge, pixels above the image byte limit
// InvalidData (logged), a damaged file InvalidData.
Result<DecodedPng> decodePng(std::span<const std::byte> bytes, Allocator& allocator) noexcept;

}  // namespace zaririrovi
