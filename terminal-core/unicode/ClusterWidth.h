#pragma once

#include <cstddef>
#include <cstdint>

namespace zaririrovi {

// The first grapheme cluster of a codepoint sequence and the cells it takes, by the rules the
// print path joins codepoints with.
struct ClusterWidth {
    size_t codepoints = 0;  // how many codepoints form the cluster (0 for an empty sequence)
    uint8_t width = 0;      // 0, 1 or 2 cells
};

ClusterWidth firstClusterWidth(const uint32_t* codepoints, size_t count) noexcept;

}  // namespace zaririrovi
