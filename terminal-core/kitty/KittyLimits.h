#pragma once

#include <cstdint>

namespace zaririrovi::KittyLimits {

// Bounds every transmission, medium read, inflated stream and decoded PNG.
inline constexpr uint64_t maxImageBytes = 419'430'400;
// Width and height of a stored image, each.
inline constexpr uint32_t maxDimension = 10'000;

}  // namespace zaririrovi::KittyLimits
