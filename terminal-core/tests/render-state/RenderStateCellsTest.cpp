/*
 * Reads single rows and cells of a render state through its row and cell iterators and checks what
 * they hand back: codepoints, UTF-8 bytes, resolved colours and styles. Data goes from cells
 * written to the terminal through update into the state's table, then applyColorSpans fills the
 * style slots, and only then are the iterators reset on the result. Both iterators start before
 * their first element, so next must succeed before anything is read. The table-driven tests build
 * a new terminal for each case and tear it down by hand.
 */
#include <gtest/gtest.h>

#include "support/RenderStateTestSupport.h"

namespace zaririrovi::testing {
namespace {

using RenderStateCellsTest = RenderStateFixture;

// Default-constructed iterators have no state behind them, yet each call must answer with null or
// false. resetCells fails too, since there is no current row to hand over.
TEST(RenderStateIteratorTest, EmptyIteratorsHaveNothingToRead) {
    RenderStateRowIterator rows;
    EXPECT_EQ(rows.current(), nullptr);
    EXPECT_FALSE(rows.next());
    RenderStateRowCells cells;
    EXPECT_FALSE(cells.onCell());
    EXPECT_FALSE(cells.next());
    EXPECT_FALSE(rows.resetCells(cells));

    // A row of no cells: the first next already fails.
    RenderRow empty;
    cells.reset(empty, builtinPalette);
    EXPECT_FALSE(cells.next());
    EXPECT_FALSE(cells.onCell());
}

TEST_F(RenderStateCellsTest, IteratorsStartBeforeTheFirstElementAndStopAtTheLast) {
    make(3, 2);
    (void)frame();
    // The reset puts the iterator before row 0, so current is null until the first next.
    rowIterator.reset(*state);
    EXPECT_EQ(rowIterator.current(), nullptr);
    ASSERT_TRUE(rowIterator.next());
    EXPECT_EQ(rowIterator.position(), 0);
    ASSERT_TRUE(rowIterator.next());
    EXPECT_EQ(rowIterator.position(), 1);
    EXPECT_FALSE(rowIterator.next());
    // Past the end the last row stays current.
    EXPECT_EQ(rowIterator.position(), 1);
    // The failed next above left row 1 current, so its cells can still be opened here.
    ASSERT_TRUE(rowIterator.resetCells(cellIterator));
    EXPECT_FALSE(cellIterator.onCell());
    int count = 0;
    while (cellIterator.next()) ++count;
    // The three columns are counted although nothing was written to them: blank cells are visited
    // like others.
    EXPECT_EQ(count, 3);
}

// Reads one cell of active row 0, column 0 after writing it.
class OneCell : public RenderStateFixture {
protected:
    // Leaves cellIterator on column 0 of a fresh 4x1 terminal. A failed ASSERT in here ends only
    // this helper, so the calling test would go on with its own checks.
    void read(Cell cell, std::u32string_view extras = {}) {
        make(4, 1);
        putCell(0, 0, cell);
        // The extras are joined to the cell just written, so the base codepoint has to be in place
        // first.
        if (!extras.empty()) join(0, 0, extras);
        ASSERT_EQ(state->update(*terminal), Status::success());
        // update only queues the styles as pending spans; without this step the cells' style slots
        // would not be filled.
        state->applyColorSpans();
        rowIterator.reset(*state);
        ASSERT_TRUE(rowIterator.next());
        ASSERT_TRUE(rowIterator.resetCells(cellIterator));
        ASSERT_TRUE(cellIterator.next());
    }
};

TEST_F(OneCell, CodepointsReportTheNeededLength) {
    struct Case {
        const char* name;
        Cell cell;
        std::u32string extras;
        std::vector<uint32_t> expected;
    };
    // The base codepoint counts towards the length, so 'e' with two combining marks needs 3.
    // Colour-only cells have no text and need 0, like a blank.
    const Case cases[] = {
        {"blank", Cell{}, U"", {}},
        {"letter", Cell::text('A'), U"", {'A'}},
        {"cluster", Cell::text('e'), U"\u0301\u0308", {'e', 0x301, 0x308}},
        {"colour only", Cell::backgroundPalette(3), U"", {}},
        {"rgb only", Cell::backgroundRgb(1, 2, 3), U"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        read(c.cell, c.extras);
        EXPECT_EQ(cellIterator.textLength(), c.expected.size());
        // 99 and the sevens are markers: they show whether the call wrote the length and which
        // buffer slots it touched.
        size_t length = 99;
        uint32_t buffer[4] = {7, 7, 7, 7};
        if (c.expected.empty()) {
            EXPECT_EQ(cellIterator.codepoints(nullptr, 0, length), Status::success());
            EXPECT_EQ(length, 0u);
        } else {
            // A null buffer with capacity 0 is the way to ask for the length: the call fails with
            // outOfSpace but still reports what it needs.
            EXPECT_EQ(cellIterator.codepoints(nullptr, 0, length), Status(CoreError::outOfSpace));
            EXPECT_EQ(length, c.expected.size());
            // One short: the fitting ones are copied, the rest untouched.
            const size_t shortBy = c.expected.size() - 1;
            // For the cluster shortBy is 2, so two codepoints fit and buffer[2] must still be 7.
            // For the single letter it is 0 and buffer[0] stays 7.
            EXPECT_EQ(cellIterator.codepoints(buffer, shortBy, length), Status(CoreError::outOfSpace));
            EXPECT_EQ(buffer[shortBy], 7u);
            EXPECT_EQ(cellIterator.codepoints(buffer, 4, length), Status::success());
            EXPECT_EQ(std::vector<uint32_t>(buffer, buffer + length), c.expected);
        }
        // The next case calls make again, so this one's terminal and state go first. The test
        // framework calls TearDown once more at the end, so it has to bear a second call.
        TearDown();
    }
}

TEST_F(OneCell, Utf8TextAndItsBufferRules) {
    struct Case {
        const char* name;
        Cell cell;
        std::u32string extras;
        size_t capacity;
        Status status;
        size_t length;
        std::string bytes;  // checked on success
    };
    // Too little room reports the full byte count, as with 0xE9, which needs 2 bytes and gets 1.
    // The two invalid values differ: the surrogate still reports the 3 bytes it would take, while
    // the value beyond Unicode leaves length at its marker of 99.
    const Case cases[] = {
        {"blank", Cell{}, U"", 0, Status::success(), 0, ""},
        {"ascii in no room", Cell::text('A'), U"", 0, CoreError::outOfSpace, 1, ""},
        {"ascii", Cell::text('A'), U"", 1, Status::success(), 1, "A"},
        {"two bytes in one", Cell::text(0xE9), U"", 1, CoreError::outOfSpace, 2, ""},
        {"two bytes", Cell::text(0xE9), U"", 2, Status::success(), 2, "\u00e9"},
        {"four bytes", Cell::text(0x1F600), U"", 8, Status::success(), 4, "\U0001F600"},
        {"cluster", Cell::text('e'), U"\u0301", 8, Status::success(), 3, "e\u0301"},
        {"surrogate", Cell::text(0xD800), U"", 8, CoreError::invalidValue, 3, ""},
        {"beyond unicode", Cell::text(0x1FFFFF), U"", 8, CoreError::invalidValue, 99, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        read(c.cell, c.extras);
        uint8_t buffer[8] = {};
        size_t length = 99;
        EXPECT_EQ(cellIterator.utf8(buffer, c.capacity, length), c.status);
        EXPECT_EQ(length, c.length);
        // The bytes are compared only on success; after a failure just the status and the length
        // are checked.
        if (c.status.ok()) {
            EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), length), c.bytes);
        }
        TearDown();
    }
}

TEST_F(OneCell, ColoursResolveThroughTheStatesPalette) {
    struct Case {
        const char* name;
        Cell cell;
        Style style;
        std::optional<ColorRgb> background;
        std::optional<ColorRgb> foreground;
    };
    // A colour that is not set comes back as nullopt, not as the terminal's default, so the caller
    // can tell the two apart. The italic case has a style but no colours, and must still count as
    // styled.
    const Case cases[] = {
        {"plain", Cell::text('a'), {}, std::nullopt, std::nullopt},
        {"palette bg cell", Cell::backgroundPalette(200), {}, builtinPalette[200], std::nullopt},
        {"rgb bg cell", Cell::backgroundRgb(5, 6, 7), {}, ColorRgb{5, 6, 7}, std::nullopt},
        {"palette style", Cell::text('a'),
         styleWith(StyleColor::palette(9), StyleColor::palette(17)), builtinPalette[17],
         builtinPalette[9]},
        {"rgb style", Cell::text('a'), styleWith(StyleColor::rgb(1, 2, 3), StyleColor::rgb(4, 5, 6)),
         ColorRgb{4, 5, 6}, ColorRgb{1, 2, 3}},
        {"style without colours", Cell::text('a'),
         styleWith(StyleColor::none(), StyleColor::none(), Style::italic), std::nullopt,
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make(4, 1);
        // A styled case goes through put, which takes the style, and uses only the codepoint of
        // its cell. Colour-only cells hold no codepoint to write that way, so they go in whole
        // through putCell.
        if (c.style.isDefault()) {
            putCell(0, 0, c.cell);
        } else {
            put(0, 0, std::u32string(1, static_cast<char32_t>(c.cell.codepoint())), c.style);
        }
        (void)frame();
        rowIterator.reset(*state);
        ASSERT_TRUE(rowIterator.next());
        ASSERT_TRUE(rowIterator.resetCells(cellIterator));
        ASSERT_TRUE(cellIterator.next());
        EXPECT_EQ(cellIterator.background(), c.background);
        EXPECT_EQ(cellIterator.foreground(), c.foreground);
        EXPECT_EQ(cellIterator.styled(), !c.style.isDefault());
        EXPECT_EQ(cellIterator.style(), c.style);
        TearDown();
    }
}

TEST_F(RenderStateCellsTest, StyleSlotsAreWrittenOnlyWhenAppliedAndOnlyWhenSpansChanged) {
    make(6, 2);
    const Style first = styleWith(StyleColor::palette(1), StyleColor::none());
    const Style second = styleWith(StyleColor::palette(2), StyleColor::none());
    put(0, 0, U"ab", first);
    put(3, 0, U"c", second);
    ASSERT_EQ(state->update(*terminal), Status::success());
    ASSERT_EQ(state->pendingSpans().size(), 2u);
    // A span is a style, a row, and a column range whose end is exclusive: "ab" at column 0 gives
    // 0 to 2, and "c" at column 3 gives 3 to 4. Column 2 has no style and belongs to neither.
    EXPECT_EQ(state->pendingSpans()[0], (ColorSpan{first, 0, 0, 2}));
    EXPECT_EQ(state->pendingSpans()[1], (ColorSpan{second, 0, 3, 4}));
    state->applyColorSpans();
    EXPECT_TRUE(state->pendingSpans().empty());
    // One column inside each span is enough to show that the slots were filled by the application.
    EXPECT_EQ(state->table()[0].styles[1], first);
    EXPECT_EQ(state->table()[0].styles[3], second);

    // The row is rebuilt with the same spans: the application leaves the slots alone.
    put(1, 0, U"B", first);
    // Column 1 changes from "b" to "B" in the same style, so the text differs while both spans
    // come out as before.
    ASSERT_EQ(state->update(*terminal), Status::success());
    EXPECT_EQ(state->pendingSpans().size(), 2u);
    // The marker differs from the span's own style, so any rewrite of the slot would put first
    // back and be noticed.
    const_cast<Style&>(state->table()[0].styles[0]) = second;  // a marker the skip must keep
    state->applyColorSpans();
    EXPECT_EQ(state->table()[0].styles[0], second);

    // Different spans: every cell of them is written.
    put(0, 0, U"abc", second);
    ASSERT_EQ(state->update(*terminal), Status::success());
    state->applyColorSpans();
    // The new text covers columns 0 to 2 in the second style, and column 3 already had it, so all
    // four slots must now match. This also replaces the marker's neighbour in column 1, which held
    // first until now.
    for (int x = 0; x < 4; ++x) EXPECT_EQ(state->table()[0].styles[x], second);
}

}  // namespace
}  // namespace zaririrovi::testing
