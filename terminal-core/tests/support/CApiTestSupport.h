// A terminal made through the C interface, with helpers that put content on it through the core
// (for tests that need rows without going through the byte stream).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

#include "c-api/TerminalHandle.h"
#include "zaririrovi.h"

namespace zaririrovi::testing {

// Line i carries the marker codepoint lineMarker + i in its first cell.
inline constexpr uint32_t lineMarker = 0x4E00;

class CApiTerminalTest : public ::testing::Test {
  protected:
    void TearDown() override { tesselt_terminal_free(term); }

    TesseltTerminal make(uint16_t cols, uint16_t rows) {
        EXPECT_EQ(tesselt_terminal_new(nullptr, &term, cols, rows), TESSELT_SUCCESS);
        return term;
    }

    Terminal& core() { return term->terminal; }

    // Writes a marker for each of count lines at the cursor row's first cell, then a line feed:
    // after n lines the oldest go into scrollback.
    void feedLines(uint32_t first, uint32_t count) {
        for (uint32_t i = first; i < first + count; ++i) {
            const Screen::RowRef row = core().screen().activeRow(core().screen().cursor().y);
            row.cells()[0] = Cell::text(lineMarker + i);
            ASSERT_TRUE(core().index());
        }
    }

    static TesseltPoint point(TesseltPointTag tag, uint16_t x, uint32_t y) {
        TesseltPoint p{};
        p.tag = tag;
        p.value.coordinate.x = x;
        p.value.coordinate.y = y;
        return p;
    }

    // The codepoint of the first cell of a row of a space, or 0 when it does not resolve.
    uint32_t markerAt(TesseltPointTag tag, uint32_t y) {
        TesseltGridRef ref{};
        if (tesselt_terminal_grid_ref(term, point(tag, 0, y), &ref) != TESSELT_SUCCESS) return 0;
        uint64_t cell = 0;
        if (tesselt_grid_ref_cell(&ref, &cell) != TESSELT_SUCCESS) return 0;
        uint32_t cp = 0;
        EXPECT_EQ(tesselt_cell_get(cell, TESSELT_CELL_CODEPOINT, &cp), TESSELT_SUCCESS);
        return cp;
    }

    TesseltResult scroll(TesseltViewportScrollTag tag, int64_t delta = 0) {
        TesseltViewportScroll request{};
        request.tag = tag;
        request.value.delta = delta;
        return tesselt_terminal_scroll_viewport(term, request);
    }

    TesseltTerminal term = nullptr;
};

}  // namespace zaririrovi::testing
