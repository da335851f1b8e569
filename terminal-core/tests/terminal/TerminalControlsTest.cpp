// Cursor motion, margins, column editing, tab controls, cursor style, SGR and soft reset on a
// real terminal.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "reply/RectangleChecksum.h"
#include "stream/KittyKeyboardFlags.h"
#include "support/CsiTestSupport.h"
#include "support/TerminalFixture.h"
#include "terminal/Terminal.h"

namespace zaririrovi::testing {
namespace {

// Gives the tests one way to read the cursor that also checks its cached state, so each position
// check also catches a pin or cell pointer left behind by a move.
class TerminalControlsTest : public TerminalTest {
protected:
    // The cursor's position, checked against its pin and cell cache.
    static std::pair<uint16_t, uint16_t> at(Terminal& t) {
        const ScreenCursor& cursor = t.screen().cursor();
        // Looks the row up afresh from the cursor's row number, which makes it an independent
        // measure for the cached pin and cell.
        const Screen::RowRef ref = t.screen().activeRow(cursor.y);
        EXPECT_EQ(cursor.pin->node, ref.node);
        EXPECT_EQ(cursor.pin->y, ref.y);
        EXPECT_EQ(cursor.pin->x, cursor.x);
        // Compares addresses, not contents, so a pointer to an equal-looking blank in another row
        // still fails.
        EXPECT_EQ(cursor.cell, &ref.cells()[cursor.x]);
        return {cursor.x, cursor.y};
    }
};

using Pos = std::pair<uint16_t, uint16_t>;  // column, row; 0-based

TEST_F(TerminalControlsTest, CursorPositionClampsAndFollowsOriginMode) {
    struct Case {
        bool origin;
        uint16_t row, column;
        Pos expected;
    };
    // Region rows 5-10, columns 11-40 (1-based) for the origin cases.
    const Case cases[] = {
        {false, 30, 100, {79, 23}}, {false, 0, 0, {0, 0}},     {false, 5, 1, {0, 4}},
        {false, 1, 7, {6, 0}},      {false, 65535, 65535, {79, 23}},
        {true, 1, 1, {10, 4}},      {true, 99, 99, {39, 9}},   {true, 0, 0, {10, 4}},
        {true, 65535, 65535, {39, 9}}, {true, 3, 4, {13, 6}},
    };
    for (const Case& c : cases) {
        Terminal& t = make(80, 24);
        // The region is set in the non-origin cases as well, to show that they clamp to the screen
        // and ignore it.
        t.region = ScrollingRegion{4, 9, 10, 39};
        t.modes.set(Mode::origin, c.origin);
        // Set beforehand so the check below proves that positioning drops it, even when the cursor
        // ends where it started.
        t.screen().cursor().pendingWrap = true;
        t.setCursorPos(c.row, c.column);
        EXPECT_EQ(at(t), c.expected) << c.origin << " " << c.row << ";" << c.column;
        EXPECT_FALSE(t.screen().cursor().pendingWrap);
    }
}

TEST_F(TerminalControlsTest, CursorPositionOnTheSameRowMovesInPlaceAcrossPages) {
    // Enough rows that the active area spans more than one page.
    Terminal& t = make(20, 600);
    // The first, a middle and the last row, so that the same-row moves happen in different pages.
    for (uint16_t y : {uint16_t{0}, uint16_t{299}, uint16_t{599}}) {
        t.setCursorPos(static_cast<uint16_t>(y + 1), 15);
        EXPECT_EQ(at(t), Pos(14, y));
        // The row is unchanged here, so only the column, the pin's x and the cell pointer may
        // move. The position check confirms that the pin still names the right page and row.
        t.setCursorPos(static_cast<uint16_t>(y + 1), 3);
        EXPECT_EQ(at(t), Pos(2, y));
        t.cursorToColumn(20);
        EXPECT_EQ(at(t), Pos(19, y));
    }
}

TEST_F(TerminalControlsTest, RelativeMotionStopsAtTheMarginItIsInside) {
    enum class Op { up, down, right, rowAbs, rowRel, colRel, column };
    struct Case {
        const char* name;
        Op op;
        uint16_t n;
        Pos start;
        bool origin;
        Pos expected;
    };
    // 20 x 10 with region rows 2-7, columns 5-14 (0-based).
    const Case cases[] = {
        {"CUU 0 counts as 1", Op::up, 0, {3, 5}, false, {3, 4}},
        {"CUU stops at the top margin", Op::up, 100, {3, 5}, false, {3, 2}},
        {"CUU above the top margin stops at row 0", Op::up, 100, {3, 1}, false, {3, 0}},
        {"CUD stops at the bottom margin", Op::down, 100, {3, 5}, false, {3, 7}},
        {"CUD below the bottom margin stops at the last row", Op::down, 100, {3, 8}, false, {3, 9}},
        {"CUF stops at the right margin", Op::right, 100, {6, 5}, false, {14, 5}},
        {"CUF right of the margin stops at the last column", Op::right, 100, {16, 5}, false, {19, 5}},
        {"CUF 0 counts as 1", Op::right, 0, {6, 5}, false, {7, 5}},
        {"VPA keeps the column", Op::rowAbs, 9, {6, 5}, false, {6, 8}},
        {"VPA in origin mode", Op::rowAbs, 2, {6, 5}, true, {6, 3}},
        {"VPR 0 moves nothing", Op::rowRel, 0, {6, 5}, false, {6, 5}},
        {"VPR saturates and clamps", Op::rowRel, 65535, {6, 5}, false, {6, 9}},
        {"VPR in origin mode clamps to the region", Op::rowRel, 50, {6, 5}, true, {6, 7}},
        {"HPR moves right", Op::colRel, 4, {6, 5}, false, {10, 5}},
        {"HPR saturates and clamps", Op::colRel, 65535, {6, 5}, false, {19, 5}},
        {"HPR left of the margin in origin mode", Op::colRel, 1, {2, 5}, true, {6, 5}},
        {"CHA keeps the row", Op::column, 12, {6, 5}, false, {11, 5}},
        {"CHA in origin mode above the region", Op::column, 1, {6, 0}, true, {5, 2}},
    };
    for (const Case& c : cases) {
        Terminal& t = make(20, 10);
        // Assigned directly because the margin setters would also home the cursor.
        t.region = ScrollingRegion{2, 7, 5, 14};
        // Takes screen coordinates, whatever the origin mode, so a case can start outside the
        // region.
        t.screen().cursorAbsolute(c.start.first, c.start.second);
        t.modes.set(Mode::origin, c.origin);
        // Cleared by each of these operations, also by a relative move of 0 that leaves the cursor
        // in place.
        t.screen().cursor().pendingWrap = true;
        switch (c.op) {
            case Op::up: t.cursorUp(c.n); break;
            case Op::down: t.cursorDown(c.n); break;
            case Op::right: t.cursorRight(c.n); break;
            case Op::rowAbs: t.cursorRowAbsolute(c.n); break;
            case Op::rowRel: t.cursorRowRelative(c.n); break;
            case Op::colRel: t.cursorColumnRelative(c.n); break;
            case Op::column: t.cursorToColumn(c.n); break;
        }
        EXPECT_EQ(at(t), c.expected) << c.name;
        EXPECT_FALSE(t.screen().cursor().pendingWrap) << c.name;
    }
}

TEST_F(TerminalControlsTest, BackTabStopsAtStopsAndTheLimit) {
    struct Case {
        uint16_t n;
        uint16_t from;
        bool origin;
        uint16_t expected;
    };
    // From 20 two steps go through 16 to 8. A start on stop 16 moves on to 8, since the search is
    // strictly to the left. When stops run out the cursor goes to column 0, or to the left margin
    // in origin mode: three steps from 20 pass 16 and 8 and end at 5.
    const Case cases[] = {
        {2, 20, false, 8},  {1, 20, false, 16}, {1, 16, false, 8}, {5, 20, false, 0},
        {0, 20, false, 20}, {1, 3, false, 0},   {3, 20, true, 5},  {65535, 79, false, 0},
    };
    for (const Case& c : cases) {
        Terminal& t = make(80, 5);
        // Only the left margin is narrowed, and without origin mode it must not hold the cursor
        // back.
        t.region.left = 5;
        t.screen().cursorAbsolute(c.from, 1);
        t.modes.set(Mode::origin, c.origin);
        t.screen().cursor().pendingWrap = true;
        t.cursorBackTab(c.n);
        EXPECT_EQ(at(t), Pos(c.expected, 1)) << c.n << " from " << c.from;
        // Pending wrap goes only when the cursor moved.
        EXPECT_EQ(t.screen().cursor().pendingWrap, c.expected == c.from);
    }
}

// The edit starts at the cursor's column but covers every row of the region, including rows above
// the cursor.
TEST_F(TerminalControlsTest, ColumnEditingShiftsEveryRowOfTheRegion) {
    struct Case {
        const char* name;
        bool insert;
        uint16_t n;
        Pos cursor;
        std::vector<std::string> expected;
    };
    // 8 x 6, region rows 1-4 and columns 1-5 (0-based).
    const Case cases[] = {
        {"DECDC 3", false, 3, {2, 3},
         {"AAAAAAAA", "BBB...BB", "CCC...CC", "DDD...DD", "EEE...EE", "FFFFFFFF"}},
        {"DECIC 2", true, 2, {2, 1},
         {"AAAAAAAA", "BB..BBBB", "CC..CCCC", "DD..DDDD", "EE..EEEE", "FFFFFFFF"}},
        {"cursor left of the margins", true, 2, {0, 2},
         {"AAAAAAAA", "BBBBBBBB", "CCCCCCCC", "DDDDDDDD", "EEEEEEEE", "FFFFFFFF"}},
        {"cursor below the region", false, 2, {2, 5},
         {"AAAAAAAA", "BBBBBBBB", "CCCCCCCC", "DDDDDDDD", "EEEEEEEE", "FFFFFFFF"}},
        {"more than the room", false, 100, {4, 4},
         {"AAAAAAAA", "BBBB..BB", "CCCC..CC", "DDDD..DD", "EEEE..EE", "FFFFFFFF"}},
    };
    for (const Case& c : cases) {
        Terminal& t = make(8, 6);
        fillRows(t);
        t.region = ScrollingRegion{1, 4, 1, 5};
        t.screen().cursorAbsolute(c.cursor.first, c.cursor.second);
        t.screen().cursor().pendingWrap = true;
        // Repeats the region assigned above in numbers, so the two must be changed together. With
        // the cursor outside on either axis, the edit does nothing at all.
        const bool inside = c.cursor.first >= 1 && c.cursor.first <= 5 &&
                            c.cursor.second >= 1 && c.cursor.second <= 4;
        if (c.insert) {
            t.insertColumns(c.n);
        } else {
            t.deleteColumns(c.n);
        }
        for (uint16_t y = 0; y < 6; ++y) {
            EXPECT_EQ(text(t, y), c.expected[y]) << c.name << " row " << y;
        }
        // The edit leaves the cursor where it was, and pending wrap is dropped only if the edit
        // took place.
        EXPECT_EQ(at(t), c.cursor) << c.name;
        EXPECT_EQ(t.screen().cursor().pendingWrap, !inside) << c.name;
    }
}

// Column edits on styled rows: the cells pushed off the edge give their styles back, the moved
// cells keep theirs, the blanks take the cursor's background, and the page's counts stay right.
TEST_F(TerminalControlsTest, ColumnEditingKeepsStylesCounted) {
    struct Case {
        const char* name;
        bool insert;
        std::vector<std::string> expected;
        uint16_t styledFrom;  // first styled column of row 2 after the edit
    };
    // Styles start on columns 4 to 7. Inserting 2 at column 2 moves them to 6 and up and pushes
    // the last two off the edge; deleting 2 moves them to start at 2.
    const Case cases[] = {
        {"DECIC 2", true, {"AA..AAAA", "BB..BBBB", "CC..CCCC"}, 6},
        {"DECDC 2", false, {"AAAAAA..", "BBBBBB..", "CCCCCC.."}, 2},
    };
    for (const Case& c : cases) {
        Terminal& t = make(8, 3);
        fillRows(t);
        // This is the row below the cursor's, so the check covers a row that is edited only
        // because it belongs to the region.
        const Screen::RowRef ref = t.screen().activeRow(2);
        Page& page = ref.page();
        for (uint16_t x = 4; x < 8; ++x) {
            // Each cell gets a style of its own, so losing or keeping the wrong one cannot be
            // hidden by a shared id.
            Result<uint16_t> id = page.addStyle(background(static_cast<uint8_t>(x)));
            ASSERT_TRUE(id.ok());
            ref.cells()[x].set_style_id(*id);
        }
        // The ids were written straight into the cells, so the row's flag is set by hand to agree
        // with them.
        ref.row().set_has_styles(true);
        t.screen().cursor().style = background(9);
        t.screen().cursorAbsolute(2, 1);
        if (c.insert) {
            t.insertColumns(2);
        } else {
            t.deleteColumns(2);
        }
        EXPECT_EQ(screenText(t), c.expected) << c.name;
        // The page recounts its own bookkeeping here, which catches a style still counted for a
        // dropped cell or no longer counted for a moved one.
        EXPECT_EQ(page.verifyIntegrity(), Status::success()) << c.name;
        const Cell* cells = t.screen().activeRow(2).cells();
        // The first blank column: the cursor's column after an insert, and the first of the two at
        // the right edge after a delete.
        const uint16_t blank = c.insert ? 2 : 6;
        // The raw comparison requires a cell holding just the background colour, with nothing left
        // from the old content.
        EXPECT_EQ(cells[blank].raw, Cell::backgroundPalette(9).raw) << c.name;
        EXPECT_NE(cells[c.styledFrom].style_id(), 0u) << c.name;
        // Together with the check before it, this pins the exact column where the styles begin, so
        // a shift by one too few or too many fails.
        EXPECT_EQ(cells[c.styledFrom - 1].style_id(), 0u) << c.name;
    }
}

TEST_F(TerminalControlsTest, MarginsAreCheckedAndHomeTheCursor) {
    struct Case {
        const char* name;
        bool leftRight;  // DECSLRM, else DECSTBM
        bool mode69;
        uint16_t first, last;
        ScrollingRegion expected;
        bool homed;
    };
    const ScrollingRegion full{0, 9, 0, 19};
    // Parameters are 1-based and 0 selects the screen edge, so 2 and 8 become rows 1 to 7. A far
    // limit past the screen is clamped, but a pair whose first is not below its last is refused,
    // and then neither the region nor the cursor changes. A top of 65535 is refused for that
    // reason.
    const Case cases[] = {
        {"top not below bottom", false, false, 5, 5, full, false},
        {"defaults", false, false, 0, 0, full, true},
        {"rows 2-8", false, false, 2, 8, {1, 7, 0, 19}, true},
        {"bottom past the screen", false, false, 3, 300, {2, 9, 0, 19}, true},
        {"top past the screen", false, false, 65535, 0, full, false},
        {"DECSLRM without mode 69", true, false, 2, 10, full, false},
        {"DECSLRM columns 2-10", true, true, 2, 10, {0, 9, 1, 9}, true},
        {"DECSLRM right past the screen", true, true, 0, 999, full, true},
        {"DECSLRM left not left of right", true, true, 7, 3, full, false},
    };
    for (const Case& c : cases) {
        Terminal& t = make(20, 10);
        t.modes.set(Mode::leftRightMargins, c.mode69);
        // Starts away from the corner so that homing can be told from a refused request.
        t.screen().cursorAbsolute(6, 6);
        if (c.leftRight) {
            t.setLeftAndRightMargin(c.first, c.last);
        } else {
            t.setTopAndBottomMargin(c.first, c.last);
        }
        EXPECT_EQ(t.region, c.expected) << c.name;
        EXPECT_EQ(at(t), c.homed ? Pos(0, 0) : Pos(6, 6)) << c.name;
    }
}

TEST_F(TerminalControlsTest, MarginsHomeToTheRegionInOriginModeAndResetLeftRight) {
    Terminal& t = make(20, 10);
    t.modes.set(Mode::origin, true);
    t.modes.set(Mode::leftRightMargins, true);
    // Each accepted margin change homes the cursor to the region's corner: rows 3 to 6 give row 2,
    // and columns 4 to 12 then give column 3.
    t.setTopAndBottomMargin(3, 6);
    EXPECT_EQ(at(t), Pos(0, 2));
    t.setLeftAndRightMargin(4, 12);
    EXPECT_EQ(at(t), Pos(3, 2));
    t.screen().cursorAbsolute(8, 4);
    // Only the columns return to full width. The rows stay 2 to 5, so home is row 2 and not row 0.
    t.resetLeftAndRightMargins();
    EXPECT_EQ(t.region, (ScrollingRegion{2, 5, 0, 19}));
    EXPECT_EQ(at(t), Pos(0, 2));

    // With a single column, the full width runs from 0 to 0, which is not a left edge below a
    // right edge. The cursor therefore stays on row 2 instead of being homed.
    Terminal& narrow = make(1, 3);
    narrow.screen().cursorAbsolute(0, 2);
    narrow.resetLeftAndRightMargins();
    EXPECT_EQ(at(narrow), Pos(0, 2));
}

TEST_F(TerminalControlsTest, TabControls) {
    Terminal& t = make(80, 3);
    // The cursor must stand exactly on a stop, because the next call clears the one at its column;
    // the stop at 8 shows that the others survive.
    t.screen().cursorAbsolute(16, 0);
    t.clearTabStopAtCursor();
    EXPECT_FALSE(t.tabstops.isSet(16));
    EXPECT_TRUE(t.tabstops.isSet(8));
    t.clearAllTabStops();
    for (uint16_t x = 0; x < 80; ++x) {
        EXPECT_FALSE(t.tabstops.isSet(x)) << x;
    }
    t.resetTabStops();
    for (uint16_t x = 0; x < 80; ++x) {
        // The same rule as for a new set of stops: multiples of 8, without column 0 and the last
        // column, so the highest here is 72.
        EXPECT_EQ(t.tabstops.isSet(x), x != 0 && x % 8 == 0 && x < 79) << x;
    }
}

TEST_F(TerminalControlsTest, CursorStyleSetsShapeBlinkAndTheDefaultFlag) {
    struct Case {
        uint8_t style;
        std::optional<bool> configuredBlink;
        CursorShape shape;
        bool blinking;
    };
    // Style 0 takes the configured shape and blink, and blinks when nothing is configured. From 1
    // to 6, odd numbers blink and even ones are steady. Those rows configure the opposite blink,
    // so a result copied from the configuration would fail.
    const Case cases[] = {
        {0, std::nullopt, CursorShape::hollowBlock, true},
        {0, false, CursorShape::hollowBlock, false},
        {0, true, CursorShape::hollowBlock, true},
        {1, false, CursorShape::block, true},
        {2, true, CursorShape::block, false},
        {3, false, CursorShape::underline, true},
        {4, true, CursorShape::underline, false},
        {5, false, CursorShape::bar, true},
        {6, true, CursorShape::bar, false},
    };
    for (const Case& c : cases) {
        Terminal& t = make(10, 3);
        // None of the styles 1 to 6 selects this shape, so seeing it proves that the configured
        // default was used.
        t.cursorDefaults.shape = CursorShape::hollowBlock;
        t.cursorDefaults.blink = c.configuredBlink;
        // Starts as the opposite of the expected value, so a call that leaves the flag alone is
        // noticed.
        t.cursorDefaults.styleIsDefault = c.style != 0;
        t.setCursorStyle(c.style);
        EXPECT_EQ(t.screen().cursor().shape, c.shape) << int(c.style);
        EXPECT_EQ(t.modes.get(Mode::cursorBlinking), c.blinking) << int(c.style);
        EXPECT_EQ(t.cursorDefaults.styleIsDefault, c.style == 0) << int(c.style);
    }
}

// Takes a plain function pointer, which lambdas without captures convert to, so each table row can
// build its expected style in place.
Style styled(void (*build)(Style&)) {
    Style style;
    build(style);
    return style;
}

TEST_F(TerminalControlsTest, SgrBuildsTheCursorStyle) {
    struct Case {
        const char* body;  // parameters as sent, after an all-attributes start where noted
        Style expected;
    };
    // Palette numbers keep their low 8 bits, so 300 gives 300 - 256 = 44. In 38;2;10;20 the blue
    // part is missing: only the 38 is skipped, 2 then means faint, and 10 and 20 do nothing. An
    // unknown underline kind such as 4:9 falls back to single, while a group with one field too
    // many, 4:3:1, is ignored whole.
    const Case cases[] = {
        {"m", Style{}},
        {"0m", Style{}},
        {"1;22m", Style{}},
        {"2;1;22m", Style{}},
        {"1;3;5;7;8;9;53m", styled([](Style& s) {
             s.set_flags(Style::bold | Style::italic | Style::blink | Style::inverse |
                         Style::invisible | Style::strikethrough | Style::overline);
         })},
        {"6m", styled([](Style& s) { s.set(Style::blink, true); })},
        {"4:3m", styled([](Style& s) { s.set_underline(Underline::curly); })},
        {"4:9m", styled([](Style& s) { s.set_underline(Underline::single); })},
        {"4:3:1m", Style{}},
        {"21m", styled([](Style& s) { s.set_underline(Underline::double_); })},
        {"4;24m", Style{}},
        {"38;5;300m", styled([](Style& s) { s.set_fg_color(StyleColor::palette(44)); })},
        {"38:2::10:20:30m", styled([](Style& s) { s.set_fg_color(StyleColor::rgb(10, 20, 30)); })},
        {"38:2:0:10:20:30m", styled([](Style& s) { s.set_fg_color(StyleColor::rgb(10, 20, 30)); })},
        {"38:2:10:20:30m", styled([](Style& s) { s.set_fg_color(StyleColor::rgb(10, 20, 30)); })},
        {"48;2;1;2;3m", styled([](Style& s) { s.set_bg_color(StyleColor::rgb(1, 2, 3)); })},
        {"38;2;10;20m", styled([](Style& s) { s.set(Style::faint, true); })},
        {"38;7;1m", styled([](Style& s) { s.set_flags(Style::inverse | Style::bold); })},
        {"58;5;1m", styled([](Style& s) { s.set_underline_color(StyleColor::palette(1)); })},
        {"58;5;1;59m", Style{}},
        {"58:2::255:0:0m", styled([](Style& s) { s.set_underline_color(StyleColor::rgb(255, 0, 0)); })},
        {"90;107m", styled([](Style& s) {
             s.set_fg_color(StyleColor::palette(8));
             s.set_bg_color(StyleColor::palette(15));
         })},
        {"31;42;39;49m", Style{}},
        {"37;40m", styled([](Style& s) {
             s.set_fg_color(StyleColor::palette(7));
             s.set_bg_color(StyleColor::palette(0));
         })},
        // Unknown and malformed forms are skipped; what follows still applies.
        {"1:2:3;7m", styled([](Style& s) { s.set(Style::inverse, true); })},
        {"999;65535;3m", styled([](Style& s) { s.set(Style::italic, true); })},
        {"38m", Style{}},
        // A colour form too short to finish gives back what follows the 38 or 48.
        {"38;5m", styled([](Style& s) { s.set(Style::blink, true); })},
        {"48:5m", styled([](Style& s) { s.set(Style::blink, true); })},
        {"38:2:1:2:3:4:5:6m", Style{}},
        // 24 parameters, the last one bold; 25 are dropped before SGR sees them.
        {"0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;1m",
         styled([](Style& s) { s.set(Style::bold, true); })},
    };
    for (const Case& c : cases) {
        Terminal& t = make(10, 3);
        const CsiSequence csi = csiOf(c.body);
        EXPECT_EQ(t.setAttributes(csi.parameters), Status::success()) << c.body;
        EXPECT_EQ(t.screen().cursor().style, c.expected) << c.body;
        // A committed style is registered in the cursor's page.
        const ScreenCursor& cursor = t.screen().cursor();
        // Id 0 stands for the default style, so it must appear exactly when the expected style is
        // the default.
        EXPECT_EQ(cursor.styleId != 0, !c.expected.isDefault()) << c.body;
        if (cursor.styleId != 0) {
            // Ids have meaning only within a page, so the lookup goes through the page the
            // cursor's pin is on.
            EXPECT_EQ(cursor.pin->node->access().style(cursor.styleId), c.expected) << c.body;
        }
    }
    EXPECT_FALSE(collectCsi("0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;1m").has_value());
}

TEST_F(TerminalControlsTest, SgrStartsFromTheCurrentStyleAndAnUnchangedStyleKeepsItsId) {
    Terminal& t = make(10, 3);
    ASSERT_EQ(t.setAttributes(csiOf("1;31m").parameters), Status::success());
    const uint16_t id = t.screen().cursor().styleId;
    ASSERT_NE(id, 0);
    // Bold is already on, so the resulting style equals the current one and the id must not
    // change.
    ASSERT_EQ(t.setAttributes(csiOf("1m").parameters), Status::success());
    EXPECT_EQ(t.screen().cursor().styleId, id);
    ASSERT_EQ(t.setAttributes(csiOf("4m").parameters), Status::success());
    Style expected;
    expected.set(Style::bold, true);
    expected.set_fg_color(StyleColor::palette(1));
    expected.set_underline(Underline::single);
    // Compares the whole style, which shows that bold and the red foreground from the first call
    // survived the later ones.
    EXPECT_EQ(t.screen().cursor().style, expected);
}

TEST_F(TerminalControlsTest, SgrThatCannotBeCommittedKeepsThePreviousStyle) {
    // One row wide enough to give each new style a cell of its own.
    Terminal& t = make(1000, 2);
    Screen& s = t.screen();
    // Every style stays in use by a cell, so the page's style set fills up; the page cannot
    // grow because page memory is refused.
    pages.failAll(true);
    Status result;
    Style previous;
    uint16_t x = 0;
    for (; x < 1000 && result.ok(); ++x) {
        // Remembered before the attempt, so after the loop it holds the style that was current
        // when the commit failed.
        previous = s.cursor().style;
        // Spreads x over two colour components to make each style unique: x = 300 gives 1;44. The
        // trailing 1 adds bold.
        const std::string body = "38;2;" + std::to_string(x / 256) + ";" + std::to_string(x % 256) + ";1m";
        result = t.setAttributes(csiOf(body).parameters);
        if (result.ok()) {
            Screen::RowRef row = s.activeRow(0);
            row.cells()[x].set_style_id(s.cursor().styleId);
            // The cell is written directly, so its use must be counted by hand. The cursor's own
            // use ends when it takes the next style, and without this one the set could release
            // the style and never fill.
            row.page().useStyle(s.cursor().styleId);
        }
    }
    // Restored before the first assertion, which would otherwise leave the test early with page
    // memory still refused.
    pages.failAll(false);
    ASSERT_FALSE(result.ok()) << "the style set never filled";
    EXPECT_EQ(result, Status(CoreError::outOfMemory));
    EXPECT_EQ(s.cursor().style, previous);
    // The old style must still be registered as well as remembered: its id has to resolve to the
    // same style in the cursor's page.
    ASSERT_NE(s.cursor().styleId, 0);
    EXPECT_EQ(s.cursor().pin->node->access().style(s.cursor().styleId), previous);
}

TEST_F(TerminalControlsTest, SoftResetRestoresItsStateAndKeepsTheRest) {
    Terminal& t = make(20, 10);
    put(t, 0, 3, "keep me");
    t.modes.set(Mode::origin, true);
    t.modes.set(Mode::insert, true);
    t.modes.set(Mode::autowrap, false);
    t.modes.set(Mode::cursorVisible, false);
    t.modes.set(Mode::leftRightMargins, true);
    t.modes.set(Mode::bracketedPaste, true);  // not a soft-reset mode
    t.modes.set(Mode::mouseAnyTracking, true);
    // Assigned directly, so the cursor is not homed and the test can choose its position below.
    t.region = ScrollingRegion{2, 5, 3, 8};
    ASSERT_EQ(t.setAttributes(csiOf("1;41m").parameters), Status::success());
    Screen& s = t.screen();
    s.cursorAbsolute(7, 4);
    s.cursor().protectedCells = true;
    s.protection = ProtectionMode::dec;
    s.charsets.slots[0] = Charset::decSpecial;
    s.charsets.gl = 1;
    // Even a saved cursor made of default values counts as saved, so the reset has to empty the
    // optional itself.
    s.savedCursor = SavedCursor{};
    t.flags.setChecksumSetting(9);
    // The configured default differs from both the current 9 and from 0, which shows that the
    // reset restores the configuration and does not simply clear the value.
    t.cursorDefaults.checksumSetting = 4;
    t.inputReporting.modifyOtherKeysLevel2 = true;
    t.cursorDefaults.shape = CursorShape::underline;
    // Overrides the configured underline with a steady bar and clears the default-style flag, so
    // the reset has a shape, a blink state and a flag to bring back.
    t.setCursorStyle(6);

    t.softReset();

    // Expected values come from this terminal's own defaults, so the comparison follows its
    // configuration and not fixed constants.
    const ModeState fresh = ModeState::initial(t.modes.defaults, t.cursorDefaults.blink);
    for (Mode mode : {Mode::origin, Mode::insert, Mode::autowrap, Mode::cursorVisible,
                      Mode::leftRightMargins, Mode::cursorBlinking}) {
        EXPECT_EQ(t.modes.get(mode), fresh.get(mode)) << int(mode);
    }
    EXPECT_TRUE(t.modes.get(Mode::bracketedPaste));
    EXPECT_TRUE(t.modes.get(Mode::mouseAnyTracking));
    // The arguments are rows first, then columns.
    EXPECT_EQ(t.region, ScrollingRegion::full(10, 20));
    EXPECT_EQ(s.cursor().style, Style{});
    EXPECT_EQ(s.cursor().styleId, 0);
    EXPECT_FALSE(s.cursor().protectedCells);
    EXPECT_EQ(s.protection, ProtectionMode::off);
    EXPECT_EQ(s.charsets, CharsetState{});
    EXPECT_FALSE(s.savedCursor.has_value());
    EXPECT_EQ(t.flags.checksumSetting(), 4);
    EXPECT_FALSE(t.inputReporting.modifyOtherKeysLevel2);
    EXPECT_TRUE(t.cursorDefaults.styleIsDefault);
    EXPECT_EQ(s.cursor().shape, CursorShape::underline);
    // The cursor keeps its place although origin mode and the margins are gone, and the text on
    // the screen is untouched.
    EXPECT_EQ(at(t), Pos(7, 4));
    EXPECT_EQ(text(t, 3).substr(0, 7), "keep me");
}

TEST_F(TerminalControlsTest, KittyKeyboardFlagStack) {
    enum class Op { set, push, pop };
    // The mode matters only for set steps; push and pop steps fill it in because the struct needs
    // a value.
    struct Step {
        Op op;
        uint16_t value;
        CsiCommand::KittyKeyboardSetMode mode;
        uint8_t expected;  // current flags afterwards
    };
    using M = CsiCommand::KittyKeyboardSetMode;
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // Set changes the current entry and push starts a new one: 2 with 5 added is 7, and removing 4
    // leaves 3. The stack holds eight entries in a ring, so after set 9 the eighth push overwrites
    // the 9. Popping 7 then returns to 1, and one more pop finds an emptied entry, which reads 0.
    // Popping 8 or more clears everything.
    const std::vector<Case> cases = {
        {"push push", {{Op::push, 1, M::replace, 1}, {Op::push, 2, M::replace, 2}}},
        {"push push pop", {{Op::push, 1, M::replace, 1}, {Op::push, 2, M::replace, 2},
                           {Op::pop, 1, M::replace, 1}}},
        {"pop 8 clears", {{Op::push, 1, M::replace, 1}, {Op::push, 2, M::replace, 2},
                          {Op::pop, 8, M::replace, 0}, {Op::pop, 65535, M::replace, 0}}},
        {"pop 0 does nothing", {{Op::push, 3, M::replace, 3}, {Op::pop, 0, M::replace, 3}}},
        {"set add remove", {{Op::set, 2, M::replace, 2}, {Op::set, 5, M::add, 7},
                            {Op::set, 4, M::remove, 3}}},
        {"nine pushes overwrite the oldest",
         {{Op::set, 9, M::replace, 9}, {Op::push, 1, M::replace, 1}, {Op::push, 2, M::replace, 2},
          {Op::push, 3, M::replace, 3}, {Op::push, 4, M::replace, 4}, {Op::push, 5, M::replace, 5},
          {Op::push, 6, M::replace, 6}, {Op::push, 7, M::replace, 7}, {Op::push, 8, M::replace, 8},
          {Op::pop, 7, M::replace, 1}, {Op::pop, 1, M::replace, 0}}},
        {"popping past the bottom wraps", {{Op::pop, 1, M::replace, 0}, {Op::push, 6, M::replace, 6},
                                           {Op::pop, 2, M::replace, 0}}},
    };
    for (const Case& c : cases) {
        Terminal& t = make(10, 3);
        // The flags are checked after each step, so a wrong intermediate state cannot be masked by
        // a later one.
        for (const Step& step : c.steps) {
            switch (step.op) {
                case Op::set: setKittyKeyboard(t.screen(), static_cast<uint8_t>(step.value), step.mode); break;
                case Op::push: pushKittyKeyboard(t.screen(), static_cast<uint8_t>(step.value)); break;
                case Op::pop: popKittyKeyboard(t.screen(), step.value); break;
            }
            EXPECT_EQ(currentKittyKeyboardFlags(t.screen()), step.expected) << c.name;
        }
    }
}

// Collects each reply as a separate string, so tests can check both the bytes and where one reply
// ends.
struct ReplyRecorder {
    std::vector<std::string> replies;
    ReplySink sink() {
        // The sink holds a bare pointer to this recorder, which must stay alive and in place while
        // the sink is used. The lambda captures nothing and gets the recorder back through its
        // first argument, then copies the bytes with their explicit length.
        return ReplySink{this, [](void* self, const uint8_t* bytes, size_t length) {
                             static_cast<ReplyRecorder*>(self)->replies.emplace_back(
                                 reinterpret_cast<const char*>(bytes), length);
                         }};
    }
};

TEST_F(TerminalControlsTest, KittyKeyboardQueryReplyBytes) {
    Terminal& t = make(10, 3);
    ReplyRecorder recorder;
    // The current flags are reported in decimal, also when they are 0; 31 has the five lowest bits
    // set and checks a two-digit number. Replace mode keeps one value from mixing with the next.
    for (uint8_t flags : {uint8_t{1}, uint8_t{0}, uint8_t{31}}) {
        setKittyKeyboard(t.screen(), flags, CsiCommand::KittyKeyboardSetMode::replace);
        replyKittyKeyboardFlags(t.screen(), recorder.sink());
    }
    EXPECT_EQ(recorder.replies,
              (std::vector<std::string>{"\x1b[?1u", "\x1b[?0u", "\x1b[?31u"}));
    replyKittyKeyboardFlags(t.screen(), ReplySink{});  // no slot: dropped
}

TEST_F(TerminalControlsTest, RectangleChecksums) {
    struct Case {
        const char* name;
        uint8_t extension;
        CsiCommand::RectangleChecksum request;
        bool origin;
        uint16_t expected;
    };
    // 80 x 24; "AB" at row 1 columns 1-2, bold "C" at row 2 column 1 (1-based).
    const Case cases[] = {
        {"empty screen", 0, {1, 10, 1, 24, 80}, false, 0x0000},
        {"blanks as spaces, first only", 8, {1, 20, 1, 20, 3}, false, 0xFFE0},
        {"blanks always count", 12, {1, 20, 1, 20, 3}, false, 0xFFA0},
        {"text", 0, {1, 1, 1, 1, 80}, false, static_cast<uint16_t>(0 - (0x41 + 0x42))},
        {"text not negated", 1, {1, 1, 1, 1, 80}, false, 0x41 + 0x42},
        {"bold weight", 1, {1, 2, 1, 2, 1}, false, 0x43 + 0x80},
        {"bold without attributes", 3, {1, 2, 1, 2, 1}, false, 0x43},
        {"whole screen", 1, {}, false, 0x41 + 0x42 + 0x43 + 0x80},
        {"bottom above top", 1, {1, 5, 1, 2, 80}, false, 0},
        {"huge parameters clamp", 1, {1, 65535, 65535, 65535, 65535}, false, 0},
        {"origin mode shifts", 1, {1, 1, 1, 1, 1}, true, 0x42},
    };
    for (const Case& c : cases) {
        Terminal& t = make(80, 24);
        put(t, 0, 0, "AB");
        put(t, 0, 1, "C");
        // Sent after both texts are in place, so only the cursor carries bold until its id is lent
        // to the one cell below.
        ASSERT_EQ(t.setAttributes(csiOf("1m").parameters), Status::success());
        Screen::RowRef row = t.screen().activeRow(1);
        row.cells()[0].set_style_id(t.screen().cursor().styleId);
        // The cell now shares the cursor's style, so the page must count that use as well.
        row.page().useStyle(t.screen().cursor().styleId);
        t.flags.setChecksumSetting(c.extension);
        // The left margin is 1 in every case but matters only in origin mode, where column 1
        // becomes the second screen column and the sum is that of B, 0x42.
        t.region = ScrollingRegion{0, 23, 1, 79};
        t.modes.set(Mode::origin, c.origin);
        EXPECT_EQ(rectangleChecksum(t, c.request), c.expected) << c.name;
    }
}

TEST_F(TerminalControlsTest, RectangleChecksumReplyBytes) {
    ReplyRecorder recorder;
    replyRectangleChecksum(recorder.sink(), 1, 0xFFE0);
    // The first number is written in decimal, while the checksum has four upper-case hex digits
    // with leading zeros, so 0x00a becomes 000A.
    replyRectangleChecksum(recorder.sink(), 65535, 0x00a);
    EXPECT_EQ(recorder.replies,
              (std::vector<std::string>{"\x1bP1!~FFE0\x1b\\", "\x1bP65535!~000A\x1b\\"}));
}

}  // namespace
}  // namespace zaririrovi::testing
