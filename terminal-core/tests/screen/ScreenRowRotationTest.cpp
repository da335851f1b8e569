// Rotating full-width rows: line insertion and deletion move rows without their wrap flags,
// scrolling moves them whole. The expectations follow the rules row by row: row r shows the
// text of the row it took, with the flags the rule gives it; rows brought in are blank.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/ScreenIntegrity.h"
#include "support/StreamTerminalSupport.h"
#include "support/TerminalFixture.h"

namespace zaririrovi::testing {
namespace {

class ScreenRowRotationTest : public TerminalTest {
protected:
    static constexpr uint16_t kCols = 6;
    static constexpr uint16_t kRows = 100;

    struct RowState {
        std::string text;
        bool softWrapped;
        bool continuesPrevious;
        PromptKind prompt;
    };

    // Every row gets its own text and a mix of flags.
    void fill(Terminal& t) {
        for (uint16_t y = 0; y < kRows; ++y) {
            put(t, 0, y, std::to_string(1000 + y).substr(1));
            Row& row = t.screen().activeRow(y).row();
            row.set_soft_wrapped(y % 3 == 0);
            row.set_continues_previous(y % 3 == 1);
            row.set_prompt_kind(y % 5 == 0 ? PromptKind::prompt : PromptKind::none);
            row.set_dirty(false);
        }
    }
    RowState state(Terminal& t, uint16_t y) {
        const Row row = t.screen().activeRow(y).row();
        return {text(t, y), row.soft_wrapped(), row.continues_previous(), row.prompt_kind()};
    }
    std::vector<RowState> states(Terminal& t) {
        std::vector<RowState> out;
        for (uint16_t y = 0; y < kRows; ++y) out.push_back(state(t, y));
        return out;
    }

