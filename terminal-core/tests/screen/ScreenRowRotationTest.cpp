// Rotating full-width rows that share a page rewrites the page's row words in bulk; the result
// must be word for word what exchanging the rows one pair at a time gives.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/TerminalFixture.h"

namespace zaririrovi::testing {
namespace {

constexpr uint64_t kUnwrapped = ~(Row::softWrappedBit | Row::continuesPreviousBit);

// The pairwise exchanges: row r takes row r + count (moving up) or r - count (moving down),
// both lose their wrap flags and the receiving row is dirty; the rows left over are cleared.
std::vector<uint64_t> exchangeModel(std::vector<uint64_t> words, uint32_t top, uint32_t span,
                                    uint32_t count, bool up) {
    count = std::min(count, span);
    auto exchange = [&](uint32_t dst, uint32_t src) {
        words[dst] &= kUnwrapped;
        words[src] &= kUnwrapped;
        std::swap(words[dst], words[src]);
        words[dst] |= Row::dirtyBit;
    };
    auto clear = [&](uint32_t r) {
        words[r] = (words[r] & Row::cellsOffsetMask) | Row::dirtyBit | Row::knownBlankBit;
    };
    if (up) {
        for (uint32_t r = 0; r < span; ++r) {
            r + count < span ? exchange(top + r, top + r + count) : clear(top + r);
        }
    } else {
        for (uint32_t r = span; r-- > 0;) {
            r >= count ? exchange(top + r, top + r - count) : clear(top + r);
        }
    }
    return words;
}

class ScreenRowRotationTest : public TerminalTest {
protected:
    static constexpr uint16_t kCols = 6;
    static constexpr uint16_t kRows = 100;

    // Every row gets its own text and a mix of flags.
    void fill(Terminal& t) {
        for (uint16_t y = 0; y < kRows; ++y) {
            put(t, 0, y, std::to_string(1000 + y).substr(1));
            Row& row = t.screen().activeRow(y).row();
            row.set_soft_wrapped(y % 3 == 0);
            row.set_continues_previous(y % 3 == 1);
            row.set_prompt_kind(y % 5 == 0 ? PromptKind::prompt : PromptKind::none);
            row.set_dirty(y % 2 == 0);
        }
    }

    std::vector<uint64_t> words(Terminal& t) {
        std::vector<uint64_t> out;
        for (uint16_t y = 0; y < kRows; ++y) out.push_back(t.screen().activeRow(y).row().raw);
        return out;
    }
};

TEST_F(ScreenRowRotationTest, SamePageRotationMatchesPairwiseExchanges) {
    Terminal& t = make(kCols, kRows);
    ASSERT_EQ(t.screen().activeRow(0).node, t.screen().activeRow(kRows - 1).node);
    const std::pair<uint16_t, uint16_t> ranges[] = {{0, 99}, {4, 44}, {10, 11}, {50, 50}, {7, 90}};
    for (const auto& [top, bottom] : ranges) {
        const uint32_t span = bottom - top + 1u;
        for (uint32_t count = 1; count <= span + 1; ++count) {
            for (bool up : {true, false}) {
                SCOPED_TRACE(::testing::Message() << "rows " << top << "-" << bottom << " count "
                                                  << count << (up ? " up" : " down"));
                fill(t);
                const std::vector<uint64_t> expected =
                    exchangeModel(words(t), top, span, count, up);
                t.screen().rotateRows(top, bottom, static_cast<uint16_t>(count), up, 0,
                                      kCols - 1, Cell{});
                ASSERT_EQ(words(t), expected);
                for (uint16_t y = top; y <= bottom; ++y) {
                    if (expected[y] & Row::knownBlankBit) {
                        ASSERT_EQ(text(t, y), std::string(kCols, '.')) << "row " << y;
                    }
                }
            }
        }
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
