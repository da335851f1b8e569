/*
 * Prints codepoints and short strings into small terminals and checks the cells, row flags, cursor
 * and page storage that result. A test gets its terminal from make, sets the modes, margins,
 * character sets or cursor attributes it needs, prints, and reads the screen back by column and
 * row. That setup has to come before the print it is meant to affect, because print works from the
 * terminal's current state. In the strings returned by text, a blank cell and the tail of a wide
 * character show as '.', and the wide character itself as '#'. Tests that make cells share or
 * release page data finish with expectPagesIntact, and the failure tests switch the fixture's
 * allocators off for a limited stretch.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/LogCapture.h"
#include "support/PrintTestSupport.h"

namespace zaririrovi::testing {
namespace {

using TerminalPrintTest = PrintTest;

// Looked up in the captured log, so it has to change together with the message that print writes.
constexpr std::string_view noPrior = "zero-width character with no prior character, ignoring";

// Wrapping is deferred. Filling the last column leaves the cursor on it with pendingWrap set, and
// the next printed character does the wrap. Here 'a' and 'b' fill columns 78 and 79 and x stays
// 79; 'c' then moves to row 1 first, and 'd' leaves x at 2.
TEST_F(TerminalPrintTest, NarrowTextWrapsAtTheRightEdge) {
    Terminal& t = make(80, 3);
    t.screen().cursorAbsolute(78, 0);
    ASSERT_EQ(printAll(t, U"ab"), Status::success());
    // A reference to the live cursor, so the checks after the second printAll see the new position
    // without fetching it again.
    const ScreenCursor& c = t.screen().cursor();
    EXPECT_EQ(c.x, 79);
    EXPECT_TRUE(c.pendingWrap);
    // The row counts as soft-wrapped once the wrap has happened, not while it is pending.
    EXPECT_FALSE(rowAt(t, 0).soft_wrapped());
    ASSERT_EQ(printAll(t, U"cd"), Status::success());
    EXPECT_EQ(cellAt(t, 78, 0).codepoint(), U'a');
    EXPECT_EQ(cellAt(t, 79, 0).codepoint(), U'b');
    EXPECT_EQ(text(t, 1).substr(0, 3), "cd.");
    EXPECT_TRUE(rowAt(t, 0).soft_wrapped());
    EXPECT_TRUE(rowAt(t, 1).continues_previous());
    EXPECT_FALSE(rowAt(t, 1).known_blank());
    EXPECT_TRUE(rowAt(t, 1).dirty());
    EXPECT_EQ(c.x, 2);
    EXPECT_EQ(c.y, 1);
    EXPECT_FALSE(c.pendingWrap);
    EXPECT_EQ(t.previousChar, std::optional<uint32_t>(U'd'));
}

// With autowrap off the cursor stays in column 9, so 'a', 'b' and 'c' land on the same cell in
// turn and 'c' remains.
TEST_F(TerminalPrintTest, WithoutAutowrapTheLastColumnIsOverwritten) {
    Terminal& t = make(10, 2);
    t.modes.set(Mode::autowrap, false);
    t.screen().cursorAbsolute(9, 0);
    ASSERT_EQ(printAll(t, U"abc"), Status::success());
    EXPECT_EQ(text(t, 0), ".........c");
    EXPECT_EQ(t.screen().cursor().x, 9);
    EXPECT_EQ(t.screen().cursor().y, 0);
    // A wide character at the last column is not printed at all.
    ASSERT_EQ(t.print(0x4E2D), Status::success());
    EXPECT_EQ(text(t, 0), ".........c");
    EXPECT_EQ(text(t, 1), "..........");
}

// Margins are inclusive, zero-based columns. A wide character needs two columns up to the right
// limit, and otherwise moves to the next row. At the edge of a full-width region the cell left
// behind becomes a spacer head and the rows are linked as one wrapped line. Inside narrower
// margins it becomes an ordinary empty cell, the rows stay unlinked, and printing resumes at the
// left margin, column 5 in the last case.
TEST_F(TerminalPrintTest, WideCharacterLayout) {
    struct Case {
        const char* name;
        uint16_t cols;
        uint16_t left, right;  // margins
        uint16_t startX;
        WidthKind lastKind;  // what stays in the start column
        bool softWrapped;
        uint16_t wideX, wideY;
    };
    const Case cases[] = {
        {"fits", 10, 0, 9, 3, WidthKind::wide, false, 3, 0},
        {"left of the left margin", 10, 5, 9, 3, WidthKind::wide, false, 3, 0},
        {"at the last column: spacer head", 80, 0, 79, 79, WidthKind::spacerHead, true, 0, 1},
        {"at the right margin: empty cell", 80, 5, 39, 39, WidthKind::narrow, false, 5, 1},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        Terminal& t = make(tc.cols, 3);
        // Set directly on the region, so the cursor can start left of the left margin. The second
        // case relies on this: margin 5, start column 3, and the character still prints at 3.
        t.region.left = tc.left;
        t.region.right = tc.right;
        t.screen().cursorAbsolute(tc.startX, 0);
        ASSERT_EQ(t.print(0x4E2D), Status::success());
        const Cell start = cellAt(t, tc.startX, 0);
        EXPECT_EQ(start.width_kind(), tc.lastKind);
        // Once the character has moved on, the start cell holds no codepoint, whether it is a
        // spacer head or a plain blank.
        if (tc.lastKind != WidthKind::wide) {
            EXPECT_EQ(start.codepoint(), 0u);
        }
        EXPECT_EQ(rowAt(t, 0).soft_wrapped(), tc.softWrapped);
        // In the two cases that fit, wideY is 0, so this also checks that row 0 does not claim to
        // continue an earlier row.
        EXPECT_EQ(rowAt(t, tc.wideY).continues_previous(), tc.softWrapped);
        EXPECT_EQ(cellAt(t, tc.wideX, tc.wideY).codepoint(), 0x4E2Du);
        EXPECT_EQ(cellAt(t, tc.wideX, tc.wideY).width_kind(), WidthKind::wide);
        EXPECT_EQ(cellAt(t, tc.wideX + 1, tc.wideY).width_kind(), WidthKind::spacerTail);
        // The cursor ends just behind the tail: 3 + 2 = 5 when the character fits, 0 + 2 = 2 after
        // the full-width wrap, 5 + 2 = 7 after the wrap at the margin.
        EXPECT_EQ(t.screen().cursor().x, tc.wideX + 2);
        EXPECT_EQ(t.screen().cursor().y, tc.wideY);
        expectPagesIntact(t);
    }
}

// No row of a one-column region can hold two columns, so wrapping would not help. An empty narrow
// cell takes the character's place and the wrap becomes pending, as after a narrow character in
// the last column.
TEST_F(TerminalPrintTest, WideCharacterInAOneColumnRegionLeavesAnEmptyCell) {
    Terminal& t = make(10, 2);
    t.region.left = 4;
    t.region.right = 4;
    t.screen().cursorAbsolute(4, 0);
    ASSERT_EQ(t.print(0x4E2D), Status::success());
    EXPECT_EQ(text(t, 0), "..........");
    EXPECT_EQ(cellAt(t, 4, 0).width_kind(), WidthKind::narrow);
    EXPECT_TRUE(t.screen().cursor().pendingWrap);
}

TEST_F(TerminalPrintTest, OverwritingHalfOfAWideCharacterClearsTheOtherHalf) {
    struct Case {
        uint16_t x;  // where the narrow character lands
        std::string row;
    };
    // Column 2 replaces the head and column 3 the tail of the wide character printed at column 2.
    for (const Case& tc : {Case{2, "..x......."}, Case{3, "...x......"}}) {
        Terminal& t = make(10, 2);
        t.screen().cursorAbsolute(2, 0);
        ASSERT_EQ(t.print(0x4E2D), Status::success());
        t.screen().cursorAbsolute(tc.x, 0);
        ASSERT_EQ(t.print('x'), Status::success());
        EXPECT_EQ(text(t, 0), tc.row) << tc.x;
        // The whole row is scanned because a head without its tail, or a tail without its head,
        // would still look blank or plausible in the text alone.
        for (uint16_t x = 0; x < 10; ++x) {
            EXPECT_EQ(cellAt(t, x, 0).width_kind(), WidthKind::narrow) << tc.x << " " << x;
        }
        expectPagesIntact(t);
    }
}

// The character does not fit at column 9, so row 0 keeps a spacer head there and the character
// takes columns 0 and 1 of row 1. Overwriting its head must therefore also change the end of the
// row above, or a spacer head would remain with no wide character after it.
TEST_F(TerminalPrintTest, OverwritingAWrappedWideCharacterDropsTheSpacerHead) {
    Terminal& t = make(10, 3);
    t.screen().cursorAbsolute(9, 0);
    ASSERT_EQ(t.print(0x4E2D), Status::success());
    ASSERT_EQ(cellAt(t, 9, 0).width_kind(), WidthKind::spacerHead);
    t.screen().cursorAbsolute(0, 1);
    ASSERT_EQ(t.print('x'), Status::success());
    EXPECT_EQ(cellAt(t, 9, 0).width_kind(), WidthKind::narrow);
    EXPECT_EQ(cellAt(t, 1, 1).width_kind(), WidthKind::narrow);
    EXPECT_EQ(text(t, 1), "x.........");
}

// Codepoints that a set does not replace pass through unchanged: 'A' under decSpecial, '$' under
// british, and 0x2500, which lies far above the range the sets cover.
TEST_F(TerminalPrintTest, CharacterSetsTranslateOnlyTheLowCodepoints) {
    struct Case {
        Charset set;
        uint32_t in;
        uint32_t out;
    };
    const Case cases[] = {
        {Charset::decSpecial, 'q', 0x2500},
        {Charset::decSpecial, '`', 0x25C6},
        {Charset::decSpecial, '~', 0x00B7},
        {Charset::decSpecial, 'A', 'A'},
        {Charset::british, '#', 0x00A3},
        {Charset::british, '$', '$'},
        {Charset::ascii, '#', '#'},
        {Charset::unmapped, 0xE9, 0xE9},
        {Charset::decSpecial, 0x2500, 0x2500},
    };
    for (const Case& tc : cases) {
        Terminal& t = make(10, 2);
        // The set goes into slot 1 and gl points there, so a translation that ignored gl would not
        // find it.
        t.screen().charsets.slots[1] = tc.set;
        t.screen().charsets.gl = 1;
        ASSERT_EQ(t.print(tc.in), Status::success());
        EXPECT_EQ(cellAt(t, 0, 0).codepoint(), tc.out) << std::hex << tc.in;
        // previousChar keeps the codepoint as it came in, before translation: for 'q' under
        // decSpecial the cell holds 0x2500 but previousChar is 'q'.
        EXPECT_EQ(t.previousChar, std::optional<uint32_t>(tc.in));
    }
}

// The single shift overrides gl for one character and is then cleared. The first 'q' goes through
// slot 2 and becomes 0x2500, the second goes through the normal slot and stays 'q'.
TEST_F(TerminalPrintTest, SingleShiftAppliesToOneCharacter) {
    Terminal& t = make(10, 2);
    t.screen().charsets.slots[2] = Charset::decSpecial;
    t.screen().charsets.singleShift = 2;
    ASSERT_EQ(printAll(t, U"qq"), Status::success());
    EXPECT_EQ(cellAt(t, 0, 0).codepoint(), 0x2500u);
    EXPECT_EQ(cellAt(t, 1, 0).codepoint(), U'q');
    EXPECT_FALSE(t.screen().charsets.singleShift.has_value());
}

// Inserting shifts the rest of the row right by the width of the new character, and what passes
// the right edge is lost. 'X' at column 1 shifts by one, which still fits. The wide character at
// column 2 then shifts by two, so 'b' to 'e' end in columns 4 to 7 and 'f' drops out.
TEST_F(TerminalPrintTest, InsertModeShiftsTheLine) {
    Terminal& t = make(8, 2);
    ASSERT_EQ(printAll(t, U"abcdef"), Status::success());
    t.modes.set(Mode::insert, true);
    t.screen().cursorAbsolute(1, 0);
    ASSERT_EQ(t.print('X'), Status::success());
    EXPECT_EQ(text(t, 0), "aXbcdef.");
    ASSERT_EQ(t.print(0x4E2D), Status::success());
    EXPECT_EQ(text(t, 0), "aX#.bcde");
    EXPECT_EQ(t.screen().cursor().x, 4);
}

TEST_F(TerminalPrintTest, CellsCarryTheCursorsAttributes) {
    Terminal& t = make(10, 2);
    Style bold;
    bold.set(Style::bold, true);
    ASSERT_EQ(t.screen().setCursorStyle(bold), Status::success());
    t.screen().cursor().protectedCells = true;
    t.screen().cursor().semanticContent = SemanticContent::input;
    ASSERT_EQ(printAll(t, U"a\u4E2D"), Status::success());
    const uint16_t id = t.screen().cursor().styleId;
    ASSERT_NE(id, 0);
    // Columns 0 to 2 are 'a', the wide head and its tail. The tail must carry the same attributes
    // as its head.
    for (uint16_t x = 0; x < 3; ++x) {
        const Cell c = cellAt(t, x, 0);
        EXPECT_EQ(c.style_id(), id) << x;
        EXPECT_TRUE(c.is_protected()) << x;
        EXPECT_EQ(c.semantic_content(), SemanticContent::input) << x;
    }
    EXPECT_TRUE(rowAt(t, 0).has_styles());
    // Overwriting with the default style releases the references again.
    ASSERT_EQ(t.screen().setCursorStyle(Style{}), Status::success());
    t.screen().cursorAbsolute(0, 0);
    // Three narrow characters replace 'a', the head and the tail, so no cell of the row still
    // refers to the bold style.
    ASSERT_EQ(printAll(t, U"xyz"), Status::success());
    EXPECT_EQ(cellAt(t, 1, 0).style_id(), 0);
    expectPagesIntact(t);
}

// Printing the codepoint is enough to set the flag, and it is set on the row printed to and not on
// its neighbour.
TEST_F(TerminalPrintTest, KittyPlaceholderMarksTheRow) {
    Terminal& t = make(10, 2);
    ASSERT_EQ(t.print(Cell::kittyPlaceholder), Status::success());
    EXPECT_TRUE(rowAt(t, 0).has_kitty_placeholder());
    EXPECT_FALSE(rowAt(t, 1).has_kitty_placeholder());
}

// The character is swallowed, yet print reports success. Cursor and previousChar stay as they
// were.
TEST_F(TerminalPrintTest, NothingIsPrintedOnTheStatusLine) {
    Terminal& t = make(10, 2);
    t.activeStatusDisplay = 1;
    ASSERT_EQ(t.print('a'), Status::success());
    EXPECT_EQ(text(t, 0), "..........");
    EXPECT_EQ(t.screen().cursor().x, 0);
    EXPECT_FALSE(t.previousChar.has_value());
}

// In four columns 'e' wraps to row 1. The new row is marked as a continuation of the prompt, and
// the cursor keeps its prompt content, so 'e' is still stored as prompt text.
TEST_F(TerminalPrintTest, WrapKeepsThePromptMarking) {
    Terminal& t = make(4, 3);
    t.screen().cursor().semanticContent = SemanticContent::prompt;
    ASSERT_EQ(printAll(t, U"abcde"), Status::success());
    EXPECT_EQ(rowAt(t, 1).prompt_kind(), PromptKind::promptContinuation);
    EXPECT_EQ(t.screen().cursor().semanticContent, SemanticContent::prompt);
    EXPECT_EQ(cellAt(t, 0, 1).semantic_content(), SemanticContent::prompt);
}

// --- zero-width characters and grapheme joining

TEST_F(TerminalPrintTest, CombiningMarksWithoutClustering) {
    Terminal& t = make(10, 2);
    // Without clustering, zero-width codepoints still join the cell before them, and a mark with
    // nothing to join is logged.
    t.modes.set(Mode::graphemeClustering, false);
    {
        // This capture lives in its own block, so the message it records cannot satisfy the check
        // on the later capture.
        LogCapture log;
        ASSERT_EQ(t.print(0x0301), Status::success());
        EXPECT_TRUE(log.has("terminal", noPrior));
        EXPECT_EQ(text(t, 0), "..........");
    }
    // 'e' takes column 0 and the wide character columns 1 and 2. The second mark is printed with
    // the cursor at 3, directly behind the tail, and must be stored on the head at column 1.
    ASSERT_EQ(printAll(t, U"e\u0301\u4E2D\u0301"), Status::success());
    EXPECT_EQ(graphemeAt(t, 0, 0), std::vector<uint32_t>{0x0301});
    EXPECT_EQ(cellAt(t, 0, 0).content_tag(), ContentTag::textWithGrapheme);
    EXPECT_EQ(graphemeAt(t, 1, 0), std::vector<uint32_t>{0x0301});
    EXPECT_TRUE(graphemeAt(t, 2, 0).empty());
    EXPECT_EQ(t.screen().cursor().x, 3);
    EXPECT_TRUE(rowAt(t, 0).has_graphemes());
    // Marks do not replace previousChar, so it still names the wide character although a mark was
    // printed last.
    EXPECT_EQ(t.previousChar, std::optional<uint32_t>(0x4E2D));
    // A mark after a blank cell has nothing to join.
    t.screen().cursorAbsolute(6, 0);
    LogCapture log;
    ASSERT_EQ(t.print(0x0301), Status::success());
    EXPECT_TRUE(log.has("terminal", noPrior));
}

// The same mark as in the test without clustering, but with clustering on it is dropped with no
// log entry.
TEST_F(TerminalPrintTest, CombiningMarkAtColumnZeroWithClusteringIsDroppedSilently) {
    Terminal& t = make(10, 2);
    t.modes.set(Mode::graphemeClustering, true);
    LogCapture log;
    ASSERT_EQ(t.print(0x0301), Status::success());
    EXPECT_TRUE(log.entries.empty());
    EXPECT_EQ(text(t, 0), "..........");
}

// Normally the cell to join is the one left of the cursor. While a wrap is pending the cursor
// still stands on the cell just printed, so the mark must join column 3 and not column 2. It must
// not trigger the wrap either, so row 1 stays empty. This holds with autowrap off too, where
// pendingWrap is set as well.
TEST_F(TerminalPrintTest, ZeroWidthJoinsTheLastColumnWhileWrapIsPending) {
    for (bool clustering : {false, true}) {
        for (bool autowrap : {false, true}) {
            Terminal& t = make(4, 2);
            t.modes.set(Mode::graphemeClustering, clustering);
            t.modes.set(Mode::autowrap, autowrap);
            ASSERT_EQ(printAll(t, U"abce\u0301"), Status::success());
            EXPECT_EQ(graphemeAt(t, 3, 0), std::vector<uint32_t>{0x0301}) << clustering << autowrap;
            EXPECT_TRUE(graphemeAt(t, 2, 0).empty()) << clustering << autowrap;
            EXPECT_TRUE(t.screen().cursor().pendingWrap);
            EXPECT_EQ(text(t, 1), "....");
        }
    }
}

TEST_F(TerminalPrintTest, GraphemeClusters) {
    struct Case {
        const char* name;
        bool clustering;
        std::u32string input;
        std::vector<uint32_t> grapheme;  // of column 0
        WidthKind kind;                  // of column 0
        uint16_t cursorX;
        uint32_t previous;  // joined codepoints never become the previous character
    };
    // Two cases show the pairing rules. Of three regional indicators the first two form one
    // cluster in columns 0 and 1, and the third starts a new one in columns 2 and 3, so x is 4 and
    // previousChar is the third. Without clustering the ZWJ still joins, being zero-width, but the
    // second pictograph gets its own two columns, which also gives x = 4.
    const Case cases[] = {
        {"e + acute", true, U"e\u0301", {0x0301}, WidthKind::narrow, 1, 'e'},
        {"heart + VS16 widens", true, U"\u2764\uFE0F", {0xFE0F}, WidthKind::wide, 2, 0x2764},
        {"VS16 after a letter is dropped", true, U"a\uFE0F", {}, WidthKind::narrow, 1, 'a'},
        {"VS16 after a letter, no clustering", false, U"a\uFE0F", {}, WidthKind::narrow, 1, 'a'},
        {"VS16 on a pictograph, no clustering",
         false,
         U"\u2764\uFE0F",
         {0xFE0F},
         WidthKind::narrow,
         1,
         0x2764},
        {"VS15 narrows an emoji", true, U"\u231A\uFE0E", {0xFE0E}, WidthKind::narrow, 1, 0x231A},
        {"ZWJ family",
         true,
         U"\U0001F468\u200D\U0001F469",
         {0x200D, 0x1F469},
         WidthKind::wide,
         2,
         0x1F468},
        {"no clustering: ZWJ joins, pictograph starts anew",
         false,
         U"\U0001F468\u200D\U0001F469",
         {0x200D},
         WidthKind::wide,
         4,
         0x1F469},
        {"skin tone", true, U"\U0001F44D\U0001F3FD", {0x1F3FD}, WidthKind::wide, 2, 0x1F44D},
        {"flag pair", true, U"\U0001F1E9\U0001F1EA", {0x1F1EA}, WidthKind::wide, 2, 0x1F1E9},
        {"three regional indicators",
         true,
         U"\U0001F1E9\U0001F1EA\U0001F1EB",
         {0x1F1EA},
         WidthKind::wide,
         4,
         0x1F1EB},
        {"hangul jamo", true, U"\u1100\u1161\u11A8", {0x1161, 0x11A8}, WidthKind::wide, 2, 0x1100},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        Terminal& t = make(10, 2);
        t.modes.set(Mode::graphemeClustering, tc.clustering);
        ASSERT_EQ(printAll(t, tc.input), Status::success());
        EXPECT_EQ(graphemeAt(t, 0, 0), tc.grapheme);
        EXPECT_EQ(cellAt(t, 0, 0).width_kind(), tc.kind);
        if (tc.kind == WidthKind::wide) {
            EXPECT_EQ(cellAt(t, 1, 0).width_kind(), WidthKind::spacerTail);
        } else {
            // This matters most for VS15: the emoji first takes two columns, and narrowing it has
            // to turn the old tail back into a normal cell and move the cursor from 2 to 1.
            EXPECT_EQ(cellAt(t, 1, 0).width_kind(), WidthKind::narrow);
        }
        EXPECT_EQ(t.screen().cursor().x, tc.cursorX);
        EXPECT_EQ(t.previousChar, std::optional<uint32_t>(tc.previous));
        expectPagesIntact(t);
    }
}

// The heart is first printed narrow in column 3, the last one. The codepoints that join it make
// the cluster wide, and column 3 has no room for a tail, so the whole cluster moves to row 1 and a
// spacer head takes its place.
TEST_F(TerminalPrintTest, AClusterWidenedAtTheLastColumnMovesToTheNextLine) {
    Terminal& t = make(4, 3);
    t.modes.set(Mode::graphemeClustering, true);
    ASSERT_EQ(printAll(t, U"abc\u2764\u200D\U0001F525"), Status::success());
    EXPECT_EQ(cellAt(t, 3, 0).width_kind(), WidthKind::spacerHead);
    EXPECT_EQ(cellAt(t, 3, 0).codepoint(), 0u);
    EXPECT_TRUE(rowAt(t, 0).soft_wrapped());
    // The grapheme data has to move with the cluster. No other cell in row 0 has any, so the row's
    // flag must be cleared.
    EXPECT_FALSE(rowAt(t, 0).has_graphemes());
    EXPECT_EQ(cellAt(t, 0, 1).codepoint(), 0x2764u);
    EXPECT_EQ(cellAt(t, 0, 1).width_kind(), WidthKind::wide);
    EXPECT_EQ(graphemeAt(t, 0, 1), (std::vector<uint32_t>{0x200D, 0x1F525}));
    EXPECT_EQ(cellAt(t, 1, 1).width_kind(), WidthKind::spacerTail);
    EXPECT_TRUE(rowAt(t, 1).continues_previous());
    EXPECT_EQ(t.screen().cursor().x, 2);
    EXPECT_EQ(t.screen().cursor().y, 1);
}

// There is no next line to move to, so the widening is given up altogether: the heart stays narrow
// and the VS16 is not stored.
TEST_F(TerminalPrintTest, AClusterWidenedAtTheLastColumnWithoutAutowrapStaysNarrow) {
    Terminal& t = make(4, 3);
    t.modes.set(Mode::graphemeClustering, true);
    t.modes.set(Mode::autowrap, false);
    ASSERT_EQ(printAll(t, U"abc\u2764\uFE0F"), Status::success());
    EXPECT_EQ(cellAt(t, 3, 0).codepoint(), 0x2764u);
    EXPECT_EQ(cellAt(t, 3, 0).width_kind(), WidthKind::narrow);
    EXPECT_TRUE(graphemeAt(t, 3, 0).empty());
    EXPECT_EQ(text(t, 1), "....");
}

TEST_F(TerminalPrintTest, AClusterKeepsAtMostSixtyFourExtraCodepoints) {
    Terminal& t = make(10, 2);
    for (bool clustering : {false, true}) {
        Terminal& tt = make(10, 2);
        tt.modes.set(Mode::graphemeClustering, clustering);
        ASSERT_EQ(tt.print('e'), Status::success());
        // 70 marks are offered, 64 are stored and the last 6 are dropped. Each print still reports
        // success, so reaching the limit is not an error for the caller.
        for (int i = 0; i < 70; ++i) {
            ASSERT_EQ(tt.print(0x0301), Status::success()) << i;
        }
        EXPECT_EQ(graphemeAt(tt, 0, 0).size(), 64u);
        EXPECT_EQ(tt.screen().cursor().x, 1);
    }
    (void)t;
}

TEST_F(TerminalPrintTest, ManyClustersGrowThePage) {
    Terminal& t = make(200, 40);
    t.modes.set(Mode::graphemeClustering, true);
    const PageNode* before = t.screen().cursor().pin->node;
    // Copied out before printing, since the capacity afterwards is read from whatever node the
    // cursor's pin then names.
    const uint32_t capacity = before->header().capacity.grapheme_bytes;
    // 199 clusters on each of 40 rows, with 5 extra codepoints apiece, make 39800 stored
    // codepoints, more than the starting capacity holds. Column 199 stays empty and the cursor is
    // placed anew for every row, so no wrap or scroll takes part.
    for (uint16_t y = 0; y < 40; ++y) {
        t.screen().cursorAbsolute(0, y);
        for (uint16_t x = 0; x < 199; ++x) {
            ASSERT_EQ(printAll(t, U"e\u0301\u0302\u0303\u0304\u0305"), Status::success());
        }
    }
    EXPECT_GT(t.screen().cursor().pin->node->header().capacity.grapheme_bytes, capacity);
    // This cluster belongs to an early row and the next one is the last printed. Together they
    // show that data from both ends of the run is intact after the growth.
    EXPECT_EQ(graphemeAt(t, 5, 3), (std::vector<uint32_t>{0x301, 0x302, 0x303, 0x304, 0x305}));
    EXPECT_EQ(graphemeAt(t, 198, 39), (std::vector<uint32_t>{0x301, 0x302, 0x303, 0x304, 0x305}));
}

// The grapheme flag belongs to the row and may be cleared only when its last cell with such data
// is gone. 'a' replaces the cluster in column 0 while column 1 still has one; 'b' then replaces
// that and the flag goes.
TEST_F(TerminalPrintTest, OverwritingAClusterDropsItsGraphemeData) {
    Terminal& t = make(10, 2);
    ASSERT_EQ(printAll(t, U"e\u0301x\u0302"), Status::success());
    t.screen().cursorAbsolute(0, 0);
    ASSERT_EQ(t.print('a'), Status::success());
    EXPECT_TRUE(graphemeAt(t, 0, 0).empty());
    EXPECT_EQ(cellAt(t, 0, 0).content_tag(), ContentTag::text);
    EXPECT_TRUE(rowAt(t, 0).has_graphemes()) << "column 1 still has data";
    ASSERT_EQ(t.print('b'), Status::success());
    EXPECT_FALSE(rowAt(t, 0).has_graphemes());
    expectPagesIntact(t);
}

// --- hyperlinks

TEST_F(TerminalPrintTest, PrintedCellsCarryTheCursorsHyperlink) {
    Terminal& t = make(10, 2);
    Screen& s = t.screen();
    ASSERT_EQ(s.startHyperlink("https://example.com/a", std::nullopt), Status::success());
    const uint16_t id = s.cursor().hyperlinkId;
    ASSERT_NE(id, 0);
    // Two narrow characters and one wide one cover columns 0 to 3, tail included. The 'c' printed
    // after endHyperlink lands in column 4 without a link.
    ASSERT_EQ(printAll(t, U"ab\u4E2D"), Status::success());
    s.endHyperlink();
    ASSERT_EQ(printAll(t, U"c"), Status::success());
    Page& page = s.cursor().pin->node->access();
    for (uint16_t x = 0; x < 4; ++x) {
        EXPECT_TRUE(cellAt(t, x, 0).has_hyperlink()) << x;
        EXPECT_EQ(page.hyperlinkOf(cellAt(t, x, 0)), std::optional<uint16_t>(id)) << x;
    }
    EXPECT_FALSE(cellAt(t, 4, 0).has_hyperlink());
    EXPECT_TRUE(rowAt(t, 0).has_hyperlinks());
    EXPECT_EQ(page.uri(page.hyperlink(id)), "https://example.com/a");
    // Overwriting without a link removes the entries again.
    s.cursorAbsolute(0, 0);
    ASSERT_EQ(printAll(t, U"wxyz"), Status::success());
    EXPECT_FALSE(rowAt(t, 0).has_hyperlinks());
    // Each linked cell has an entry in the page's map. Clearing the row flag alone would leave
    // stale entries behind, so the map is checked as well.
    EXPECT_EQ(page.hyperlinkMap.liveCount(page.memory), 0u);
    expectPagesIntact(t);
}

TEST_F(TerminalPrintTest, ImplicitHyperlinkIdsCountUpAndExplicitOnesDoNot) {
    Terminal& t = make(10, 2);
    Screen& s = t.screen();
    ASSERT_EQ(s.startHyperlink("a", std::nullopt), Status::success());
    ASSERT_EQ(s.startHyperlink("b", std::string_view("id")), Status::success());
    ASSERT_EQ(s.startHyperlink("c", std::nullopt), Status::success());
    // The counter starts at 0: "a" takes 0, "b" brings its own id and takes none, "c" takes 1, so
    // the next number is 2.
    EXPECT_EQ(s.cursor().nextImplicitHyperlinkId, 2u);
    const Page& page = s.cursor().pin->node->access();
    const StoredHyperlink& link = page.hyperlink(s.cursor().hyperlinkId);
    EXPECT_EQ(link.idKind, HyperlinkIdKind::implicit);
    EXPECT_EQ(link.implicitId, 1u);
    ASSERT_EQ(s.startHyperlink("d", std::string_view("id")), Status::success());
    EXPECT_EQ(page.explicitId(page.hyperlink(s.cursor().hyperlinkId)), "id");
    s.endHyperlink();
    EXPECT_EQ(s.cursor().hyperlink, nullptr);
    EXPECT_EQ(s.cursor().hyperlinkId, 0);
}

// Growing the map must keep the link's id, URI and cell entries consistent with the cursor, which
// goes on printing with that link.
TEST_F(TerminalPrintTest, ManyHyperlinkedCellsGrowTheHyperlinkMap) {
    Terminal& t = make(120, 30);
    Screen& s = t.screen();
    ASSERT_EQ(s.startHyperlink(std::string(300, 'u'), std::string_view("some-id")),
              Status::success());
    const uint32_t capacity = s.cursor().pin->node->access().hyperlinkMap.capacity;
    // 120 * 29 = 3480 characters fill rows 0 to 28 exactly. Row 29 stays free, so nothing scrolls
    // and the first cell can still be found at row 0.
    for (int i = 0; i < 120 * 29; ++i) {
        ASSERT_EQ(t.print('a' + i % 26), Status::success()) << i;
    }
    // Fetched again through the pin, as a Page reference taken before the growth should not be
    // relied on after it.
    Page& page = s.cursor().pin->node->access();
    EXPECT_GT(page.hyperlinkMap.capacity, capacity);
    const std::optional<uint16_t> id = page.hyperlinkOf(cellAt(t, 0, 0));
    ASSERT_TRUE(id.has_value());
    EXPECT_EQ(*id, s.cursor().hyperlinkId);
    EXPECT_EQ(page.uri(page.hyperlink(*id)), std::string(300, 'u'));
    EXPECT_TRUE(page.hyperlinkOf(cellAt(t, 119, 28)).has_value());
    expectPagesIntact(t);
}

TEST_F(TerminalPrintTest, TheCursorsHyperlinkFollowsItIntoAnotherPage) {
    Terminal& t = make(20, 5);
    Screen& s = t.screen();
    // Push enough lines through that the active area spans two pages.
    for (int i = 0; i < 5000 && s.pages().first()->next == nullptr; ++i) {
        ASSERT_EQ(t.index(), Status::success());
    }
    // A second page may exist before the active area straddles the boundary, or the area may need
    // more lines to do so. Scrolling stops once its first and last rows are in different nodes;
    // the limit of 5000 keeps a failure finite, and the assertion on top and bottom reports it.
    for (int i = 0; i < 5000; ++i) {
        const PageNode* top = s.activeRow(0).node;
        const PageNode* bottom = s.activeRow(4).node;
        if (top != bottom) {
            break;
        }
        ASSERT_EQ(t.index(), Status::success());
    }
    const PageNode* top = s.activeRow(0).node;
    const PageNode* bottom = s.activeRow(4).node;
    ASSERT_NE(top, bottom);
    s.cursorAbsolute(0, 0);
    ASSERT_EQ(s.startHyperlink("https://x", std::string_view("k")), Status::success());
    ASSERT_EQ(t.print('a'), Status::success());
    Page& first = s.activeRow(0).page();
    // Hyperlink ids are local to a page. The id is saved here because moving the cursor to the
    // other page gives it an id valid there.
    const uint16_t firstId = s.cursor().hyperlinkId;
    // Moving across the page boundary has to store the link's strings in the new page and release
    // the cursor's reference in the old one.
    s.cursorAbsolute(0, 4);
    ASSERT_EQ(s.cursor().pin->node, bottom);
    ASSERT_NE(s.cursor().hyperlinkId, 0);
    ASSERT_EQ(t.print('b'), Status::success());
    Page& second = s.activeRow(4).page();
    const StoredHyperlink& link = second.hyperlink(s.cursor().hyperlinkId);
    EXPECT_EQ(second.uri(link), "https://x");
    EXPECT_EQ(second.explicitId(link), "k");
    // The first page keeps only the printed cell's reference.
    EXPECT_EQ(first.hyperlinkSet.refCount(first.memory, firstId), 1u);
    expectPagesIntact(t);
}

TEST_F(TerminalPrintTest, LongHyperlinkUrisGrowTheStringStorage) {
    Terminal& t = make(10, 2);
    Screen& s = t.screen();
    const uint32_t before = s.cursor().pin->node->header().capacity.string_bytes;
    // A URI 100 bytes longer than the page's whole string capacity cannot fit without growth,
    // however little is stored already.
    const std::string uri(before + 100, 'u');
    ASSERT_EQ(s.startHyperlink(uri, std::nullopt), Status::success());
    EXPECT_GT(s.cursor().pin->node->header().capacity.string_bytes, before);
    ASSERT_EQ(t.print('a'), Status::success());
    Page& page = s.cursor().pin->node->access();
    // The cursor's id is read after the growth, so the new cell and the cursor must agree on the
    // page as it is now.
    EXPECT_EQ(page.hyperlinkOf(cellAt(t, 0, 0)), std::optional<uint16_t>(s.cursor().hyperlinkId));
    EXPECT_EQ(page.uri(page.hyperlink(s.cursor().hyperlinkId)), uri);
}

TEST_F(TerminalPrintTest, AHyperlinkThatCannotBeStoredIsNotWritten) {
    // Without memory for its record the previous link stays; without room in the page the
    // previous link has already ended.
    struct Case {
        FailingAllocator* failing;
        bool keepsPrevious;
    };
    for (const Case& tc : {Case{&general, true}, Case{&pages, false}}) {
        FailingAllocator* failing = tc.failing;
        Terminal& t = make(10, 2);
        Screen& s = t.screen();
        ASSERT_EQ(s.startHyperlink("before", std::nullopt), Status::success());
        // Longer than the string storage, so storing it requires a larger page. That is what makes
        // the failing page allocator matter in the second case.
        const std::string uri(s.cursor().pin->node->header().capacity.string_bytes + 100, 'u');
        failing->failAll(true);
        // The result is kept and checked after the allocator works again, because a failing
        // assertion leaves the test at once and would skip the line that restores it.
        const Status started = s.startHyperlink(uri, std::nullopt);
        failing->failAll(false);
        EXPECT_EQ(started, Status(CoreError::outOfMemory));
        EXPECT_EQ(s.cursor().hyperlinkId != 0, tc.keepsPrevious);
        EXPECT_EQ(s.cursor().hyperlink != nullptr, tc.keepsPrevious);
        // "before" took number 0 and moved the counter to 1; the failed attempt must leave it
        // there.
        EXPECT_EQ(s.cursor().nextImplicitHyperlinkId, 1u) << "the failed link's number is reused";
        ASSERT_EQ(t.print('a'), Status::success());
        // 'a' is printed with whatever link the cursor still has: the previous one if it was kept,
        // otherwise none.
        EXPECT_EQ(cellAt(t, 0, 0).has_hyperlink(), tc.keepsPrevious);
        expectPagesIntact(t);
    }
}

TEST_F(TerminalPrintTest, GraphemeDataThatCannotGrowThePageIsAnError) {
    Terminal& t = make(200, 40);
    LogCapture log;
    // Switched off after make, so the terminal has its first page but cannot get a larger one when
    // the grapheme storage is full.
    pages.failAll(true);
    Status status;
    int printed = 0;
    // Stops at the first error. A default Status counts as ok, which lets the loop start, and 8000
    // rounds bound it if the storage never fills.
    for (; printed < 200 * 40 && status.ok(); ++printed) {
        // Walks 199 columns per row: round 200 prints at column 1 of row 1. Placing the cursor
        // each time keeps wrapping and scrolling, which could need new pages, out of the test.
        t.screen().cursorAbsolute(static_cast<uint16_t>(printed % 199),
                                  static_cast<uint16_t>(printed / 199 % 40));
        status = printAll(t, U"e\u0301\u0302\u0303\u0304\u0305");
    }
    // Restored before the checks, so a failed assertion cannot leave the allocator switched off.
    pages.failAll(false);
    EXPECT_EQ(status, Status(CoreError::outOfMemory));
    EXPECT_TRUE(log.has("screen", "grapheme append failed after capacity increase"));
    // The failed growth must not damage clusters stored earlier; the very first one is still
    // complete.
    EXPECT_EQ(graphemeAt(t, 0, 0), (std::vector<uint32_t>{0x301, 0x302, 0x303, 0x304, 0x305}));
    expectPagesIntact(t);
}

}  // namespace
}  // namespace zaririrovi::testing

namespace zaririrovi::testing {
namespace {

// A character widened by VS16 while protection is on: its tail takes the head's protection, so
// a protected erase takes both or neither and printing later loses nothing to the left.
TEST_F(TerminalPrintTest, AWidenedCharactersTailTakesItsHeadsProtection) {
    for (bool headProtected : {false, true}) {
        SCOPED_TRACE(headProtected ? "protected head" : "unprotected head");
        Terminal& t = make(10, 2);
        t.modes.set(Mode::graphemeClustering, true);
        t.screen().protection = ProtectionMode::dec;
        t.screen().cursor().protectedCells = headProtected;
        ASSERT_EQ(printAll(t, U"a\u2764"), Status::success());
        // Flipped between the heart and its VS16, so a tail that took the cursor's protection
        // instead of the head's would get the opposite value and be noticed.
        t.screen().cursor().protectedCells = !headProtected;
        ASSERT_EQ(printAll(t, U"\uFE0F"), Status::success());
        ASSERT_EQ(cellAt(t, 1, 0).width_kind(), WidthKind::wide);
        ASSERT_EQ(cellAt(t, 2, 0).width_kind(), WidthKind::spacerTail);
        EXPECT_EQ(cellAt(t, 2, 0).is_protected(), headProtected);

        t.eraseLine(EraseLineMode::complete, true);
        EXPECT_EQ(cellAt(t, 1, 0).codepoint() != 0, headProtected);
        // A tail left alone in column 2 would be dangerous for later text: printing onto a tail
        // clears the cell to its left, so writing 'z' there would remove the 'q' just printed in
        // column 1.
        EXPECT_EQ(cellAt(t, 2, 0).width_kind() == WidthKind::spacerTail, headProtected);
        expectPagesIntact(t);
        if (!headProtected) {
            // Text written where the erased pair stood stays whole.
            t.screen().cursorAbsolute(1, 0);
            t.screen().cursor().protectedCells = false;
            ASSERT_EQ(printAll(t, U"qz"), Status::success());
            EXPECT_EQ(cellAt(t, 1, 0).codepoint(), uint32_t{'q'});
            EXPECT_EQ(cellAt(t, 2, 0).codepoint(), uint32_t{'z'});
        }
        expectPagesIntact(t);
    }
}

}  // namespace
}  // namespace zaririrovi::testing
