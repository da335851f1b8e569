#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "TermFrame/frame/FrameTypes.h"
#include "TermText/bidi/BidiLayout.h"

namespace TermEngine {

// One cell copied out of the render state, its code points in the capture's shared list.
struct CapturedCell {
    std::uint16_t col = 0;
    std::int32_t start = 0;
    std::int32_t count = 0;
    RGB fg;
    std::optional<RGB> bg;
    CellFlags flags;
    std::optional<RGB> underlineColor;
};

// The reusable buffer rows are captured into; its storage is kept between frames.
struct RowCapture {
    std::vector<CapturedCell> cells;
    std::vector<std::uint32_t> codepoints;

    void removeAll() {
        cells.clear();
        codepoints.clear();
    }
    // Layout input for the captured cells [from, to).
    std::vector<BidiLayout::Cell> bidiCells(std::size_t from, std::size_t to) const;
};

// What capturing one row gives: its descriptor and its cells [cellsFrom, cellsTo) in the capture.
struct CapturedRow {
    RowDescriptor descriptor;
    std::size_t cellsFrom = 0;
    std::size_t cellsTo = 0;
};

}  // namespace TermEngine
