#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "base/Allocator.h"
#include "base/CoreError.h"

namespace zaririrovi {

struct InflatedBytes {
    std::byte* data = nullptr;  // exactly length bytes from the allocator
    uint64_t length = 0;
};

// Inflates one zlib stream (RFC 1950) into a block of the allocator. The output starts at the
// expected length when one is known (else twice the input), doubles when full and never passes
// the image byte limit. DecompressionFailed for a damaged or truncated stream, for bytes after
// its end or for output past the limit (logged under "wuffs_zlib"); OutOfMemory when a block
// cannot be had.
Result<InflatedBytes> inflateZlib(std::span<const std::byte> input, std::optional<uint64_t> expected,
                                  Allocator& allocator) noexcept;

}  // namespace zaririrovi
