#pragma once

#include <cstdint>

#include "base/Allocator.h"
#include "page-list/Pin.h"
#include "page/Cell.h"
#include "page/Row.h"
#include "page/Style.h"
#include "render-state/RenderBuffer.h"
#include "render-state/VirtualPlacementRun.h"

namespace zaririrovi {

// A run of cells [start, end) of row `row` of the render state's table that share one style.
struct ColorSpan {
    Style style;
    uint16_t row = 0;
    uint16_t start = 0;
    uint16_t end = 0;

    friend bool operator==(const ColorSpan&, const ColorSpan&) = default;
};

// Where a cell's extra grapheme codepoints lie in its row's arena.
struct GraphemeSlice {
    uint32_t offset = 0;
    uint32_t count = 0;
};

// The selected columns of one row, end inclusive.
struct RowSelectionRange {
    uint16_t start = 0;
    uint16_t end = 0;
    bool present = false;
};

// One row of the render state: a copy of a page row made when the row last changed. The cell
// table is kept column-wise (cell words, style slots, grapheme slices side by side) and only
// grows; the arena holds the copied grapheme codepoints and the run list the row's kitty
// placeholder runs, both emptied, capacity kept, on every rebuild.
struct RenderRow {
    RenderBuffer<uint32_t> arena;
    Pin source;
    uint64_t serial = 0;
    Row word;
    RenderBuffer<Cell> cells;
    RenderBuffer<Style> styles;
    RenderBuffer<GraphemeSlice> graphemes;
    RenderBuffer<ColorSpan> appliedSpans;
    RenderBuffer<VirtualPlacementRun> runs;
    RowSelectionRange selection;
    bool dirty = true;

    uint16_t columns() const noexcept { return static_cast<uint16_t>(cells.size()); }

    // One entry per column in each table (growing to columns + columns / 2 + 8 when too small).
    // Style slots of kept columns keep their values; a change of width forgets the applied spans,
    // so that the next application writes every style slot again.
    bool resizeCells(Allocator& allocator, uint16_t columns) noexcept {
        if (columns == cells.size()) {
            return true;
        }
        const size_t grown = size_t{columns} + columns / 2 + 8;
        if (!cells.reserve(allocator, columns, grown) || !styles.reserve(allocator, columns, grown) ||
            !graphemes.reserve(allocator, columns, grown)) {
            return false;
        }
        for (uint32_t x = styles.size(); x < columns; ++x) {
            styles[x] = Style{};
        }
        cells.resize(columns);
        styles.resize(columns);
        graphemes.resize(columns);
        appliedSpans.clear();
        return true;
    }

    void release(Allocator& allocator) noexcept {
        arena.release(allocator);
        cells.release(allocator);
        styles.release(allocator);
        graphemes.release(allocator);
        appliedSpans.release(allocator);
        runs.release(allocator);
    }
};

}  // namespace zaririrovi
