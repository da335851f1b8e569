#pragma once

#include <cstdint>

namespace TermEngine {

// The stretch of the primary screen that belongs to one prompt. Rows are screen rows (from the
// oldest scrollback row). Invariant: outputEnd >= outputStart - 1; a block with outputEnd <
// outputStart has no output and cannot be folded.
struct CommandBlock {
    std::int64_t promptRow = 0;
    std::int64_t outputStart = 0;
    std::int64_t outputEnd = -1;

    bool foldable() const { return outputEnd >= outputStart; }
    friend bool operator==(const CommandBlock&, const CommandBlock&) = default;
};

}  // namespace TermEngine