    // Rows [top, bottom] after moving count rows up or down: moved rows carry the source's
    // text, prompt kind and (keepWrap) wrap flags and are dirty; the rows left are blank, dirty
    // and known blank with no other flag.
    void expectRotated(Terminal& t, const std::vector<RowState>& before, uint32_t top,
                       uint32_t bottom, uint32_t count, bool up, bool keepWrap) {
        const uint32_t span = bottom - top + 1;
        for (uint32_t y = 0; y < kRows; ++y) {
            SCOPED_TRACE(::testing::Message() << "row " << y);
            const RowState now = state(t, static_cast<uint16_t>(y));
            const Row row = t.screen().activeRow(static_cast<uint16_t>(y)).row();
            if (y < top || y > bottom) {
                EXPECT_EQ(now.text, before[y].text);
                EXPECT_EQ(now.softWrapped, before[y].softWrapped);
                continue;
            }
            const uint32_t index = y - top;
            const bool moved = up ? index + count < span : index >= count;
            EXPECT_TRUE(row.dirty());
            if (!moved) {
                EXPECT_EQ(now.text, std::string(kCols, '.'));
                EXPECT_EQ(row.raw & ~Row::cellsOffsetMask, Row::dirtyBit | Row::knownBlankBit);
                continue;
            }
            const RowState& source = before[up ? y + count : y - count];
            EXPECT_EQ(now.text, source.text);
            EXPECT_EQ(now.prompt, source.prompt);
            EXPECT_EQ(now.softWrapped, keepWrap && source.softWrapped);
            EXPECT_EQ(now.continuesPrevious, keepWrap && source.continuesPrevious);
        }
    }
};

TEST_F(ScreenRowRotationTest, LineOperationsMoveRowsWithoutTheirWrapFlags) {
    Terminal& t = make(kCols, kRows);
    ASSERT_EQ(t.screen().activeRow(0).node, t.screen().activeRow(kRows - 1).node);
    const std::pair<uint16_t, uint16_t> ranges[] = {{0, 99}, {4, 44}, {10, 11}, {50, 50}, {7, 90}};
    for (const auto& [top, bottom] : ranges) {
        const uint32_t span = bottom - top + 1u;
        for (uint32_t count : {1u, 2u, 3u, span / 2 + 1, span, span + 1, 70u}) {
            for (bool up : {true, false}) {
                SCOPED_TRACE(::testing::Message() << "rows " << top << "-" << bottom << " count "
                                                  << count << (up ? " up" : " down"));
                fill(t);
                const std::vector<RowState> before = states(t);
                t.screen().rotateRows(top, bottom, static_cast<uint16_t>(count), up, 0,
                                      kCols - 1, Cell{});
                expectRotated(t, before, top, bottom, std::min(count, span), up, false);
            }
        }
    }
}

TEST_F(ScreenRowRotationTest, ScrollingMovesRowsWithTheirWrapFlags) {
    Terminal& t = make(kCols, kRows);
    const std::pair<uint16_t, uint16_t> ranges[] = {{0, 99}, {4, 44}, {10, 11}, {50, 50}};
    for (const auto& [top, bottom] : ranges) {
        for (bool up : {true, false}) {
            SCOPED_TRACE(::testing::Message() << "rows " << top << "-" << bottom
                                              << (up ? " up" : " down"));
            fill(t);
            const std::vector<RowState> before = states(t);
            t.screen().scrollRows(top, bottom, up, Cell{});
            expectRotated(t, before, top, bottom, 1, up, true);
        }
    }
}

// A line wrapped over three rows stays one line (flags and the spacer head at the row's end)
// when it scrolls: on the alternate screen, inside a scrolling region, on a primary screen
// without scrollback, and across the page boundary of a split active area.
TEST(ScreenScrollKeepsWraps, WrappedLinesStayWrappedWhenTheyScroll) {
    struct Case {
        const char* name;
        std::optional<uint64_t> scrollback;
        std::string setup;
    };
    const Case cases[] = {
        {"alternate screen", 10'000, "\x1b[?1049h"},
        {"scrolling region", 10'000, "\x1b[2;8r"},
        {"primary without scrollback", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StreamTerminal t(10, 8, heapAllocator(), pageAllocator(), c.scrollback);
        t.feed(c.setup);
        t.feed("\x1b[4;1H");
        // 25 columns of text, then a wide character that does not fit at the end of row 6.
        t.feed("abcdefghijklmnopqrstuvwxy\xe4\xb8\x80\xe4\xb8\x80\xe4\xb8\x80\xe4\xb8\x80");
        ASSERT_TRUE(t.screen().activeRow(3).row().soft_wrapped());
        t.feed("\x1b[8;1H\n\n");  // two scrolls at the bottom
        Screen& s = t.screen();
        for (uint16_t y : {1, 2, 3}) {
            EXPECT_TRUE(s.activeRow(y).row().soft_wrapped()) << y;
            EXPECT_TRUE(s.activeRow(static_cast<uint16_t>(y + 1)).row().continues_previous())
                << y;
        }
        EXPECT_EQ(t.row(1), "abcdefghij");
        // Deleting a character on the row ending in the spacer head keeps every page intact.
        t.feed("\x1b[4;1H\x1b[P");
        expectScreenPagesIntact(s);
    }
}

// Rows cleared by a rotation give their styles back to the page.
TEST_F(ScreenRowRotationTest, ClearedRowsReleaseTheirStyles) {
    Terminal& t = make(kCols, kRows);
    Page& page = t.screen().activeRow(0).page();
    Style bold;
    bold.set(Style::bold, true);
    const Result<uint16_t> id = page.addStyle(bold);
    ASSERT_TRUE(id.ok());
    for (uint16_t y = 0; y < 3; ++y) {
        const Screen::RowRef ref = t.screen().activeRow(y);
        for (uint16_t x = 0; x < kCols; ++x) {
            ref.cells()[x] = Cell::text('s');
            ref.cells()[x].set_style_id(*id);
        }
        ref.row().set_has_styles(true);
        ref.row().set_known_blank(false);
    }
    page.useStyle(*id, 3 * kCols - 1);  // addStyle gave one reference
    t.screen().rotateRows(0, 9, 3, false, 0, kCols - 1, Cell{});
    EXPECT_EQ(text(t, 3), std::string(kCols, 's'));
    EXPECT_EQ(text(t, 0), std::string(kCols, '.'));
    t.screen().rotateRows(0, 9, 9, true, 0, kCols - 1, Cell{});
    EXPECT_FALSE(page.lookupStyle(bold).has_value());
}

// A row that wrapped a wide character leaves a spacer head at its end; moving it with a line
// operation unwraps it, so the head becomes a plain cell.
TEST_F(ScreenRowRotationTest, LineOperationsTurnTheSpacerHeadOfAMovedRowIntoACell) {
    for (bool insert : {true, false}) {
        SCOPED_TRACE(insert ? "insert" : "delete");
        Terminal& t = make(10, 5);
        t.setCursorPos(2, 10);
        ASSERT_TRUE(t.print(0x4E00).ok());
        const Screen::RowRef wrapped = t.screen().activeRow(1);
        ASSERT_EQ(wrapped.cells()[9].width_kind(), WidthKind::spacerHead);
        t.setCursorPos(insert ? 2 : 1, 1);
        insert ? t.insertLines(1) : t.deleteLines(1);
        const Screen::RowRef moved = t.screen().activeRow(insert ? 2 : 0);
        EXPECT_FALSE(moved.row().soft_wrapped());
        EXPECT_EQ(moved.cells()[9].width_kind(), WidthKind::narrow);
        EXPECT_EQ(moved.page().verifyIntegrity(), Status::success());
    }
}

// With the active area split over two pages, erasing and line operations walk from one page's
// last row to the next page's first row.
TEST_F(ScreenRowRotationTest, RowWalksCrossFromOnePageToTheNext) {
    Terminal& t = make(500, 6);
    for (int i = 0; i < 100000 && t.screen().activeRow(0).node == t.screen().activeRow(5).node;
         ++i) {
        ASSERT_TRUE(t.index().ok());
    }
    ASSERT_NE(t.screen().activeRow(0).node, t.screen().activeRow(5).node);
    auto letters = [&] {
        std::string out;
        for (uint16_t y = 0; y < 6; ++y) out += text(t, y)[0];
        return out;
    };
    fillRows(t);
    t.setCursorPos(2, 1);
    t.deleteLines(2);
    EXPECT_EQ(letters(), "ADEF..");
    t.insertLines(3);
    EXPECT_EQ(letters(), "A...DE");
    t.eraseDisplay(EraseDisplayMode::complete, false);
    EXPECT_EQ(letters(), "......");
    for (uint16_t y = 0; y < 6; ++y) {
        EXPECT_EQ(t.screen().activeRow(y).page().verifyIntegrity(), Status::success()) << y;
    }
}

// With the active area split over two pages, a cursor position from any row to any other lands
// on the row the page list gives for it, within a page and across the boundary both ways.
TEST_F(ScreenRowRotationTest, CursorPositionsReachEveryRowOfASplitActiveArea) {
    Terminal& t = make(500, 6);
    for (int i = 0; i < 100000 && t.screen().activeRow(0).node == t.screen().activeRow(5).node;
         ++i) {
        ASSERT_TRUE(t.index().ok());
    }
    ASSERT_NE(t.screen().activeRow(0).node, t.screen().activeRow(5).node);
    for (uint16_t from = 0; from < 6; ++from) {
        for (uint16_t to = 0; to < 6; ++to) {
            t.setCursorPos(static_cast<uint16_t>(from + 1), 1);
            t.setCursorPos(static_cast<uint16_t>(to + 1), 4);
            const ScreenCursor& cursor = t.screen().cursor();
            const Pin expected = *t.screen().pages().pin(Point{PointTag::active, 3, to});
            EXPECT_TRUE(cursor.pin->samePosition(expected)) << from << " -> " << to;
            EXPECT_EQ(cursor.row, &expected.node->access().row(expected.y));
            EXPECT_EQ(cursor.y, to);
            EXPECT_EQ(cursor.x, 3);
        }
    }
}

}  // namespace
}  // namespace zaririrovi::testing
