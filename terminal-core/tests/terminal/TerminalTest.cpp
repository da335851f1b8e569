/*
 * Drives a Terminal through its public operations and checks the screen that results: cell text,
 * cursor, row flags, scrollback size and style references. The usual path is to build a small
 * terminal with make, fill its rows with letters, set the region and the cursor, run one operation
 * and compare screenText with literal rows in which a dot stands for a blank cell. Order matters
 * in that set-up, because the operation reads the region, the cursor position and the cursor style
 * as they are when it is called. Table-driven tests drop the fixture's terminal after a case, so
 * nothing carries over to the next.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/LogCapture.h"
#include "support/TerminalFixture.h"

namespace zaririrovi::testing {
namespace {

// One zero dimension is enough for a refusal: 0x5 and 5x0 are tried apart, so a check of a single
// dimension would not pass.
TEST_F(TerminalTest, InitRejectsZeroSizesAndBuildsThePrimaryScreen) {
    for (auto [cols, rows] : {std::pair<uint16_t, uint16_t>{0, 5}, {5, 0}}) {
        Terminal t(general, pages);
        TerminalOptions options;
        options.columns = cols;
        options.rows = rows;
        EXPECT_EQ(t.init(std::move(options)), Status(CoreError::invalidValue));
    }
    Terminal& t = make(80, 24);
    Screen& s = t.screen();
    EXPECT_EQ(&s, &t.primary());
    EXPECT_EQ(t.alternate(), nullptr);
    EXPECT_EQ(s.pages().totalRows(), 24u);
    EXPECT_EQ(s.pages().trackedPins().size(), 2u);  // viewport and cursor
    EXPECT_EQ(s.cursor().pin->node, s.pages().first());
    EXPECT_EQ(s.cursor().x, 0);
    EXPECT_EQ(s.cursor().y, 0);
    EXPECT_FALSE(s.noScrollback);
    EXPECT_EQ(t.modes.values, 0x64002204u);
    // full takes rows first and columns second, the reverse of make(80, 24).
    EXPECT_EQ(t.region, ScrollingRegion::full(24, 80));
    EXPECT_TRUE(t.tabstops.isSet(8));
    EXPECT_FALSE(t.tabstops.isSet(0));
}

// Walks the allocation failure through init: n grows by one per round, so the failure lands on a
// later allocation each time. Whichever step is hit, init has to report outOfMemory, and the
// half-built terminal is then destroyed at the end of the round.
TEST_F(TerminalTest, InitFailsCleanlyWithoutMemory) {
    for (size_t n = 0; n < 12; ++n) {
        general.failAfter(n);
        Terminal t(general, pages);
        TerminalOptions options;
        options.columns = 600;  // tab stops need storage too
        options.rows = 4;
        const Status status = t.init(std::move(options));
        // The limit is lifted as soon as init returns, so the checks and the destruction of t run
        // without it.
        general.failAfter(1000000);
        // The first n that lets init succeed ends the loop, since a larger budget would only
        // repeat that success.
        if (status.ok()) {
            break;
        }
        EXPECT_EQ(status, Status(CoreError::outOfMemory));
    }
}

// A cursor position is held in several forms at once: x and y, a pin into a page, and a direct
// cell pointer. The test moves the cursor and demands that all of them still name the same cell.
TEST_F(TerminalTest, CursorAbsoluteAndDownMoveThePin) {
    Terminal& t = make(10, 5);
    Screen& s = t.screen();
    struct Case {
        uint16_t x, y;
    };
    // The positions go forwards and backwards, through both far corners. The last one, column 5 of
    // row 1, is the start for cursorDown below.
    for (Case c : {Case{3, 2}, Case{9, 4}, Case{0, 0}, Case{5, 1}}) {
        s.cursorAbsolute(c.x, c.y);
        EXPECT_EQ(s.cursor().x, c.x);
        EXPECT_EQ(s.cursor().y, c.y);
        const std::optional<Point> p = s.pages().pointFromPin(PointTag::active, *s.cursor().pin);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->y, c.y);
        EXPECT_EQ(s.cursor().pin->x, c.x);
        // The cell pointer is compared by address, so a pointer left on the previous row would be
        // caught even if both cells had equal contents.
        EXPECT_EQ(s.cursor().cell, &s.activeRow(c.y).cells()[c.x]);
    }
    // Row 1 plus 3 gives row 4, the last of the five, and column 5 is kept.
    s.cursorDown(3);
    EXPECT_EQ(s.cursor().y, 4);
    EXPECT_EQ(s.cursor().x, 5);
    EXPECT_TRUE(s.activeRow(4).row().dirty());
}

// Style ids belong to one page. When the cursor crosses into another page its style must be
// released in the old page and registered in the new one, or the cursor would hold an id that
// means something else there.
TEST_F(TerminalTest, CursorStyleFollowsTheCursorIntoAnotherPage) {
    Terminal& t = make(10, 4);
    Screen& s = t.screen();
    // index scrolls only from the bottom of the region. From row 3, the last row, every call in
    // the loop adds a row instead of moving the cursor.
    s.cursorAbsolute(0, 3);
    // Scroll until the active area spans two pages.
    while (s.pages().first() == s.pages().last() ||
           s.pages().last()->rows() >= 4) {
        // The loop ends once the last page holds fewer than four rows. The active area has four,
        // so its bottom row is then in the last page and its top row in an earlier one.
        ASSERT_TRUE(t.index().ok());
    }
    const Style style = background(4);
    ASSERT_TRUE(s.setCursorStyle(style).ok());
    PageNode* lower = s.cursor().pin->node;
    // The cursor alone uses the style here, no cell does. That is why the lookup in this page can
    // fail once the cursor has left.
    ASSERT_TRUE(lower->access().lookupStyle(style).has_value());
    s.cursorAbsolute(2, 0);
    PageNode* upper = s.cursor().pin->node;
    ASSERT_NE(upper, lower);
    EXPECT_FALSE(lower->access().lookupStyle(style).has_value());
    ASSERT_TRUE(upper->access().lookupStyle(style).has_value());
    // The id has to be the one the upper page gave out; the style value itself is unchanged by the
    // move.
    EXPECT_EQ(*upper->access().lookupStyle(style), s.cursor().styleId);
    EXPECT_EQ(s.cursor().style, style);
    EXPECT_TRUE(s.pages().verifyStructure());
}

// One call of index: the region and cursor it starts from, and the screen, scrollback growth and
// cursor row it must leave.
struct IndexCase {
    const char* name;
    // Given as top, bottom, left, right, counted from zero and with both ends included: {0, 3, 0,
    // 4} is the whole 5x4 screen.
    ScrollingRegion region;
    uint16_t x, y;
    bool alternate;
    std::vector<std::string> rows;
    uint64_t grownRows;  // rows that went into the scrollback
    uint16_t cursorY;
};

// index moves the cursor down unless it stands on the bottom row of the region and between the
// side margins; there it scrolls the region instead. On the last row of the screen, outside the
// region, it does neither.
TEST_F(TerminalTest, IndexScrollsTheRegionOrMovesDown) {
    // With region rows 0-1 and the cursor on row 1, AAAAA goes into the scrollback, BBBBB moves to
    // row 0, row 1 becomes blank and CCCCC and DDDDD stay, so the total grows by one. With columns
    // 1-3 as margins only the middle moves: row 0 becomes ABBBA, and nothing reaches the
    // scrollback.
    const std::vector<IndexCase> cases = {
        {"middle moves down", {0, 3, 0, 4}, 0, 1, false, {"AAAAA", "BBBBB", "CCCCC", "DDDDD"}, 0, 2},
        {"full screen into scrollback", {0, 3, 0, 4}, 2, 3, false,
         {"BBBBB", "CCCCC", "DDDDD", "....."}, 1, 3},
        {"alternate screen drops the top", {0, 3, 0, 4}, 2, 3, true,
         {"BBBBB", "CCCCC", "DDDDD", "....."}, 0, 3},
        {"region rows 1-2", {1, 2, 0, 4}, 0, 2, false, {"AAAAA", "CCCCC", ".....", "DDDDD"}, 0, 2},
        {"region from the top keeps the rows below", {0, 1, 0, 4}, 0, 1, false,
         {"BBBBB", ".....", "CCCCC", "DDDDD"}, 1, 1},
        {"below the region on the last row", {0, 1, 0, 4}, 0, 3, false,
         {"AAAAA", "BBBBB", "CCCCC", "DDDDD"}, 0, 3},
        {"below the region moves down", {0, 1, 0, 4}, 0, 2, false,
         {"AAAAA", "BBBBB", "CCCCC", "DDDDD"}, 0, 3},
        {"bottom margin left of the left margin", {0, 3, 2, 4}, 1, 3, false,
         {"AAAAA", "BBBBB", "CCCCC", "DDDDD"}, 0, 3},
        {"left and right margins", {0, 3, 1, 3}, 2, 3, false,
         {"ABBBA", "BCCCB", "CDDDC", "D...D"}, 0, 3},
    };
    for (const IndexCase& c : cases) {
        SCOPED_TRACE(c.name);
        Terminal& t = make(5, 4);
        if (c.alternate) {
            ASSERT_TRUE(t.enterAlternateScreen().ok());
        }
        // Filled after the switch, so that the letters are on the screen under test and not on the
        // primary one.
        fillRows(t);
        t.region = c.region;
        t.screen().cursorAbsolute(c.x, c.y);
        // index must clear a pending wrap in every case, also where neither the text nor the
        // cursor moves.
        t.screen().cursor().pendingWrap = true;
        // Taken just before the call, so the difference counts the rows added by index and none
        // from the set-up.
        const uint64_t before = t.screen().pages().totalRows();
        ASSERT_TRUE(t.index().ok());
        EXPECT_EQ(screenText(t), c.rows);
        EXPECT_EQ(t.screen().pages().totalRows() - before, c.grownRows);
        EXPECT_EQ(t.screen().cursor().y, c.cursorY);
        EXPECT_EQ(t.screen().cursor().x, c.x);
        EXPECT_FALSE(t.screen().cursor().pendingWrap);
        EXPECT_TRUE(t.screen().pages().verifyStructure());
        // t refers to the terminal the fixture owns, so it dangles from here on and must not be
        // used before the next make.
        terminal.reset();
    }
}

TEST_F(TerminalTest, ScrollingFillsTheNewRowWithTheBackgroundColour) {
    // Full screen, a region from the top, a region in the middle (which used to stay
    // default-coloured) and the alternate screen: every new row takes the erase blank.
    const std::vector<std::pair<ScrollingRegion, bool>> cases = {
        {{0, 3, 0, 4}, false}, {{0, 1, 0, 4}, false}, {{1, 2, 0, 4}, false}, {{0, 3, 0, 4}, true}};
    for (const auto& [region, alternate] : cases) {
        Terminal& t = make(5, 4);
        if (alternate) {
            ASSERT_TRUE(t.enterAlternateScreen().ok());
        }
        fillRows(t);
        t.region = region;
        Screen& s = t.screen();
        // index scrolls only with the cursor on the bottom row of the region, and that same row is
        // where the blank one appears, in all four cases.
        s.cursorAbsolute(0, region.bottom);
        // The background of the cursor style is the source of the fill colour, so it is set before
        // index runs.
        ASSERT_TRUE(s.setCursorStyle(background(4)).ok());
        ASSERT_TRUE(t.index().ok());
        const Screen::RowRef row = s.activeRow(region.bottom);
        for (uint16_t x = 0; x < 5; ++x) {
            EXPECT_EQ(row.cells()[x], Cell::backgroundPalette(4)) << x;
        }
        // A row of coloured cells is not blank in the default sense. If the flag stayed set, code
        // relying on it could treat the row as default-coloured.
        EXPECT_FALSE(row.row().known_blank());
        terminal.reset();
    }
}

// Unlike index, scrollUp and scrollDown work on the region wherever the cursor is, and leave its
// position and pending wrap alone.
TEST_F(TerminalTest, ScrollUpAndDownKeepTheCursor) {
    struct Case {
        const char* name;
        ScrollingRegion region;
        bool down;
        uint16_t n;
        std::vector<std::string> rows;
    };
    // A count above the region height is cut to it: five rows down in region rows 1-2 blanks just
    // those two. In the last case columns 3-4 move down by one, so row 1 keeps BBB and gets AA.
    // The cursor, in column 2, is outside those margins, and the scroll still happens.
    const std::vector<Case> cases = {
        {"up full", {0, 3, 0, 4}, false, 2, {"CCCCC", "DDDDD", ".....", "....."}},
        {"up region", {1, 2, 0, 4}, false, 1, {"AAAAA", "CCCCC", ".....", "DDDDD"}},
        {"up margins", {0, 3, 1, 3}, false, 1, {"ABBBA", "BCCCB", "CDDDC", "D...D"}},
        {"down full", {0, 3, 0, 4}, true, 1, {".....", "AAAAA", "BBBBB", "CCCCC"}},
        {"down region", {1, 2, 0, 4}, true, 5, {"AAAAA", ".....", ".....", "DDDDD"}},
        {"down margins", {0, 3, 3, 4}, true, 1, {"AAA..", "BBBAA", "CCCBB", "DDDCC"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Terminal& t = make(5, 4);
        fillRows(t);
        t.region = c.region;
        t.screen().cursorAbsolute(2, 1);
        t.screen().cursor().pendingWrap = true;
        if (c.down) {
            t.scrollDown(c.n);
        } else {
            ASSERT_TRUE(t.scrollUp(c.n).ok());
        }
        EXPECT_EQ(screenText(t), c.rows);
        EXPECT_EQ(t.screen().cursor().x, 2);
        EXPECT_EQ(t.screen().cursor().y, 1);
        // The flag is still set, where index would have cleared it.
        EXPECT_TRUE(t.screen().cursor().pendingWrap);
        terminal.reset();
    }
}

// Insertion and deletion start at the cursor row and reach to the bottom of the region. They act
// only when the cursor is inside the region and its side margins and the count is not zero.
TEST_F(TerminalTest, InsertAndDeleteLines) {
    struct Case {
        const char* name;
        ScrollingRegion region;
        uint16_t x, y;
        bool insert;
        uint16_t n;
        std::vector<std::string> rows;
        // The cursor goes to the left margin when lines were moved, and keeps its column when the
        // call did nothing: 3 becomes 2 with a left margin of 2, but stays 3 for a count of 0.
        uint16_t cursorX;
    };
    // Inserting two lines at row 0 of region rows 0-2 pushes AAAAA to row 2 and drops BBBBB and
    // CCCCC, while DDDDD below the region stays. A count of 9 at row 2 is cut to the two rows that
    // are left.
    const std::vector<Case> cases = {
        {"DL 1", {0, 3, 0, 4}, 3, 1, false, 1, {"AAAAA", "CCCCC", "DDDDD", "....."}, 0},
        {"DL past the bottom", {0, 3, 0, 4}, 0, 2, false, 9, {"AAAAA", "BBBBB", ".....", "....."}, 0},
        {"IL 1", {0, 3, 0, 4}, 0, 1, true, 1, {"AAAAA", ".....", "BBBBB", "CCCCC"}, 0},
        {"IL in region", {0, 2, 0, 4}, 0, 0, true, 2, {".....", ".....", "AAAAA", "DDDDD"}, 0},
        {"DL with a left margin", {0, 3, 2, 4}, 3, 0, false, 1, {"AABBB", "BBCCC", "CCDDD", "DD..."}, 2},
        {"IL outside the region", {1, 2, 0, 4}, 0, 3, true, 1, {"AAAAA", "BBBBB", "CCCCC", "DDDDD"}, 0},
        {"DL left of the margin", {0, 3, 2, 4}, 1, 0, false, 1, {"AAAAA", "BBBBB", "CCCCC", "DDDDD"}, 1},
        {"DL 0", {0, 3, 0, 4}, 3, 0, false, 0, {"AAAAA", "BBBBB", "CCCCC", "DDDDD"}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Terminal& t = make(5, 4);
        fillRows(t);
        t.screen().activeRow(0).row().set_soft_wrapped(true);
        t.region = c.region;
        t.screen().cursorAbsolute(c.x, c.y);
        if (c.insert) {
            t.insertLines(c.n);
        } else {
            t.deleteLines(c.n);
        }
        EXPECT_EQ(screenText(t), c.rows);
        EXPECT_EQ(t.screen().cursor().x, c.cursorX);
        EXPECT_EQ(t.screen().cursor().y, c.y);
        terminal.reset();
    }
}

// Rows cannot simply be reordered within one page when the active area spans two: their contents
// have to be copied across, together with whatever those cells refer to in their page.
TEST_F(TerminalTest, LineOperationsAcrossAPageBoundary) {
    Terminal& t = make(5, 4);
    Screen& s = t.screen();
    s.cursorAbsolute(0, 3);
    // Exactly two rows in the last page put the boundary in the middle of the four active rows:
    // rows 0 and 1 above it, 2 and 3 below.
    while (s.pages().first() == s.pages().last() || s.pages().last()->rows() != 2) {
        ASSERT_TRUE(t.index().ok());
    }
    fillRows(t);
    ASSERT_NE(s.activeRow(1).node, s.activeRow(2).node);
    ASSERT_TRUE(s.setCursorStyle(background(3)).ok());
    // The style was set while the cursor was elsewhere; the move to row 0 happens with the style
    // in place, so the operations start in the upper page with a styled cursor.
    s.cursorAbsolute(1, 0);
    // CCCCC has to cross from row 2 in the lower page to row 1 in the upper one.
    t.deleteLines(1);
    EXPECT_EQ(screenText(t), (std::vector<std::string>{"BBBBB", "CCCCC", "DDDDD", "....."}));
    EXPECT_EQ(s.activeRow(3).cells()[0], Cell::backgroundPalette(3));
    // The opposite direction: BBBBB and CCCCC leave the upper page for rows 2 and 3, and DDDDD
    // falls off the bottom.
    t.insertLines(2);
    EXPECT_EQ(screenText(t), (std::vector<std::string>{".....", ".....", "BBBBB", "CCCCC"}));
    // After all the copying, the cursor's id must still be the one under which its own page knows
    // the style.
    EXPECT_EQ(s.cursor().styleId, *s.cursor().pin->node->access().lookupStyle(background(3)));
    // With side margins just columns 1-3 of rows 1-3 move. Row 1 takes the middle of BBBBB and
    // becomes .BBB., while its outer columns keep their blanks.
    t.region = {0, 3, 1, 3};
    s.cursorAbsolute(1, 1);
    t.deleteLines(1);
    EXPECT_EQ(screenText(t), (std::vector<std::string>{".....", ".BBB.", "BCCCB", "C...C"}));
    EXPECT_TRUE(s.pages().verifyStructure());
}

// With side margins only part of a row moves, so the wrap flag, which describes the whole row,
// must stay where it is.
TEST_F(TerminalTest, DeleteLinesWithMarginsKeepsWrapFlags) {
    Terminal& t = make(5, 4);
    fillRows(t);
    t.screen().activeRow(1).row().set_soft_wrapped(true);
    t.region = {0, 3, 2, 4};
    t.screen().cursorAbsolute(2, 0);
    t.deleteLines(1);
    EXPECT_TRUE(t.screen().activeRow(1).row().soft_wrapped());
}

// One editing call on the row ABCDEF, six columns wide.
struct CharCase {
    const char* name;
    int op;  // 0 ICH, 1 DCH, 2 ECH, 3 EL right, 4 EL left, 5 EL complete
    uint16_t x;
    // Read by ICH, DCH and ECH alone; the EL cases pass 0 as filler.
    uint16_t n;
    // Both margins are included, so 0 and 5 are the full width.
    uint16_t left, right;
    const char* result;
};

// ICH and DCH shift text between the cursor and the right margin and do nothing left of the left
// margin. ECH and EL blank cells in place and pay no heed to margins.
TEST_F(TerminalTest, CharacterEditing) {
    // ICH 1 at column 1 with right margin 3 gives A.BCEF: B and C move right, D is pushed out at
    // the margin, E and F stay. DCH 1 there gives ACD.EF, the blank entering at column 3. ECH
    // takes 0 as 1, DCH takes 0 as nothing, and EL left includes the cursor's own cell.
    const std::vector<CharCase> cases = {
        {"ICH 2", 0, 1, 2, 0, 5, "A..BCD"},
        {"ICH past the margin", 0, 5, 9, 0, 5, "ABCDE."},
        {"ICH inside margins", 0, 1, 1, 0, 3, "A.BCEF"},
        {"ICH left of margin", 0, 0, 1, 1, 5, "ABCDEF"},
        {"DCH 2", 1, 1, 2, 0, 5, "ADEF.."},
        {"DCH too many", 1, 2, 50, 0, 5, "AB...."},
        {"DCH inside margins", 1, 1, 1, 0, 3, "ACD.EF"},
        {"DCH 0", 1, 1, 0, 0, 5, "ABCDEF"},
        {"ECH 0 erases one", 2, 2, 0, 0, 5, "AB.DEF"},
        {"ECH 3", 2, 2, 3, 0, 5, "AB...F"},
        {"ECH ignores margins", 2, 4, 9, 0, 2, "ABCD.."},
        {"EL right", 3, 2, 0, 0, 5, "AB...."},
        {"EL left", 4, 2, 0, 0, 5, "...DEF"},
        {"EL complete", 5, 2, 0, 0, 5, "......"},
    };
    for (const CharCase& c : cases) {
        SCOPED_TRACE(c.name);
        Terminal& t = make(6, 2);
        put(t, 0, 0, "ABCDEF");
        t.region.left = c.left;
        t.region.right = c.right;
        t.screen().cursorAbsolute(c.x, 0);
        switch (c.op) {
            case 0: t.insertBlanks(c.n); break;
            case 1: t.deleteChars(c.n); break;
            case 2: t.eraseChars(c.n); break;
            case 3: t.eraseLine(EraseLineMode::right, false); break;
            case 4: t.eraseLine(EraseLineMode::left, false); break;
            default: t.eraseLine(EraseLineMode::complete, false); break;
        }
        EXPECT_EQ(text(t, 0), c.result);
        // A row whose text changed has to be marked for redrawing. Cases that leave the text alone
        // are not held to either value.
        if (std::string_view(c.result) != "ABCDEF") {
            EXPECT_TRUE(t.screen().activeRow(0).row().dirty());
        }
        terminal.reset();
    }
}

// A wide character takes two cells, a left half and a spacer tail. An edit that touches one half
// has to blank the other too, or a half without its partner would remain.
TEST_F(TerminalTest, WideCharactersAreNotSplit) {
    // Writes the pair straight into row 0, without printing, so x + 1 must still be inside the
    // row.
    auto wide = [](Terminal& t, uint16_t x) {
        Cell* cells = t.screen().activeRow(0).cells();
        cells[x] = Cell::text('W');
        cells[x].set_width_kind(WidthKind::wide);
        cells[x + 1] = Cell{};
        cells[x + 1].set_width_kind(WidthKind::spacerTail);
    };
    {
        // ICH on the right half erases the character first.
        Terminal& t = make(6, 2);
        put(t, 0, 0, "AB..EF");
        wide(t, 2);
        t.screen().cursorAbsolute(3, 0);
        // The character in columns 2-3 is blanked first, giving AB..EF; the inserted blank at
        // column 3 then moves the rest right and F falls off.
        t.insertBlanks(1);
        EXPECT_EQ(text(t, 0), "AB...E");
        terminal.reset();
    }
    {
        // ECH ending on a left half erases its right half too.
        Terminal& t = make(6, 2);
        put(t, 0, 0, "AB..EF");
        wide(t, 2);
        t.screen().cursorAbsolute(1, 0);
        // Columns 1 and 2 are asked for, but column 2 is the left half, so column 3 goes as well.
        t.eraseChars(2);
        EXPECT_EQ(text(t, 0), "A...EF");
        // The text alone would not tell a blank from a leftover tail, so the width kind is checked
        // too.
        EXPECT_EQ(t.screen().activeRow(0).cells()[3].width_kind(), WidthKind::narrow);
        terminal.reset();
    }
    {
        // DCH with a wide character across the right margin erases it.
        Terminal& t = make(6, 2);
        put(t, 0, 0, "ABC..F");
        wide(t, 3);
        // The margin at column 3 separates the two halves in columns 3 and 4. Only the left one
        // could move, so the character is erased; the shift then gives BC and blanks, with F
        // untouched.
        t.region.right = 3;
        t.screen().cursorAbsolute(0, 0);
        t.deleteChars(1);
        EXPECT_EQ(text(t, 0), "BC...F");
        terminal.reset();
    }
}

// Erasing to the right removes the end of the row, through which the text ran on to the next one,
// so the link is cut. Erasing to the left leaves that end in place.
TEST_F(TerminalTest, EraseLineRightUnwrapsAndLeftKeepsTheWrap) {
    for (EraseLineMode mode : {EraseLineMode::right, EraseLineMode::left}) {
        Terminal& t = make(5, 3);
        fillRows(t);
        t.screen().activeRow(0).row().set_soft_wrapped(true);
        // A wrap is recorded on both rows, as a flag on the upper one and its counterpart on the
        // lower one. They have to change together.
        t.screen().activeRow(1).row().set_continues_previous(true);
        t.screen().cursorAbsolute(2, 0);
        t.eraseLine(mode, false);
        const bool unwrapped = mode == EraseLineMode::right;
        EXPECT_EQ(t.screen().activeRow(0).row().soft_wrapped(), !unwrapped);
        EXPECT_EQ(t.screen().activeRow(1).row().continues_previous(), !unwrapped);
        terminal.reset();
    }
}

// The mode must leave the text and the pending wrap untouched and be visible through its log
// message alone.
TEST_F(TerminalTest, EraseLineWithoutAnImplementedModeOnlyLogs) {
    LogCapture log;
    Terminal& t = make(5, 2);
    put(t, 0, 0, "ABCDE");
    t.screen().cursorAbsolute(1, 0);
    t.screen().cursor().pendingWrap = true;
    t.eraseLine(EraseLineMode::rightUnlessPendingWrap, false);
    EXPECT_EQ(text(t, 0), "ABCDE");
    EXPECT_TRUE(t.screen().cursor().pendingWrap);
    EXPECT_TRUE(log.has("terminal", "unimplemented erase line mode: right_unless_pending_wrap"));
}

// Both partial modes include the cursor's cell: from column 2 of row 1, below leaves BB... and
// above leaves ...BB.
TEST_F(TerminalTest, EraseDisplayModes) {
    struct Case {
        const char* name;
        EraseDisplayMode mode;
        std::vector<std::string> rows;
    };
    const std::vector<Case> cases = {
        {"below", EraseDisplayMode::below, {"AAAAA", "BB...", ".....", "....."}},
        {"above", EraseDisplayMode::above, {".....", "...BB", "CCCCC", "DDDDD"}},
        {"complete", EraseDisplayMode::complete, {".....", ".....", ".....", "....."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Terminal& t = make(5, 4);
        fillRows(t);
        t.screen().cursorAbsolute(2, 1);
        // A pending wrap does not shift the starting point: below still begins at column 2 and not
        // on the next row.
        t.screen().cursor().pendingWrap = true;
        t.eraseDisplay(c.mode, false);
        EXPECT_EQ(screenText(t), c.rows);
        terminal.reset();
    }
}

// A protected cell survives when the erase is selective or when the screen is in ISO mode. In DEC
// mode an ordinary erase removes it.
TEST_F(TerminalTest, ProtectedCellsSurviveSelectiveAndIsoErases) {
    struct Case {
        const char* name;
        ProtectionMode protection;
        bool selective;
        bool kept;
    };
    const std::vector<Case> cases = {
        {"DECSED", ProtectionMode::dec, true, true},
        {"ED in DEC mode", ProtectionMode::dec, false, false},
        {"ED in ISO mode", ProtectionMode::iso, false, true},
        {"ED unprotected", ProtectionMode::off, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int op = 0; op < 3; ++op) {  // ED complete, EL complete, ECH
            if (op == 2 && c.selective) {
                continue;  // ECH has no selective form
            }
            Terminal& t = make(5, 2);
            fillRows(t);
            // Protection is stored in the cell, and the mode set next decides whether an ordinary
            // erase honours it.
            t.screen().activeRow(0).cells()[2].set_protected(true);
            t.screen().protection = c.protection;
            t.screen().cursorAbsolute(0, 0);
            if (op == 0) {
                t.eraseDisplay(EraseDisplayMode::complete, c.selective);
            } else if (op == 1) {
                t.eraseLine(EraseLineMode::complete, c.selective);
            } else {
                t.eraseChars(5);
            }
            EXPECT_EQ(text(t, 0), c.kept ? "..A.." : ".....") << op;
            terminal.reset();
        }
    }
}

// Follows the row count through three erases: 3 rows plus 2 from index make 5, erasing the
// scrollback leaves 3, and the scroll clear adds 1.
TEST_F(TerminalTest, EraseScrollbackAndScrollClear) {
    Terminal& t = make(5, 3);
    Screen& s = t.screen();
    fillRows(t);
    s.cursorAbsolute(0, 2);
    ASSERT_TRUE(t.index().ok());
    ASSERT_TRUE(t.index().ok());
    EXPECT_EQ(s.pages().totalRows(), 5u);
    t.eraseDisplay(EraseDisplayMode::scrollback, false);
    EXPECT_EQ(s.pages().totalRows(), 3u);
    EXPECT_EQ(screenText(t), (std::vector<std::string>{"CCCCC", ".....", "....."}));

    // Scroll clear moves everything up to the last text into the scrollback.
    t.eraseDisplay(EraseDisplayMode::scrollClear, false);
    // CCCCC on row 0 is the last text, so one row moves up and not the whole screen of three.
    EXPECT_EQ(s.pages().totalRows(), 4u);
    EXPECT_EQ(screenText(t), (std::vector<std::string>{".....", ".....", "....."}));
    EXPECT_EQ(s.cursor().y, 1);  // the cursor's row went up with the text

    // On a blank screen it changes nothing but the pending wrap.
    s.cursor().pendingWrap = true;
    t.eraseDisplay(EraseDisplayMode::scrollClear, false);
    EXPECT_EQ(s.pages().totalRows(), 4u);
    EXPECT_FALSE(s.cursor().pendingWrap);
}

// With a prompt on the screen, a complete erase of the primary screen first moves its 3 rows into
// the scrollback. The alternate screen keeps no scrollback, so its row count stays the same.
TEST_F(TerminalTest, EraseCompleteAtAPromptKeepsTheOutput) {
    for (bool alternate : {false, true}) {
        Terminal& t = make(5, 3);
        if (alternate) {
            ASSERT_TRUE(t.enterAlternateScreen().ok());
        }
        fillRows(t);
        // Two marks are set: the row says where the prompt is, and the screen-wide flag says that
        // one has been seen.
        t.screen().activeRow(2).row().set_prompt_kind(PromptKind::prompt);
        t.screen().promptSeen = true;
        const uint64_t before = t.screen().pages().totalRows();
        t.eraseDisplay(EraseDisplayMode::complete, false);
        EXPECT_EQ(t.screen().pages().totalRows() - before, alternate ? 0u : 3u);
        EXPECT_EQ(screenText(t), (std::vector<std::string>{".....", ".....", "....."}));
        terminal.reset();
    }
}

// Puts non-default values into the modes, region, tab stops, cursor style, scrollback and active
// screen, then expects one call to undo them all.
TEST_F(TerminalTest, FullResetDropsTheAlternateScreenAndRestoresDefaults) {
    Terminal& t = make(5, 3);
    fillRows(t);
    t.primary().cursorAbsolute(0, 2);
    ASSERT_TRUE(t.index().ok());
    ASSERT_TRUE(t.primary().setCursorStyle(background(2)).ok());
    ASSERT_TRUE(t.enterAlternateScreen().ok());
    // Entering the alternate screen carries the cursor style over from the primary one.
    EXPECT_EQ(t.screen().cursor().style, background(2));
    t.modes.set(Mode::origin, true);
    t.region = {1, 2, 0, 4};
    t.tabstops.clearAll();
    t.fullReset();
    EXPECT_FALSE(t.alternateActive());
    EXPECT_EQ(t.alternate(), nullptr);
    // Dropping the alternate screen moves its generation on to 1, while that of the primary
    // screen, which stays in use, remains 0.
    EXPECT_EQ(t.generation(1), 1u);
    EXPECT_EQ(t.generation(0), 0u);
    EXPECT_EQ(t.modes.values, 0x64002204u);
    EXPECT_EQ(t.region, ScrollingRegion::full(3, 5));
    EXPECT_TRUE(t.tabstops.isSet(0) == false);
    Screen& s = t.screen();
    EXPECT_EQ(s.cursor().x, 0);
    EXPECT_EQ(s.cursor().y, 0);
    EXPECT_EQ(s.cursor().styleId, 0);
    EXPECT_EQ(s.cursor().style, Style{});
    // The row that index had added to the scrollback is gone too: 4 rows are back to 3.
    EXPECT_EQ(s.pages().totalRows(), 3u);
    EXPECT_EQ(screenText(t), (std::vector<std::string>{".....", ".....", "....."}));
    EXPECT_TRUE(t.flags.test(TerminalFlags::screenChangedBit));
}

}  // namespace
}  // namespace zaririrovi::testing
