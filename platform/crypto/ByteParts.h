#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>

namespace OmbryCrypto {

// Byte strings handed to a primitive as if joined, so callers need not copy them together.
using ByteParts = std::initializer_list<std::span<const std::uint8_t>>;

}  // namespace OmbryCrypto
