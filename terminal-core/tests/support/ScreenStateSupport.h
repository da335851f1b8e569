// What a sequence or a run of them can change on a screen, for comparing two ways of feeding it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "support/ScreenIntegrity.h"
#include "support/StreamTerminalSupport.h"

namespace zaririrovi::testing {

// Every cell and row word of the active area (text, style id, width, wrap and dirty flags), the
// cursor's position, pending wrap, style and style id, and the character a REP would repeat.
struct ScreenState {
    std::vector<uint64_t> cells;
    std::vector<uint64_t> rows;
    uint16_t x, y;
    bool pendingWrap;
    Style style;
    uint16_t styleId;
    std::optional<uint32_t> previousChar;

    bool operator==(const ScreenState&) const = default;
};

inline ScreenState screenStateOf(StreamTerminal& t) {
    ScreenState s{};
    for (uint16_t y = 0; y < t.terminal.rows(); ++y) {
        const Screen::RowRef ref = t.screen().activeRow(y);
        for (uint16_t x = 0; x < t.terminal.cols(); ++x) s.cells.push_back(ref.cells()[x].raw);
        s.rows.push_back(ref.row().raw);
    }
    const ScreenCursor& cursor = t.cursor();
    s.x = cursor.x;
    s.y = cursor.y;
    s.pendingWrap = cursor.pendingWrap;
    s.style = cursor.style;
    s.styleId = cursor.styleId;
    s.previousChar = t.terminal.previousChar;
    return s;
}

// Every active row clean, as after a frame was drawn: what a sequence marks dirty shows.
inline void clearDirtyRows(StreamTerminal& t) {
    for (uint16_t y = 0; y < t.terminal.rows(); ++y) t.screen().activeRow(y).row().set_dirty(false);
}

// The cursor's cache agrees with its position: its pin on active row y at column x, not garbage,
// and its row and cell pointers into that row.
inline void expectCursorCacheHolds(StreamTerminal& t) {
    const ScreenCursor& cursor = t.cursor();
    const Screen::RowRef ref = t.screen().activeRow(cursor.y);
    EXPECT_EQ(cursor.pin->node, ref.node);
    EXPECT_EQ(cursor.pin->y, ref.y);
    EXPECT_EQ(cursor.pin->x, cursor.x);
    EXPECT_FALSE(cursor.pin->garbage);
    EXPECT_EQ(cursor.row, &ref.row());
    EXPECT_EQ(cursor.cell, ref.cells() + cursor.x);
}

// A terminal from `prepared` fed `input` whole, against one byte a write (the parser's steps)
// and against `input` cut in two at each of its first `cuts` points: each leaves the state the
// whole write left, with the cursor's cache holding and the pages intact. Returns the terminal
// fed whole.
template <typename Prepared>
std::unique_ptr<StreamTerminal> expectFeedsAgree(const Prepared& prepared, std::string_view input,
                                                 size_t cuts) {
    auto whole = prepared();
    whole->feed(input);
    expectCursorCacheHolds(*whole);
    expectScreenPagesIntact(whole->screen());
    const ScreenState expected = screenStateOf(*whole);
    const auto bytewise = prepared();
    for (char byte : input) bytewise->feed(std::string_view(&byte, 1));
    EXPECT_EQ(screenStateOf(*bytewise), expected);
    expectScreenPagesIntact(bytewise->screen());
    for (size_t cut = 1; cut < cuts && cut < input.size(); ++cut) {
        const auto split = prepared();
        split->feed(input.substr(0, cut));
        split->feed(input.substr(cut));
        EXPECT_EQ(screenStateOf(*split), expected) << "cut at " << cut;
        expectCursorCacheHolds(*split);
        expectScreenPagesIntact(split->screen());
    }
    return whole;
}

}  // namespace zaririrovi::testing
