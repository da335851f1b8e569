/*
 * Feeds frames of terminal cells to a text collector and checks the snapshot it builds: the joined
 * text, the cells and lines that index it, the caret, and the truncation mark. A frame runs from
 * beginFrame through beginRow and addCell to endFrame, and the snapshot is read after that. Rows
 * that a partial frame does not begin keep their earlier cells, so the tests with several frames
 * depend on their order. Offsets and lengths count UTF-16 units throughout.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TermRender/text/TerminalTextCollector.h"

namespace TermRender {
namespace {

using TermEngine::CellFlags;
using TermEngine::CursorInfo;
using TermEngine::FrameDamage;
using Cell = TerminalTextSnapshot::Cell;

// One cell to feed: its position, its scalars and its flag bits.
struct Fed {
    std::uint16_t column;
    std::uint16_t row;
    std::u32string text;
    std::uint16_t flags = 0;
};

// Both flags are set because the tests want a cursor that is shown and lies within the visible
// rows.
CursorInfo cursorAt(std::uint16_t col, std::uint16_t row) {
    CursorInfo cursor;
    cursor.visible = cursor.inViewport = true;
    cursor.col = col;
    cursor.row = row;
    return cursor;
}

// One frame over every row, cells in the given order.
void feed(TerminalTextCollector& collector, std::uint16_t cols, std::uint16_t rows, const std::vector<Fed>& cells,
          std::optional<CursorInfo> cursor = std::nullopt, FrameDamage damage = FrameDamage::full) {
    collector.beginFrame(cols, rows, cursor, damage);
    // Every row is begun before the first cell arrives, so the cells may come in any order and no
    // row keeps content from an earlier frame.
    for (std::uint16_t r = 0; r < rows; ++r) collector.beginRow(r);
    // char32_t and uint32_t are different types of the same size, hence the cast.
    for (const Fed& cell : cells)
        collector.addCell(cell.column, cell.row, reinterpret_cast<const std::uint32_t*>(cell.text.data()),
                          cell.text.size(), CellFlags{cell.flags});
    collector.endFrame();
}

TEST(TerminalTextCollectorTest, EmptyGridIsTheEmptySnapshotTruncatedOnlyWhenClipped) {
    TerminalTextCollector collector;
    EXPECT_EQ(collector.snapshot(), TerminalTextSnapshot::empty());
    feed(collector, 80, 0, {});
    EXPECT_EQ(collector.snapshot(), TerminalTextSnapshot::empty());
    // 1200 columns are more than the collector takes, so the snapshot is marked even though there
    // are no rows to cut.
    feed(collector, 1200, 0, {});
    EXPECT_TRUE(collector.snapshot().truncated);
    EXPECT_TRUE(collector.snapshot().text.empty());
}

TEST(TerminalTextCollectorTest, GapsBeforeTheCursorBecomeBlankCellsAndTheCaretSitsAtTheCursor) {
    TerminalTextCollector collector;
    feed(collector, 10, 1, {{0, 0, U"a"}, {1, 0, U"b"}}, cursorAt(5, 0));
    const TerminalTextSnapshot& s = collector.snapshot();
    EXPECT_EQ(s.text, u"ab   ");
    ASSERT_EQ(s.cells.size(), 5u);
    // The two letters and the three blanks up to column 5 each cover one unit, so column and text
    // offset agree.
    for (int c = 0; c < 5; ++c) EXPECT_EQ(s.cells[c], (Cell{0, c, 1, c, {c, 1}}));
    EXPECT_EQ(s.insertionPoint, 5);
    // The caret covers no text: its range is empty and starts where the text ends.
    EXPECT_EQ(s.caret, (Cell{0, 5, 1, 5, {5, 0}}));
    EXPECT_FALSE(s.truncated);
}

TEST(TerminalTextCollectorTest, CellsAreReadAsTheirTextWidthAndOrder) {
    struct Case {
        const char* name;
        std::vector<Fed> cells;
        std::u16string text;
        std::size_t cellCount;
        bool truncated;
    };
    // Far more scalars than one cell keeps, so the rest is cut off and the snapshot is marked as
    // truncated.
    std::u32string many(2000, U'x');
    many[1] = 0xD800;  // dropped
    // Cell counts include the blanks in front: a wide character at column 3 gives three blanks and
    // itself, 4 cells, and hides the z in its second column. Invisible text reads as a space,
    // redacted text as a full block.
    const std::vector<Case> cases = {
        {"wide cell hides the next", {{3, 0, U"\u4E2D", CellFlags::wide}, {4, 0, U"z"}}, u"   \u4E2D", 4, false},
        {"surrogates read as a space", {{0, 0, std::u32string{0xD800, 0xDC00}}}, u" ", 1, false},
        {"too many scalars", {{0, 0, many}}, std::u16string(1023, u'x'), 1, true},
        {"right to left arrival is sorted", {{5, 0, U"c"}, {4, 0, U"b"}, {3, 0, U"a"}}, u"   abc", 6, false},
        {"invisible and redacted", {{0, 0, U"s", CellFlags::invisible}, {1, 0, U"p", CellFlags::redacted}},
         u" \u2588", 2, false},
        {"astral scalar", {{0, 0, U"\U0001F600"}}, u"\U0001F600", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TerminalTextCollector collector;
        // No cursor is given, so blanks are filled in only before cells that have text.
        feed(collector, 20, 1, c.cells);
        EXPECT_EQ(collector.snapshot().text, c.text);
        EXPECT_EQ(collector.snapshot().cells.size(), c.cellCount);
        EXPECT_EQ(collector.snapshot().truncated, c.truncated);
    }
}

TEST(TerminalTextCollectorTest, RowsJoinWithNewlinesAndLinesIndexTheText) {
    TerminalTextCollector collector;
    feed(collector, 4, 2,
         {{0, 0, U"a"}, {1, 0, U"b"}, {2, 0, U"c"}, {3, 0, U"d"}, {0, 1, U"e"}, {1, 1, U"f"}, {2, 1, U"g"}, {3, 1, U"h"}});
    const TerminalTextSnapshot& s = collector.snapshot();
    EXPECT_EQ(s.text, u"abcd\nefgh");
    // The second line starts at 5 because the newline at offset 4 lies in neither range.
    EXPECT_EQ(s.lines, (std::vector<TextRange>{{0, 4}, {5, 4}}));
    EXPECT_EQ(s.length(), 9);
    // The newline's own offset still answers the line it ends.
    EXPECT_EQ(s.line(4), 0);
    EXPECT_EQ(s.line(5), 1);
    EXPECT_EQ(s.line(10), TextRange::notFound);
    EXPECT_EQ(s.lineRange(2).location, TextRange::notFound);
    // The end of the text, offset 9, answers the last cell; one further there is none.
    EXPECT_EQ(s.cell(9), s.cells.back());
    EXPECT_FALSE(s.cell(10));
    EXPECT_EQ(s.cell(5)->row, 1);
    EXPECT_TRUE(s.validRange(9, 0));
    // 8 + 2 = 10 would pass the length of 9, while an empty range right at the end is valid.
    EXPECT_FALSE(s.validRange(8, 2));
    EXPECT_FALSE(s.validRange(-1, 0));
    EXPECT_EQ(s.characterRange(9), (TextRange{9, 0}));
    EXPECT_EQ(s.characterRange(10).location, TextRange::notFound);
}

TEST(TerminalTextCollectorTest, SubstringsNeverSplitComposedCharacters) {
    TerminalTextCollector collector;
    feed(collector, 4, 1, {{0, 0, U"\U0001F600"}, {1, 0, U"e\u0301"}, {2, 0, U"z"}});
    const TerminalTextSnapshot& s = collector.snapshot();
    // Offsets: the emoji takes 0 and 1, the letter 2, its combining mark 3 and the z 4.
    ASSERT_EQ(s.text, u"\U0001F600e\u0301z");
    EXPECT_FALSE(s.string({1, 1}));  // splits the surrogate pair
    EXPECT_FALSE(s.string({0, 3}));  // parts the letter from its mark
    EXPECT_EQ(s.string({2, 2}), u"e\u0301");
    // An offset in the middle of a composed character answers the range of the whole character.
    EXPECT_EQ(s.characterRange(3), (TextRange{2, 2}));
    EXPECT_EQ(s.string({0, 5}), s.text);
}

TEST(TerminalTextCollectorTest, PartialFramesKeepReusedRowsAndTheBudgetRecoversWhenARowIsFreed) {
    TerminalTextCollector collector;
    constexpr std::uint16_t cols = 1000;
    collector.beginFrame(cols, 2, std::nullopt, FrameDamage::full);
    // Row 0 alone fills the budget (astral scalars count two units each), so row 1 is refused.
    const std::u32string big(TerminalTextCollector::cellScalarLimit, U'\U0001D400');
    const auto perCell = static_cast<std::int64_t>(2 * big.size());
    collector.beginRow(0);
    // Adds as many full cells as the budget holds. Any remainder is less than one such cell.
    for (std::int64_t i = 0; i < TerminalTextCollector::unitBudget / perCell; ++i)
        collector.addCell(static_cast<std::uint16_t>(i), 0, reinterpret_cast<const std::uint32_t*>(big.data()),
                          big.size(), {});
    collector.beginRow(1);
    collector.addCell(0, 1, reinterpret_cast<const std::uint32_t*>(U"q"), 1, {});
    collector.endFrame();
    EXPECT_TRUE(collector.snapshot().truncated);

    // A partial frame that rebuilds row 0 only: the budget is free again, row 1 stays refused
    // (its stored cell is the clipped empty one).
    collector.beginFrame(cols, 2, std::nullopt, FrameDamage::partial);
    // Beginning the row again drops its big cells and gives their units back.
    collector.beginRow(0);
    collector.addCell(0, 0, reinterpret_cast<const std::uint32_t*>(U"x"), 1, {});
    collector.endFrame();
    EXPECT_EQ(collector.snapshot().lines.size(), 2u);
    EXPECT_EQ(collector.snapshot().text.substr(0, 2), u"x\n");
    EXPECT_TRUE(collector.snapshot().truncated);

    // Now only row 1 is rebuilt. Its refused cell is replaced, which clears the mark, and row 0
    // keeps its x from the frame before. The y at column 1 gets a blank in front.
    collector.beginFrame(cols, 2, std::nullopt, FrameDamage::partial);
    collector.beginRow(1);
    collector.addCell(1, 1, reinterpret_cast<const std::uint32_t*>(U"y"), 1, {});
    collector.endFrame();
    EXPECT_EQ(collector.snapshot().text, u"x\n y");
    EXPECT_FALSE(collector.snapshot().truncated);
}

TEST(TerminalTextCollectorTest, DisplayColumnsFollowTheRowMap) {
    TerminalTextCollector collector;
    collector.beginFrame(3, 1, cursorAt(0, 0), FrameDamage::full);
    collector.beginRow(0);
    // A reversed row: the cell fed at logical column 0 is shown at column 2. The map is set after
    // beginRow and before the cells.
    collector.setRowMap({{2, 1, 0}, {2, 1, 0}, {true, true, true}}, 0);
    collector.setRowMap({{0}, {0}, {false}}, 7);  // outside the grid: ignored
    for (std::uint16_t c = 0; c < 3; ++c)
        collector.addCell(c, 0, reinterpret_cast<const std::uint32_t*>(U"\u05D0"), 1, {});
    collector.endFrame();
    const TerminalTextSnapshot& s = collector.snapshot();
    ASSERT_EQ(s.cells.size(), 3u);
    EXPECT_EQ(s.cells[0].column, 2);
    EXPECT_EQ(s.cells[0].logicalColumn, 0);
    // The cursor was given at logical column 0 and follows the map as well.
    EXPECT_EQ(s.caret->column, 2);
}

TEST(TerminalTextCollectorTest, HighlightsTurnMatchesIntoColumnRuns) {
    TerminalTextCollector collector;
    feed(collector, 10, 2, {{0, 0, U"a"}, {1, 0, U"b"}, {4, 0, U"\u4E2D", CellFlags::wide}, {6, 0, U"c"},
                            {0, 1, U"z"}});
    const TerminalTextSnapshot& s = collector.snapshot();
    // Offsets and columns part after the wide character: it is one unit at offset 4 but covers
    // columns 4 and 5, so c is at offset 5 and column 6.
    ASSERT_EQ(s.text, u"ab  \u4E2Dc\nz");
    const Float4 red{1, 0, 0, 1};
    const auto matcher = [&](const std::u16string& line) {
        std::vector<TerminalTextSnapshot::TextMatch> found;
        if (line.starts_with(u"ab")) {
            found.push_back({{4, 1}, red});   // the wide character
            found.push_back({{0, 1}, red});   // a
            found.push_back({{1, 1}, red});   // b: adjacent, stays its own highlight
            found.push_back({{40, 2}, red});  // touches no cell
        }
        return found;
    };
    // Highlights hold row, first column, column after the last, and colour. They keep the
    // matcher's order instead of being sorted by column, and the match beyond the line's text
    // gives none.
    EXPECT_EQ(s.highlights(128, matcher),
              (std::vector<ViewportHighlight>{{0, 4, 6, red}, {0, 0, 1, red}, {0, 1, 2, red}}));
    // The first argument limits the number of highlights, and the earliest matches win.
    EXPECT_EQ(s.highlights(1, matcher), (std::vector<ViewportHighlight>{{0, 4, 6, red}}));
    // Reports six units for each line, so on row 1, which has one unit, the match reaches past the
    // text and only the existing cell counts.
    const auto span = [&](const std::u16string&) {
        return std::vector<TerminalTextSnapshot::TextMatch>{{{0, 6}, red}};
    };
    // Columns 0-1, the blanks 2-3, the wide 4-5 and 6 make one run; row 1 has one cell.
    EXPECT_EQ(s.highlights(128, span), (std::vector<ViewportHighlight>{{0, 0, 7, red}, {1, 0, 1, red}}));
}

}  // namespace
}  // namespace TermRender
