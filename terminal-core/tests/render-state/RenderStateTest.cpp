/*
 * Checks what a render state takes over from a terminal on each update and how it grades the
 * change: none, partial with the rows named, or full. The usual path is to write to the terminal
 * through the fixture, take a frame, and compare its text, styles, colours, cursor and selection.
 * Taking a frame updates the state, reads it and clears its dirty marks, so tests that need the
 * marks or the scroll distance call update themselves first. Many tests take a frame just to set a
 * quiet baseline, because the first update of a new state is full whatever the terminal holds.
 */
#include <gtest/gtest.h>

#include <functional>

#include "support/RenderStateTestSupport.h"

namespace zaririrovi::testing {
namespace {

using RenderStateTest = RenderStateFixture;

TEST_F(RenderStateTest, NewStateIsEmptyAndFirstUpdateIsFull) {
    make(6, 3);
    // No update has run yet: the state knows nothing of the 6x3 terminal and shows only its
    // built-in defaults.
    EXPECT_EQ(state->dirty(), RenderDirty::none);
    EXPECT_EQ(state->rows(), 0);
    EXPECT_EQ(state->columns(), 0);
    EXPECT_EQ(state->colors().palette, builtinPalette);
    EXPECT_EQ(state->colors().background, (ColorRgb{0, 0, 0}));
    EXPECT_EQ(state->colors().foreground, (ColorRgb{255, 255, 255}));
    EXPECT_TRUE(state->cursor().visible);
    EXPECT_EQ(state->cursor().visualStyle, CursorShape::block);

    put(0, 1, U"hello");
    const Frame first = frame();
    EXPECT_EQ(first.dirty, RenderDirty::full);
    EXPECT_EQ(state->rows(), 3);
    EXPECT_EQ(state->columns(), 6);
    EXPECT_EQ(first.text(), (std::vector<std::string>{"......", "hello.", "......"}));
    // Rows 0 and 2 are blank but still dirty: on a first update there is no earlier picture to
    // compare them with.
    EXPECT_EQ(first.dirtyRows(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(first.rows[2].position, 2);

    const Frame still = frame();
    EXPECT_EQ(still.dirty, RenderDirty::none);
    EXPECT_TRUE(still.dirtyRows().empty());
    // A quiet frame still holds the whole content; only the dirty marks are gone.
    EXPECT_EQ(still.text(), first.text());
}

// Each case: optional preparation (before the baseline frame), then one change; the next frame
// must report the level and, for a partial update, exactly the changed rows.
TEST_F(RenderStateTest, DirtyLevelsFollowWhatChanged) {
    struct Case {
        const char* name;
        std::function<void(RenderStateTest&)> prepare;
        std::function<void(RenderStateTest&)> change;
        RenderDirty level;
        std::vector<int> dirtyRows;  // checked for partial updates
    };
    const auto all = std::vector<int>{0, 1, 2, 3};
    // The cursor starts at column 0 of row 0, which is why cursor cases that leave that row also
    // list row 0. Both the row it left and the row it reached have to be redrawn. A move along one
    // row marks that row once, and a move to the same place marks nothing.
    const Case cases[] = {
        {"nothing", nullptr, [](auto&) {}, RenderDirty::none, {}},
        {"one row", nullptr, [](auto& f) { f.put(2, 2, U"x"); }, RenderDirty::partial, {2}},
        {"two rows", nullptr,
         [](auto& f) {
             f.put(0, 0, U"a");
             f.put(7, 3, U"b");
         },
         RenderDirty::partial, {0, 3}},
        {"cursor changes row", nullptr, [](auto& f) { f.terminal->screen().cursorAbsolute(3, 2); },
         RenderDirty::partial, {0, 2}},
        // Cursor motion's short way, from a row of the cursor's own page.
        {"cursor moves on its page", nullptr,
         [](auto& f) { f.terminal->screen().cursorMove(3, 2); }, RenderDirty::partial, {0, 2}},
        {"cursor moves along its row", nullptr,
         [](auto& f) { f.terminal->screen().cursorMove(5, 0); }, RenderDirty::partial, {0}},
        {"cursor moves where it is", nullptr,
         [](auto& f) { f.terminal->screen().cursorMove(0, 0); }, RenderDirty::none, {}},
        // The kept rows move up: only the row the cursor left (now row 2) and the row that came
        // in are copied.
        {"scroll at the bottom", nullptr,
         [](auto& f) {
             // The terminal scrolls only when the cursor is on the last row. Going there marks row
             // 0 as left, but that row then scrolls out, so it is missing from the expected list.
             f.terminal->screen().cursorAbsolute(0, 3);
             ASSERT_EQ(f.terminal->index(), Status::success());
         },
         RenderDirty::partial, {2, 3}},
        {"alternate screen", nullptr,
         [](auto& f) { ASSERT_EQ(f.terminal->enterAlternateScreen(), Status::success()); },
         RenderDirty::full, all},
        {"back from the alternate screen",
         [](auto& f) { ASSERT_EQ(f.terminal->enterAlternateScreen(), Status::success()); },
         [](auto& f) { f.terminal->leaveAlternateScreen(); }, RenderDirty::full, all},
        {"selection set", nullptr, [](auto& f) { f.select(1, 1, 2, 2); }, RenderDirty::full, all},
        {"selection cleared", [](auto& f) { f.select(1, 1, 2, 2); },
         [](auto& f) { f.clearSelection(); }, RenderDirty::full, all},
        {"viewport scrolled",
         [](auto& f) {
             // Six scrolls on a four-row screen leave rows above the viewport; without them
             // scrollToTop would have nowhere to go.
             f.terminal->screen().cursorAbsolute(0, 3);
             for (int i = 0; i < 6; ++i) ASSERT_EQ(f.terminal->index(), Status::success());
         },
         [](auto& f) { f.terminal->screen().pages().scrollToTop(); }, RenderDirty::full, all},
        {"terminal change flag", nullptr,
         [](auto& f) { f.terminal->flags.set(TerminalFlags::colorsChangedBit, true); },
         RenderDirty::full, all},
        {"resize",
         nullptr,
         [](auto& f) {
             // Resizes the page list directly, from 10 to 12 columns with the same four rows, so
             // the state has to notice the new size for itself. The cursor's pin is passed along
             // in the request, and cursorReload afterwards brings the screen's cursor back in line
             // with the resized pages.
             Screen& screen = f.terminal->screen();
             PageListResizeRequest request;
             request.cols = 12;
             request.rows = 4;
             request.cursor = PageListResizeCursor{screen.cursor().pin, 0, 0};
             ASSERT_EQ(screen.pages().resizeWithoutReflow(request), Status::success());
             screen.cursorReload();
         },
         RenderDirty::full, all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make(10, 4);
        put(0, 0, U"first");
        put(0, 3, U"last");
        // The preparation has to come before the baseline frame, which takes in its changes and
        // leaves only the tested one to be seen.
        if (c.prepare) c.prepare(*this);
        (void)frame();
        // The second frame proves the baseline is quiet. Otherwise a mark left over from the
        // preparation could pass for the effect of the change.
        const Frame stable = frame();
        EXPECT_EQ(stable.dirty, RenderDirty::none);
        c.change(*this);
        const Frame changed = frame();
        EXPECT_EQ(changed.dirty, c.level);
        // The rows are compared at each level: none expects an empty list and full expects all
        // four.
        EXPECT_EQ(changed.dirtyRows(), c.dirtyRows);
        // The change is taken: the next frame is quiet again.
        EXPECT_EQ(frame().dirty, RenderDirty::none);
        TearDown();
    }
}

// Output that scrolls the screen keeps the rows that stay, moved up, and says how far; the rows
// that came in are copied. A move of the whole screen, or back up into the scrollback, is full.
TEST_F(RenderStateTest, AScrollKeepsTheRowsAndReportsHowFarTheyMoved) {
    make(6, 5);
    // Rows 0 to 4 hold "a" to "e", one letter each, so a row's text tells where it came from after
    // the move.
    for (uint16_t y = 0; y < 5; ++y) put(0, y, std::u32string(1, U'a' + y));
    terminal->screen().cursorAbsolute(0, 4);
    (void)frame();
    EXPECT_EQ(state->scrolledRows(), 0);
    ASSERT_EQ(terminal->index(), Status::success());
    ASSERT_EQ(terminal->index(), Status::success());
    put(0, 4, U"new");
    // Calls update rather than frame, because reading a frame clears the scroll distance along
    // with the marks.
    ASSERT_EQ(state->update(*terminal), Status::success());
    EXPECT_EQ(state->dirty(), RenderDirty::partial);
    EXPECT_EQ(state->scrolledRows(), 2);
    const Frame moved = readFrame(*state, rowIterator, cellIterator);
    EXPECT_EQ(moved.text(), (std::vector<std::string>{"c.....", "d.....", "e.....", "......", "new..."}));
    // Row 2 is the old row 4, marked because the cursor left it; rows 3 and 4 came in. Rows 0 and
    // 1 were only moved and stay clean, so a host that ignores scrolledRows would draw them
    // wrongly.
    EXPECT_EQ(moved.dirtyRows(), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(state->scrolledRows(), 0) << "cleared with the dirty marks";

    // Five scrolls on a five-row screen leave none of the old rows in view, so there is nothing to
    // keep and no distance to report.
    for (int i = 0; i < 5; ++i) ASSERT_EQ(terminal->index(), Status::success());
    EXPECT_EQ(frame().dirty, RenderDirty::full);
    EXPECT_EQ(state->scrolledRows(), 0);
    terminal->screen().pages().scrollToTop();
    EXPECT_EQ(frame().dirty, RenderDirty::full);
}

// Every single row of a tall screen, changed alone, is found (clean rows are skipped in blocks).
TEST_F(RenderStateTest, EachRowChangedAloneIsTheOnlyOneRebuilt) {
    // Thirty rows make the search for changed rows cross several positions within a block and any
    // shorter rest at the end.
    make(6, 30);
    (void)frame();
    for (uint16_t y = 0; y < 30; ++y) {
        SCOPED_TRACE(y);
        put(0, y, U"row");
        const Frame f = frame();
        EXPECT_EQ(f.dirty, RenderDirty::partial);
        // The list must hold this row alone: a skip that is too wide would miss it, and a mark
        // left from the previous round would add one.
        EXPECT_EQ(f.dirtyRows(), (std::vector<int>{y}));
        EXPECT_EQ(f.rows[y].text(), "row...");
    }
}

TEST_F(RenderStateTest, LevelOnlyRisesUntilCleared) {
    make(8, 3);
    (void)frame();
    // The states are updated here without reading a frame, since that would clear the level
    // between the steps.
    put(0, 1, U"a");
    ASSERT_EQ(state->update(*terminal), Status::success());
    EXPECT_EQ(state->dirty(), RenderDirty::partial);
    terminal->flags.set(TerminalFlags::screenChangedBit, true);
    ASSERT_EQ(state->update(*terminal), Status::success());
    EXPECT_EQ(state->dirty(), RenderDirty::full);
    // This change alone would be partial. The level must stay full, or a host that missed the
    // earlier update would redraw too little.
    put(0, 2, U"b");
    ASSERT_EQ(state->update(*terminal), Status::success());
    EXPECT_EQ(state->dirty(), RenderDirty::full);
    state->clearDirty();
    EXPECT_EQ(state->dirty(), RenderDirty::none);
    // Clearing has to reach the rows as well as the level, or the next reader would redraw rows
    // that did not change.
    for (const RenderRow& row : state->table()) EXPECT_FALSE(row.dirty);
    // Update reads and clears the terminal's and screen's marks.
    EXPECT_EQ(terminal->flags.word & TerminalFlags::changeFlagsMask, 0u);
    // The marks are used up by update, not by clearDirty, so a further update with no change finds
    // nothing to do.
    EXPECT_EQ(terminal->screen().renderDirty, 0);
}

TEST_F(RenderStateTest, FrameShowsTextStylesColoursGraphemesAndWideCharacters) {
    make(12, 4);
    const Style red = styleWith(StyleColor::palette(1), StyleColor::none(), Style::bold);
    const Style rgb = styleWith(StyleColor::rgb(1, 2, 3), StyleColor::rgb(200, 100, 50));
    put(0, 0, U"ab");
    put(2, 0, U"RED", red);
    put(5, 0, U"x", rgb);
    // The wide character takes columns 0 and 1, so the next text starts at column 2.
    putWide(0, 1, U'\u4e2d');
    put(2, 1, U"e");
    join(2, 1, U"\u0301");
    put(3, 1, U"\U0001F44D");
    // The skin tone is joined to the emoji's cell and takes no column of its own.
    join(3, 1, U"\U0001F3FD");
    putCell(0, 2, Cell::backgroundPalette(4));
    putCell(1, 2, Cell::backgroundRgb(9, 8, 7));
    put(0, 3, U"\u00e9");

    const Frame f = frame();
    // A spacer tail adds nothing to the text, not even a dot. Row 1 therefore shows three
    // characters and eight dots for its twelve columns.
    EXPECT_EQ(f.text(), (std::vector<std::string>{"abREDx......", "\u4e2de\u0301\U0001F44D\U0001F3FD........",
                                                  "............", "\u00e9..........."}));
    const FrameRow& styled = f.rows[0];
    EXPECT_FALSE(styled.cells[0].styled);
    // Unstyled text has no colours of its own, and that is reported as an empty value, not as the
    // default colours.
    EXPECT_FALSE(styled.cells[0].foreground);
    EXPECT_FALSE(styled.cells[0].background);
    for (int x = 2; x < 5; ++x) {
        EXPECT_TRUE(styled.cells[x].styled);
        EXPECT_EQ(styled.cells[x].style, red);
        EXPECT_EQ(styled.cells[x].foreground, builtinPalette[1]);
        EXPECT_FALSE(styled.cells[x].background);
    }
    EXPECT_EQ(styled.cells[5].foreground, (ColorRgb{1, 2, 3}));
    EXPECT_EQ(styled.cells[5].background, (ColorRgb{200, 100, 50}));
    // The row's own flags come along with the cells, here for styles and further down for
    // graphemes.
    EXPECT_TRUE(styled.word.has_styles());

    const FrameRow& wide = f.rows[1];
    EXPECT_EQ(wide.cells[0].width, WidthKind::wide);
    EXPECT_EQ(wide.cells[0].codepoints, 1u);
    EXPECT_EQ(wide.cells[1].width, WidthKind::spacerTail);
    EXPECT_EQ(wide.cells[1].codepoints, 0u);
    EXPECT_EQ(wide.cells[1].text, "");
    // The count covers the base and what was joined to it: "e" and its accent make 2, and so do
    // the emoji and its skin tone.
    EXPECT_EQ(wide.cells[2].codepoints, 2u);
    EXPECT_EQ(wide.cells[3].codepoints, 2u);
    EXPECT_TRUE(wide.word.has_graphemes());

    // Colour-only cells: their own background, no foreground, no text.
    EXPECT_EQ(f.rows[2].cells[0].background, builtinPalette[4]);
    EXPECT_EQ(f.rows[2].cells[1].background, (ColorRgb{9, 8, 7}));
    EXPECT_FALSE(f.rows[2].cells[0].foreground);
    EXPECT_EQ(f.rows[2].cells[0].codepoints, 0u);
}

TEST_F(RenderStateTest, ChangedRowTakesNewGraphemesAndStylesWhileOthersKeepTheirs) {
    make(8, 3);
    const Style blue = styleWith(StyleColor::palette(4), StyleColor::none());
    const Style green = styleWith(StyleColor::none(), StyleColor::palette(2));
    put(0, 0, U"ab", blue);
    put(0, 1, U"e");
    join(0, 1, U"\u0301\u0302");
    (void)frame();

    // Row 0 restyled, row 1 given another cluster; row 2 untouched.
    put(0, 0, U"ab", green);
    // The new cluster is shorter than the old one: two codepoints instead of three, so a leftover
    // accent would show up in the text.
    put(0, 1, U"o");
    join(0, 1, U"\u0308");
    const Frame f = frame();
    EXPECT_EQ(f.dirty, RenderDirty::partial);
    EXPECT_EQ(f.dirtyRows(), (std::vector<int>{0, 1}));
    EXPECT_EQ(f.rows[0].cells[1].style, green);
    EXPECT_EQ(f.rows[0].cells[1].background, builtinPalette[2]);
    // The old style had only a foreground and the new one only a background. A foreground here
    // would mean the blue style was still in the slot.
    EXPECT_FALSE(f.rows[0].cells[1].foreground);
    EXPECT_EQ(f.rows[1].cells[0].text, "o\u0308");
}

TEST_F(RenderStateTest, ColoursFollowTheTerminal) {
    make(4, 2);
    // Colours are set both as defaults and as an override; either one is enough for the state to
    // have a value.
    terminal->colors.background.defaultColor = ColorRgb{10, 10, 10};
    terminal->colors.foreground.defaultColor = ColorRgb{240, 240, 240};
    terminal->colors.cursor.overrideColor = ColorRgb{1, 255, 1};
    terminal->colors.palette.set(3, ColorRgb{7, 7, 7});
    (void)frame();
    EXPECT_EQ(state->colors().background, (ColorRgb{10, 10, 10}));
    EXPECT_EQ(state->colors().foreground, (ColorRgb{240, 240, 240}));
    EXPECT_EQ(state->colors().cursor, (ColorRgb{1, 255, 1}));
    EXPECT_EQ(state->colors().palette[3], (ColorRgb{7, 7, 7}));

    // Reverse video swaps them; the palette is copied on full rebuilds only.
    terminal->modes.set(Mode::reverseVideo, true);
    terminal->colors.palette.set(3, ColorRgb{9, 9, 9});
    // With the override gone and no default set, the cursor has no colour, and the state must drop
    // the one it had.
    terminal->colors.cursor.overrideColor.reset();
    (void)frame();
    EXPECT_EQ(state->colors().background, (ColorRgb{240, 240, 240}));
    EXPECT_EQ(state->colors().foreground, (ColorRgb{10, 10, 10}));
    EXPECT_FALSE(state->colors().cursor);
    // The mode change swapped the colours without causing a full rebuild, so entry 3 still has its
    // old value.
    EXPECT_EQ(state->colors().palette[3], (ColorRgb{7, 7, 7}));
    // Raising the flag forces the full rebuild that carries the palette over.
    terminal->flags.set(TerminalFlags::colorsChangedBit, true);
    (void)frame();
    EXPECT_EQ(state->colors().palette[3], (ColorRgb{9, 9, 9}));

    // With no foreground anywhere both stay as they were.
    terminal->modes.set(Mode::reverseVideo, false);
    terminal->colors.foreground.defaultColor.reset();
    terminal->colors.background.overrideColor = ColorRgb{50, 50, 50};
    (void)frame();
    // Reverse video is off and the background has an override, yet neither shows: with one of the
    // pair missing, the swapped colours of the last complete frame stay.
    EXPECT_EQ(state->colors().background, (ColorRgb{240, 240, 240}));
    EXPECT_EQ(state->colors().foreground, (ColorRgb{10, 10, 10}));
}

TEST_F(RenderStateTest, CursorRecord) {
    make(8, 3);
    putWide(2, 1, U'\u4e2d');
    // Column 3 is the right half of the wide character written at column 2, which is what wideTail
    // reports.
    terminal->screen().cursorAbsolute(3, 1);
    terminal->screen().cursor().shape = CursorShape::underline;
    terminal->modes.set(Mode::cursorVisible, false);
    terminal->modes.set(Mode::cursorBlinking, true);
    terminal->flags.set(TerminalFlags::cursorFlagBit, true);
    (void)frame();
    const RenderCursor& c = state->cursor();
    EXPECT_TRUE(c.inViewport);
    EXPECT_EQ(c.viewportColumn, 3);
    EXPECT_EQ(c.viewportRow, 1);
    EXPECT_TRUE(c.wideTail);
    // While the viewport shows the active area, the active position and the viewport position are
    // the same.
    EXPECT_EQ(c.activeColumn, 3);
    EXPECT_EQ(c.activeRow, 1u);
    EXPECT_EQ(c.cellUnder.width_kind(), WidthKind::spacerTail);
    EXPECT_EQ(c.visualStyle, CursorShape::underline);
    EXPECT_FALSE(c.visible);
    EXPECT_TRUE(c.blinking);
    EXPECT_TRUE(c.terminalFlag);

    terminal->screen().cursorAbsolute(2, 1);
    (void)frame();
    EXPECT_TRUE(state->cursor().inViewport);
    // On the left half the cursor is on the character itself, so the mark from the previous frame
    // has to go.
    EXPECT_FALSE(state->cursor().wideTail);

    // Scrolled back far enough, the cursor is out of sight.
    terminal->screen().cursorAbsolute(0, 2);
    // The cursor stays on the bottom row while five rows scroll off above it. From the top it is
    // then on row 7, and the viewport shows only rows 0 to 2.
    for (int i = 0; i < 5; ++i) ASSERT_EQ(terminal->index(), Status::success());
    terminal->screen().pages().scrollToTop();
    (void)frame();
    EXPECT_FALSE(state->cursor().inViewport);
    terminal->screen().pages().scrollToActive();
    (void)frame();
    EXPECT_TRUE(state->cursor().inViewport);
    // Back at the active area the cursor is on row 2 again: scrolling the viewport did not move
    // it.
    EXPECT_EQ(state->cursor().viewportRow, 2);
}

TEST_F(RenderStateTest, SelectionRanges) {
    struct Case {
        const char* name;
        uint16_t x1, y1, x2, y2;
        bool rectangle;
        std::vector<std::string> rows;  // selected columns per row
    };
    // Ranges include both ends. A plain selection from column 6 of row 0 to column 2 of row 2
    // takes 6-9, then the whole middle row, then 0-2, whichever end came first. A rectangle takes
    // the same columns on each row and puts them in order, so 4 to 2 becomes 2-4.
    const Case cases[] = {
        {"one row", 3, 1, 5, 1, false, {"", "3-5", "", ""}},
        {"over rows", 6, 0, 2, 2, false, {"6-9", "0-9", "0-2", ""}},
        {"backwards", 2, 2, 6, 0, false, {"6-9", "0-9", "0-2", ""}},
        {"rectangle", 2, 1, 4, 3, true, {"", "2-4", "2-4", "2-4"}},
        {"mirrored rectangle", 4, 1, 2, 3, true, {"", "2-4", "2-4", "2-4"}},
        // Starting on the right half of a wide character takes in its left half.
        {"start on a wide tail", 5, 3, 8, 3, false, {"", "", "", "4-8"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make(10, 4);
        // The wide character covers columns 4 and 5 of row 3. The rectangle cases end on its left
        // half and must not be widened by it.
        putWide(4, 3, U'\u4e2d');
        select(c.x1, c.y1, c.x2, c.y2, c.rectangle);
        const Frame f = frame();
        std::vector<std::string> got;
        for (const FrameRow& row : f.rows) got.push_back(row.selection());
        EXPECT_EQ(got, c.rows);
        TearDown();
    }
}

TEST_F(RenderStateTest, SelectionEndingOnSpacerHeadTakesTheWrappedWideCharacter) {
    // Five columns leave only column 4 free after "abcd", too little for a wide character.
    make(5, 3);
    // Row 0 ends in a spacer head: the wide character went to the next row.
    put(0, 0, U"abcd");
    Cell head;
    head.set_width_kind(WidthKind::spacerHead);
    putCell(4, 0, head);
    // Both rows get their wrap marks by hand, because the cells are written directly and no real
    // wrapping took place.
    rowRef(0).row().set_soft_wrapped(true);
    putWide(0, 1, U'\u4e2d');
    rowRef(1).row().set_continues_previous(true);
    select(1, 0, 4, 0);
    const Frame f = frame();
    EXPECT_EQ(f.rows[0].selection(), "1-4");
    // The range on row 1 covers only the left half of the wide character, column 0, although the
    // selection itself ended on row 0.
    EXPECT_EQ(f.rows[1].selection(), "0-0");
    EXPECT_EQ(f.rows[2].selection(), "");
}

TEST_F(RenderStateTest, RowLosingItsRangeIsMarkedDirty) {
    make(10, 6);
    // The selection ends on row 5, so row 4 is selected to its last column and row 5 only up to
    // column 3.
    select(0, 4, 3, 5);
    const Frame before = frame();
    EXPECT_EQ(before.rows[4].selection(), "0-9");
    EXPECT_EQ(before.rows[5].selection(), "0-3");
    // The end moves up a row behind the screen's back (as a tracked end does when its text
    // moves): only the row that lost its range is redrawn.
    terminal->screen().selection->end.value =
        *terminal->screen().pages().pin(Point{PointTag::active, 9, 4});
    const Frame after = frame();
    // With the new end at column 9, row 4 keeps the range 0-9 and needs no redraw. The end was
    // written directly, without the change mark that makes a new selection a full update, so the
    // state has to find row 5 by comparing ranges.
    EXPECT_EQ(after.dirty, RenderDirty::partial);
    EXPECT_EQ(after.dirtyRows(), (std::vector<int>{5}));
    EXPECT_EQ(after.rows[4].selection(), "0-9");
    EXPECT_EQ(after.rows[5].selection(), "");
}

}  // namespace
}  // namespace zaririrovi::testing
