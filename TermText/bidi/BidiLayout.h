#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "TermFrame/frame/BidiRowMap.h"

namespace TermEngine {

// The visual order of the rows of a frame, computed with the Unicode Bidirectional Algorithm
// over the whole frame as one left-to-right paragraph (rows influence one another). Frames
// without right-to-left text do no layout work.
namespace BidiLayout {

struct Cell {
    int col = 0;
    int width = 1;
    std::vector<std::uint32_t> text;

    friend bool operator==(const Cell&, const Cell&) = default;
};

// One entry per row, in order: a map, or nothing when the row is drawn in logical order.
std::vector<std::optional<BidiRowMap>> rowMaps(const std::vector<std::vector<Cell>>& rows, int columns);

// A scalar of a right-to-left script or a directional control (the trigger of any layout).
constexpr bool requiresReordering(std::uint32_t c) {
    if (c < 0x0590) return false;
    return c <= 0x08FF || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) ||
           (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF) || (c >= 0x10800 && c <= 0x10FFF) ||
           (c >= 0x1E800 && c <= 0x1EFFF);
}

// The mirror image of a bracket-like scalar, drawn in right-to-left runs.
std::optional<std::uint32_t> mirrored(std::uint32_t c);

}  // namespace BidiLayout
}  // namespace TermEngine
