/*
 * Exercises how a terminal saves and restores the cursor together with its style, charsets, wrap
 * and protection flags, and origin mode. The round-trip test sets a state, saves it, overwrites it
 * and restores, so a field left out of either half shows up as a mismatch. The others cover a
 * restore with nothing saved, a saved position outside the screen, and saved cursors held per
 * screen.
 */
#include <gtest/gtest.h>

#include "support/TerminalFixture.h"

namespace zaririrovi::testing {
namespace {

using SavedCursorTest = TerminalTest;

// The four slots all differ, and so do gl, gr and singleShift (1, 3, 2), so a restore that swaps
// two of them fails the comparison.
CharsetState shiftedCharsets() {
    CharsetState state;
    state.slots = {Charset::decSpecial, Charset::british, Charset::ascii, Charset::unmapped};
    state.gl = 1;
    state.gr = 3;
    state.singleShift = 2;
    return state;
}

TEST_F(SavedCursorTest, RestorePutsBackEverythingSaved) {
    struct Case {
        const char* name;
        uint16_t x, y;
        bool pendingWrap, protectedCells, origin;
        Style style;
        CharsetState charsets;
    };
    const Case cases[] = {
        {"top left defaults", 0, 0, false, false, false, Style{}, CharsetState{}},
        {"styled, wrapped, protected", 9, 3, true, true, false, background(4), shiftedCharsets()},
        {"origin mode with default style", 4, 5, false, false, true, Style{}, shiftedCharsets()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Terminal& t = make(10, 6);
        Screen& s = t.screen();
        s.cursorAbsolute(c.x, c.y);
        ASSERT_EQ(s.setCursorStyle(c.style), Status::success());
        // Written after the absolute move, so the flag being saved is this one, whatever the move
        // did to it.
        s.cursor().pendingWrap = c.pendingWrap;
        s.cursor().protectedCells = c.protectedCells;
        s.charsets = c.charsets;
        t.modes.set(Mode::origin, c.origin);
        ASSERT_EQ(t.saveCursor(), Status::success());

        // Change every saved field, then restore.
        s.cursorAbsolute(2, 1);
        // The overwriting values must match no case, or a restore that does nothing could pass:
        // column 2 and row 1 differ from every case's position, and background(9) from both styles
        // used.
        ASSERT_EQ(s.setCursorStyle(background(9)), Status::success());
        s.cursor().pendingWrap = !c.pendingWrap;
        s.cursor().protectedCells = !c.protectedCells;
        s.charsets = CharsetState{.slots = {}, .gl = 3, .gr = 0, .singleShift = 1};
        t.modes.set(Mode::origin, !c.origin);
        ASSERT_EQ(t.restoreCursor(), Status::success());

        EXPECT_EQ(s.cursor().x, c.x);
        EXPECT_EQ(s.cursor().y, c.y);
        EXPECT_EQ(s.cursor().pin->x, c.x);
        EXPECT_EQ(s.cursor().style, c.style);
        // Style id 0 goes with the default style, so only the background(4) case expects a nonzero
        // id.
        EXPECT_EQ(s.cursor().styleId != 0, c.style != Style{});
        EXPECT_EQ(s.cursor().pendingWrap, c.pendingWrap);
        EXPECT_EQ(s.cursor().protectedCells, c.protectedCells);
        EXPECT_EQ(s.charsets, c.charsets);
        EXPECT_EQ(t.modes.get(Mode::origin), c.origin);
        // The erase blank follows the restored style.
        EXPECT_EQ(s.blankCell(), c.style == Style{} ? Cell{} : Cell::backgroundPalette(4));
    }
}

TEST_F(SavedCursorTest, RestoreWithNothingSavedGivesTheDefaults) {
    Terminal& t = make(10, 6);
    Screen& s = t.screen();
    s.cursorAbsolute(7, 4);
    ASSERT_EQ(s.setCursorStyle(background(2)), Status::success());
    s.cursor().pendingWrap = true;
    s.cursor().protectedCells = true;
    s.charsets = shiftedCharsets();
    t.modes.set(Mode::origin, true);

    // No save came before, yet the restore succeeds and resets every field dirtied above, origin
    // mode included.
    ASSERT_EQ(t.restoreCursor(), Status::success());
    EXPECT_EQ(s.cursor().x, 0);
    EXPECT_EQ(s.cursor().y, 0);
    EXPECT_EQ(s.cursor().style, Style{});
    EXPECT_EQ(s.cursor().styleId, 0);
    EXPECT_FALSE(s.cursor().pendingWrap);
    EXPECT_FALSE(s.cursor().protectedCells);
    EXPECT_EQ(s.charsets, CharsetState{});
    EXPECT_FALSE(t.modes.get(Mode::origin));
}

TEST_F(SavedCursorTest, RestoreClampsToTheScreenAndKeepsThePendingWrap) {
    Terminal& t = make(10, 6);
    Screen& s = t.screen();
    // Filled in directly to get a position outside the 10 by 6 screen: 40 is clamped to column 9
    // and 30 to row 5.
    s.savedCursor = SavedCursor{.style = {}, .charsets = {}, .x = 40, .y = 30, .pendingWrap = true};
    ASSERT_EQ(t.restoreCursor(), Status::success());
    EXPECT_EQ(s.cursor().x, 9);
    EXPECT_EQ(s.cursor().y, 5);
    EXPECT_EQ(s.cursor().pin->x, 9);
    EXPECT_TRUE(s.cursor().pendingWrap);
    // The restored position is the cursor's real place in the page list.
    const Screen::RowRef row = s.activeRow(5);
    // These compare addresses, so a cursor with the right x and y but row or cell pointers left at
    // its old place still fails.
    EXPECT_EQ(s.cursor().row, &row.row());
    EXPECT_EQ(s.cursor().cell, &row.cells()[9]);
}

TEST_F(SavedCursorTest, EachScreenKeepsItsOwnSavedCursor) {
    Terminal& t = make(10, 6);
    // Screen() is called afresh each time because the active screen changes during the test.
    t.screen().cursorAbsolute(6, 2);
    ASSERT_EQ(t.saveCursor(), Status::success());
    ASSERT_EQ(t.enterAlternateScreen(), Status::success());
    EXPECT_FALSE(t.screen().savedCursor.has_value());
    // With its own slot empty, the alternate screen falls back to (0, 0), not to the primary's
    // saved (6, 2).
    ASSERT_EQ(t.restoreCursor(), Status::success());
    EXPECT_EQ(t.screen().cursor().x, 0);
    EXPECT_EQ(t.screen().cursor().y, 0);

    t.leaveAlternateScreen();
    t.screen().cursorAbsolute(1, 1);
    ASSERT_EQ(t.restoreCursor(), Status::success());
    EXPECT_EQ(t.screen().cursor().x, 6);
    EXPECT_EQ(t.screen().cursor().y, 2);
    // A restore does not use the saved cursor up.
    t.screen().cursorAbsolute(1, 1);
    ASSERT_EQ(t.restoreCursor(), Status::success());
    EXPECT_EQ(t.screen().cursor().x, 6);
}

}  // namespace
}  // namespace zaririrovi::testing
