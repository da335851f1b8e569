#pragma once

// The grapheme cluster break decision between two adjacent codepoints: one read of a
// precomputed 8 KiB table, carrying a 3-bit state along a cluster.

#include <array>
#include <cstddef>
#include <cstdint>

#include "unicode/CodepointProperty.h"

namespace zaririrovi {

// What is pending inside the current cluster. The conjunct and emoji bits combine.
enum class GraphemeBreakState : std::uint8_t {
    none = 0,
    conjunct = 1,  // after a conjunct linker followed only by extending codepoints
    emoji = 2,     // after an Extended_Pictographic followed only by extending codepoints
    emojiAndConjunct = 3,
    regionalPair = 4,  // a regional-indicator pair is complete
};

struct GraphemeBreakResult {
    bool boundary = false;  // a cluster boundary lies between the two codepoints
    GraphemeBreakState next = GraphemeBreakState::none;  // state after the pair
};

// Indexed by state | previous class << 3 | current class << 8. Bit 0 of an entry is the
// boundary, bits 1-3 the next state. States 5-7 and classes 18-31 hold 0.
inline constexpr std::size_t kGraphemeBreakTableSize = 8192;
extern const std::array<std::uint8_t, kGraphemeBreakTableSize> kGraphemeBreakTable;

inline GraphemeBreakResult graphemeBreak(GraphemeBreakState state, GraphemeBreakClass previous,
                                         GraphemeBreakClass current) {
    const std::uint8_t entry =
        kGraphemeBreakTable[static_cast<unsigned>(state) | static_cast<unsigned>(previous) << 3 |
                            static_cast<unsigned>(current) << 8];
    return {(entry & 1u) != 0, static_cast<GraphemeBreakState>(entry >> 1)};
}

// Whether cp continues the cluster cluster[0..count) (cluster[0] is the base; an empty cluster
// joins nothing): the state machine runs from state none over the cluster, then tests the last
// codepoint against cp.
bool graphemeJoins(const std::uint32_t* cluster, std::size_t count, std::uint32_t cp);

}  // namespace zaririrovi
