// Folding one hash value into another, for the hashes of value records.
#pragma once

#include <cstddef>

namespace OmbryLibrary {

inline void hashCombine(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

}  // namespace OmbryLibrary
