/*
 * Resizes small terminals and checks what is left of text, cursor, saved cursor, tab stops,
 * scrolling region, pixel size and both screens. A test puts rows, cursor and modes into a known
 * state through direct calls instead of escape sequences, resizes, and compares the result with
 * expected rows. A resize can replace the pages that hold the cells, so shared helpers then check
 * that page reference counts still add up and that the cursor's cached pointers lead into the
 * current pages. The last test repeats a resize with failing allocators and accepts several
 * outcomes, as long as the terminal and its screens agree.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "support/LogCapture.h"
#include "support/ScreenIntegrity.h"
#include "support/TerminalFixture.h"

namespace zaririrovi::testing {
namespace {

// The helpers are static and take the screen or terminal as an argument, so they work on the
// primary and the alternate screen alike. An ASSERT that fails inside one returns from that helper
// only; the calling test goes on.
class TerminalResizeTest : public TerminalTest {
protected:
    // Every page of the screen's list keeps exact reference counts, the cursor's style
    // reference included.
    static void expectPagesIntact(Screen& s) {
        expectScreenPagesIntact(s);
        EXPECT_TRUE(s.pages().verifyStructure());
    }
    // The cursor's cached row and cell are those of its position.
    static void expectCursorConsistent(Screen& s) {
        // The two range checks must come first and be fatal: activeRow(c.y) and cells()[c.x] below
        // are only meaningful for a position inside the screen.
        const ScreenCursor& c = s.cursor();
        ASSERT_LT(c.x, s.cols());
        ASSERT_LT(c.y, s.rows());
        const Screen::RowRef row = s.activeRow(c.y);
        EXPECT_EQ(c.pin->node, row.node);
        EXPECT_EQ(c.pin->y, row.y);
        EXPECT_EQ(c.pin->x, c.x);
        // Addresses are compared, not contents. A pointer left over from a replaced page fails
        // here even if the old cell held the same character.
        EXPECT_EQ(c.row, &row.row());
        EXPECT_EQ(c.cell, &row.cells()[c.x]);
    }
    // Writes a logical line over rows from y, wrapping at the terminal's width.
    static void putWrapped(Terminal& t, uint16_t y, std::string_view line) {
        // Each pass writes one row and sets its wrap flags by hand, as put is called per row. With
        // 12 characters at width 10, row y gets 10 characters and soft_wrapped (0 + 10 < 12), row
        // y + 1 gets 2 characters and continues_previous (start is 10). A line of exactly 10
        // characters stays a single row without flags. The flags are what makes the rows one
        // logical line for a reflow. The caller must leave enough rows below y.
        for (size_t start = 0; start < line.size(); start += t.cols(), ++y) {
            put(t, 0, y, line.substr(start, t.cols()));
            Row& row = t.screen().activeRow(y).row();
            row.set_continues_previous(start > 0);
            row.set_soft_wrapped(start + t.cols() < line.size());
        }
    }
    // Reads through the cursor's cached cell pointer, not through its coordinates, so it also
    // shows that the cache points at the expected text. The cast suits ASCII only.
    static char cursorChar(Terminal& t) {
        return static_cast<char>(t.screen().cursor().cell->codepoint());
    }
};

TEST_F(TerminalResizeTest, ZeroSizeIsRefusedAndChangesNothing) {
    Terminal& t = make(10, 4);
    // A successful resize switches this mode off, so finding it still on shows that the refusal
    // came before any state was touched.
    t.modes.set(Mode::synchronizedOutput, true);
    for (auto [cols, rows] : {std::pair<uint16_t, uint16_t>{0, 4}, {10, 0}, {0, 0}}) {
        // The request carries a cell size on purpose: if the pixel size were stored before the
        // dimensions are checked, {10, 0} would leave a width of 70 instead of 0.
        EXPECT_EQ(t.resize({.cellWidth = 7, .cellHeight = 9, .hasPixelSize = true, .cols = cols,
                            .rows = rows}),
                  Status(CoreError::invalidValue));
        EXPECT_EQ(t.widthPx, 0u);
        EXPECT_EQ(t.heightPx, 0u);
        EXPECT_TRUE(t.modes.get(Mode::synchronizedOutput));
        EXPECT_EQ(t.cols(), 10);
        EXPECT_EQ(t.rows(), 4);
    }
}

TEST_F(TerminalResizeTest, PixelSizeAndSynchronizedOutput) {
    struct Case {
        const char* name;
        Terminal::ResizeRequest request;
        uint32_t widthPx, heightPx;
    };
    // The overflow case is built around this limit. max / 10 is 429496729, which still fits when
    // multiplied by 10 but not by 11 columns; max / 2 times 4 rows overflows as well. Both results
    // must stop at the limit instead of wrapping round to a small number.
    constexpr uint32_t max = std::numeric_limits<uint32_t>::max();
    const Case cases[] = {
        {"same size", {7, 9, true, 10, 4}, 70, 36},
        {"new size", {7, 9, true, 20, 5}, 140, 45},
        {"without pixel size", {7, 9, false, 20, 5}, 0, 0},
        {"overflow saturates", {max / 10, max / 2, true, 11, 4}, max, max},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Terminal& t = make(10, 4);
        t.modes.set(Mode::synchronizedOutput, true);
        // Drops the change flags raised so far, so that the check at the end sees only what the
        // resize itself raised.
        t.flags.takeChanges();
        ASSERT_EQ(t.resize(c.request), Status::success());
        EXPECT_EQ(t.widthPx, c.widthPx);
        EXPECT_EQ(t.heightPx, c.heightPx);
        EXPECT_FALSE(t.modes.get(Mode::synchronizedOutput));
        EXPECT_EQ(t.cols(), c.request.cols);
        EXPECT_EQ(t.rows(), c.request.rows);
        // Only a change in columns or rows counts as a screen change. The same-size case still
        // stores 70 by 36 pixels and ends synchronized output, yet must leave the flag alone.
        const bool changed = c.request.cols != 10 || c.request.rows != 4;
        EXPECT_EQ(t.flags.test(TerminalFlags::screenChangedBit), changed);
    }
}

TEST_F(TerminalResizeTest, TabStopsAreRebuiltForANewWidth) {
    struct Case {
        uint16_t from, to;
        bool keepsHandSetStop;  // only when the width stays
    };
    // The height goes from 4 to 5 in each case, so even 80 to 80 is a real resize: it shows that
    // the stops depend on the width alone.
    for (const Case& c : {Case{80, 100, false}, Case{80, 9, false}, Case{80, 600, false},
                          Case{80, 80, true}}) {
        SCOPED_TRACE(c.to);
        Terminal& t = make(c.from, 4);
        t.tabstops.set(3);
        ASSERT_EQ(t.resize(c.to, 5), Status::success());
        EXPECT_EQ(t.tabstops.columns(), c.to);
        EXPECT_EQ(t.tabstops.isSet(3), c.keepsHandSetStop);
        for (uint16_t col = 0; col < c.to; ++col) {
            if (col == 3) continue;
            // Default stops are at every eighth column, but not at column 0 or at the last column.
            // A width of 100 gives 8, 16 up to 96; a width of 9 gives none, since column 8 is the
            // last one.
            const bool expected = col % 8 == 0 && col >= 8 && col + 1 < c.to;
            ASSERT_EQ(t.tabstops.isSet(col), expected) << "column " << col;
        }
    }
}

TEST_F(TerminalResizeTest, ScrollingRegionBecomesTheWholeScreen) {
    Terminal& t = make(10, 6);
    // A region smaller than the screen on all four sides, so that each margin has to move. Note
    // the argument order below: resize takes columns first, ScrollingRegion::full takes rows
    // first.
    t.region = ScrollingRegion{1, 3, 2, 7};
    ASSERT_EQ(t.resize(12, 8), Status::success());
    EXPECT_EQ(t.region, ScrollingRegion::full(8, 12));
}

TEST_F(TerminalResizeTest, PrimaryReflowsAndTheAlternateCuts) {
    Terminal& t = make(10, 4);
    // Becomes "ABCDEFGHIJ" and "KL". At 6 columns the same 12 characters split after 'F', which
    // puts 'L' at column 5 of row 1; the cursor must travel with its character and not keep its
    // coordinates (1, 1).
    putWrapped(t, 0, "ABCDEFGHIJKL");
    t.screen().cursorAbsolute(1, 1);  // on 'L'
    ASSERT_EQ(t.resize(6, 4), Status::success());
    EXPECT_EQ(screenText(t), (std::vector<std::string>{"ABCDEF", "GHIJKL", "......", "......"}));
    EXPECT_EQ(cursorChar(t), 'L');
    EXPECT_EQ(t.screen().cursor().x, 5);
    EXPECT_EQ(t.screen().cursor().y, 1);
    ASSERT_EQ(t.resize(10, 4), Status::success());
    EXPECT_EQ(text(t, 0), "ABCDEFGHIJ");
    EXPECT_EQ(text(t, 1), "KL........");
    EXPECT_EQ(cursorChar(t), 'L');
    expectCursorConsistent(t.screen());

    // Without autowrap the primary screen cuts instead.
    t.modes.set(Mode::autowrap, false);
    // Each row is now cut by itself: the first loses "GHIJ", and "KL" stays in its own row.
    ASSERT_EQ(t.resize(6, 4), Status::success());
    EXPECT_EQ(screenText(t), (std::vector<std::string>{"ABCDEF", "KL....", "......", "......"}));
    // Autowrap goes back on before the alternate screen is tested, so the cutting seen there
    // cannot come from the mode.
    t.modes.set(Mode::autowrap, true);

    // The alternate screen never re-wraps: what is cut stays cut.
    ASSERT_EQ(t.enterAlternateScreen(), Status::success());
    putWrapped(t, 2, "abcdef");
    ASSERT_EQ(t.resize(4, 4), Status::success());
    EXPECT_EQ(text(t, 2), "abcd");
    ASSERT_EQ(t.resize(6, 4), Status::success());
    EXPECT_EQ(text(t, 2), "abcd..");
    // Both screens follow the terminal's size, including the primary one while it is not shown.
    EXPECT_EQ(t.alternate()->cols(), 6);
    EXPECT_EQ(t.primary().cols(), 6);
    expectCursorConsistent(t.screen());
}

// Growing pulls rows out of the scrollback only if the resize is anchored and the cursor is on the
// last row: from 4 to 6 rows AA and BB return and the cursor moves from 3 to 5. Otherwise blank
// rows are added below and the cursor stays. Shrinking first drops blank rows below the cursor;
// with the cursor on row 3 there are none, so CC and DD leave at the top and the cursor ends on
// row 1.
TEST_F(TerminalResizeTest, HeightChangesUseTheScrollback) {
    struct Case {
        const char* name;
        uint16_t cursorY;
        bool anchored;
        uint16_t rows;
        std::vector<std::string> screen;
        uint16_t cursorAfter;
    };
    // Before: A and B in the scrollback, C and D on screen, two blank rows below.
    const Case cases[] = {
        {"grow, cursor on the last row", 3, true, 6, {"AA", "BB", "CC", "DD", "..", ".."}, 5},
        {"grow, cursor above", 1, true, 6, {"CC", "DD", "..", "..", "..", ".."}, 1},
        {"grow, not anchored", 3, false, 6, {"CC", "DD", "..", "..", "..", ".."}, 3},
        {"shrink, blank rows below the cursor", 1, true, 2, {"CC", "DD"}, 1},
        {"shrink, cursor on the last row", 3, true, 2, {"..", ".."}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Terminal& t = make(2, 4);
        fillRows(t);
        // index scrolls only from the bottom row, so the cursor has to be there first. Two calls
        // push AA and BB into the scrollback.
        t.screen().cursorAbsolute(0, 3);
        ASSERT_EQ(t.index(), Status::success());
        ASSERT_EQ(t.index(), Status::success());
        t.screen().cursorAbsolute(1, c.cursorY);
        t.flags.set(TerminalFlags::cursorAnchoredResizeBit, c.anchored);
        ASSERT_EQ(t.resize(2, c.rows), Status::success());
        EXPECT_EQ(screenText(t), c.screen);
        EXPECT_EQ(t.screen().cursor().y, c.cursorAfter);
        EXPECT_EQ(t.screen().cursor().x, 1);
        expectCursorConsistent(t.screen());
    }
}

// A pending wrap means the last column was written and the next character belongs on the next row.
// On a wider screen column 9 is no longer the edge, so the cursor steps to column 10 and the flag
// goes. Where the cursor still ends at the edge, as when 6 columns clamp it to 5, the flag must
// stay. The saved cursor follows the same rule.
TEST_F(TerminalResizeTest, PendingWrapMovesRightOnlyWhenNoLongerAtTheEdge) {
    struct Case {
        const char* name;
        uint16_t cols, rows;
        bool reflow;
        uint16_t x;
        bool pendingWrap;
    };
    const Case cases[] = {
        {"wider", 14, 4, true, 10, false},
        {"wider without reflow", 14, 4, false, 10, false},
        {"taller only", 10, 6, true, 9, true},
        {"narrower without reflow", 6, 4, false, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Terminal& t = make(10, 4);
        // Autowrap decides whether the primary screen reflows or cuts, so the mode serves as the
        // switch between the two paths.
        t.modes.set(Mode::autowrap, c.reflow);
        Screen& s = t.screen();
        s.cursorAbsolute(9, 2);
        s.cursor().pendingWrap = true;
        // Saved after pendingWrap is set, so the saved copy carries the flag too.
        ASSERT_EQ(t.saveCursor(), Status::success());
        ASSERT_EQ(t.resize(c.cols, c.rows), Status::success());
        EXPECT_EQ(s.cursor().x, c.x);
        EXPECT_EQ(s.cursor().pendingWrap, c.pendingWrap);
        EXPECT_EQ(s.savedCursor->x, c.x);
        EXPECT_EQ(s.savedCursor->pendingWrap, c.pendingWrap);
        expectCursorConsistent(s);
    }
}

TEST_F(TerminalResizeTest, SavedCursorFollowsItsTextOrFallsIntoTheCorner) {
    struct Case {
        const char* name;
        uint16_t savedY;
        uint16_t rows;
        uint16_t restoredX, restoredY;
    };
    const Case cases[] = {
        {"row stays on screen", 4, 3, 5, 1},
        {"row goes into the scrollback", 1, 3, 0, 0},
        {"taller screen", 1, 8, 5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Terminal& t = make(10, 6);
        fillRows(t);
        Screen& s = t.screen();
        s.cursorAbsolute(5, c.savedY);
        ASSERT_EQ(s.setCursorStyle(background(3)), Status::success());
        ASSERT_EQ(t.saveCursor(), Status::success());
        // The live cursor on the last row leaves nothing below it to trim. Going from 6 to 3 rows
        // therefore sends the top three into the scrollback: saved row 4 becomes 1, while saved
        // row 1 is gone from the screen and falls back to (0, 0).
        s.cursorAbsolute(2, 5);
        ASSERT_EQ(t.resize(10, c.rows), Status::success());
        EXPECT_EQ(s.pages().trackedPins().size(), 2u);  // the saved cursor's pin is gone again
        ASSERT_EQ(t.restoreCursor(), Status::success());
        EXPECT_EQ(s.cursor().x, c.restoredX);
        EXPECT_EQ(s.cursor().y, c.restoredY);
        EXPECT_EQ(s.cursor().style, background(3));
        expectPagesIntact(s);
    }
}

TEST_F(TerminalResizeTest, CursorStyleSurvivesPageReplacement) {
    struct Case {
        const char* name;
        uint16_t cols, rows;
    };
    for (const Case& c : {Case{"reflow narrower", 6, 4}, Case{"reflow wider", 30, 4},
                          Case{"taller", 10, 9}, Case{"shorter", 10, 2}}) {
        SCOPED_TRACE(c.name);
        Terminal& t = make(10, 4);
        putWrapped(t, 0, "ABCDEFGHIJKLMNO");
        Screen& s = t.screen();
        s.cursorAbsolute(3, 1);
        ASSERT_EQ(s.setCursorStyle(background(5)), Status::success());
        ASSERT_EQ(t.resize(c.cols, c.rows), Status::success());
        EXPECT_EQ(s.cursor().style, background(5));
        // The style has to be registered again in the page the cursor now stands on; a matching
        // style value alone would not show that. The blank cell and the reference counts checked
        // next depend on it.
        EXPECT_NE(s.cursor().styleId, 0);
        EXPECT_EQ(s.blankCell(), Cell::backgroundPalette(5));
        expectPagesIntact(s);
        expectCursorConsistent(s);
    }
}

TEST_F(TerminalResizeTest, CursorHyperlinkSurvivesPageReplacement) {
    struct Case {
        const char* name;
        std::optional<std::string_view> id;
        uint16_t cols, rows;
    };
    const Case cases[] = {
        {"explicit id, reflow", "link-7", 6, 4},
        {"implicit id, reflow", std::nullopt, 30, 4},
        {"explicit id, taller", "x", 10, 9},
        {"implicit id, shorter", std::nullopt, 10, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Terminal& t = make(10, 4);
        putWrapped(t, 0, "ABCDEFGHIJKLMNO");
        Screen& s = t.screen();
        s.cursorAbsolute(3, 1);
        ASSERT_EQ(s.startHyperlink("https://example.test/a", c.id), Status::success());
        // Read after startHyperlink, so the number an implicit link used up at its start is
        // already counted; any further step comes from the resize.
        const uint32_t nextImplicit = s.cursor().nextImplicitHyperlinkId;
        ASSERT_EQ(t.resize(c.cols, c.rows), Status::success());
        ASSERT_NE(s.cursor().hyperlink, nullptr);
        ASSERT_NE(s.cursor().hyperlinkId, 0);
        // The id is looked up in the page under the cursor's pin, because the link must exist in
        // that page after the old one was replaced.
        const Page& page = s.cursor().pin->node->access();
        const StoredHyperlink& stored = page.hyperlink(s.cursor().hyperlinkId);
        EXPECT_EQ(page.uri(stored), "https://example.test/a");
        if (c.id) {
            EXPECT_EQ(page.explicitId(stored), *c.id);
            EXPECT_EQ(s.cursor().nextImplicitHyperlinkId, nextImplicit);
        } else {
            // An implicit link starts again under a fresh number.
            EXPECT_EQ(s.cursor().nextImplicitHyperlinkId, nextImplicit + 1);
        }
        expectPagesIntact(s);
    }
}

// Only the height changes, from 5 to 6, so no row is wrapped and missing text can only come from
// the prompt clearing. With the cursor on row 3, full clears rows 1 to 3 from the prompt row down,
// lastLine clears row 3 only, and none clears nothing. The last case shows that the cursor's
// content decides first: on output even full leaves the rows alone.
TEST_F(TerminalResizeTest, PromptIsClearedForTheShellToRedraw) {
    struct Case {
        PromptRedraw mode;
        SemanticContent content;
        std::vector<std::string> screen;
    };
    const Case cases[] = {
        {PromptRedraw::full, SemanticContent::input, {"out", "...", "...", "...", "...", "..."}},
        {PromptRedraw::lastLine, SemanticContent::input,
         {"out", "$ l", "> a", "...", "...", "..."}},
        {PromptRedraw::none, SemanticContent::input, {"out", "$ l", "> a", "> b", "...", "..."}},
        {PromptRedraw::full, SemanticContent::output, {"out", "$ l", "> a", "> b", "...", "..."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        Terminal& t = make(3, 5);
        put(t, 0, 0, "out");
        put(t, 0, 1, "$ l");
        put(t, 0, 2, "> a");
        put(t, 0, 3, "> b");
        t.screen().activeRow(1).row().set_prompt_kind(PromptKind::prompt);
        t.screen().activeRow(2).row().set_prompt_kind(PromptKind::promptContinuation);
        t.screen().activeRow(3).row().set_prompt_kind(PromptKind::promptContinuation);
        t.screen().cursorAbsolute(2, 3);
        t.screen().cursor().semanticContent = c.content;
        t.inputReporting.promptRedraw = c.mode;
        ASSERT_EQ(t.resize(3, 6), Status::success());
        EXPECT_EQ(screenText(t), c.screen);
    }
}

TEST_F(TerminalResizeTest, PromptWithoutAPromptRowOnlyLogs) {
    LogCapture log;
    Terminal& t = make(3, 3);
    put(t, 0, 1, "abc");
    t.screen().cursorAbsolute(0, 1);
    // The cursor claims to be in prompt input, but no row carries a prompt kind. The search for
    // the prompt's start then has no result, and the resize must go on without clearing a row.
    t.screen().cursor().semanticContent = SemanticContent::input;
    ASSERT_EQ(t.resize(3, 4), Status::success());
    EXPECT_EQ(text(t, 1), "abc");
    EXPECT_TRUE(log.has("screen", "cursor on prompt line but promptIterator found no prompt"));
}

// Allocation failures at every point of a resize with the alternate screen in use: either the
// whole terminal keeps its size, or it has the new size with an alternate screen of that size,
// a blank replacement, or none. No block is lost (the fixture checks) and no pin dangles (the
// sanitizer build checks).
TEST_F(TerminalResizeTest, AllocationFailuresLeaveAConsistentTerminal) {
    LogCapture log;
    size_t replaced = 0;
    size_t fellBack = 0;
    struct Size {
        uint16_t cols, rows;
    };
    // From 10x4 these sizes combine wider and narrower with taller and shorter, since each
    // combination takes its own order of steps and allocations.
    for (const Size size : {Size{23, 7}, Size{6, 3}, Size{6, 7}, Size{23, 2}})
    for (bool failPages : {false, true}) {
        for (bool failFromThenOn : {false, true}) {
            // Moves the failure point one allocation further each time. The loop has no upper
            // bound: it ends with the first n that the resize no longer reaches.
            for (size_t n = 0;; ++n) {
                SCOPED_TRACE(::testing::Message() << size.cols << "x" << size.rows << " pages "
                                                  << failPages << " from " << failFromThenOn
                                                  << " n " << n);
                Terminal& t = make(10, 4);
                putWrapped(t, 1, "ABCDEFGHIJKLM");
                t.screen().cursorAbsolute(2, 2);
                ASSERT_EQ(t.saveCursor(), Status::success());
                ASSERT_EQ(t.enterAlternateScreen(), Status::success());
                put(t, 0, 0, "alternate");
                // A mark on the alternate screen that is independent of its text, so it can be
                // looked for after the text has been replaced.
                t.screen().charsets.gl = 1;
                FailingAllocator& failing = failPages ? pages : general;
                // The allocator's failure count is compared with its earlier value, so only
                // failures during this resize count.
                const size_t failuresBefore = failing.failures();
                // A passing failure lets a later attempt succeed, such as the blank replacement of
                // the alternate screen. Lasting failures make that attempt fail as well and lead
                // to the fallback to the primary screen.
                failFromThenOn ? failing.failFrom(n) : failing.failAfter(n);
                const Status status = t.resize(size.cols, size.rows);
                // Turned off before the checks, so that they and the next terminal run with
                // working allocators.
                failing.noFailures();
                const bool failed = failing.failures() != failuresBefore;

                // Whatever happened, every screen has the terminal's size.
                EXPECT_EQ(t.primary().cols(), t.cols());
                EXPECT_EQ(t.primary().rows(), t.rows());
                EXPECT_EQ(t.tabstops.columns(), t.cols());
                EXPECT_EQ(t.region, ScrollingRegion::full(t.rows(), t.cols()));
                if (t.alternate() != nullptr) {
                    EXPECT_EQ(t.alternate()->cols(), t.cols());
                    EXPECT_EQ(t.alternate()->rows(), t.rows());
                }
                // A failed allocation does not have to fail the resize: trouble with the alternate
                // screen alone still reports success. Only a failed primary resize returns an
                // error.
                if (!status) {
                    // A failed primary resize leaves the old size (a narrowing reflow that
                    // failed after the height changed is put back) and touches no screen else.
                    EXPECT_EQ(t.cols(), 10);
                    EXPECT_EQ(t.rows(), 4);
                    ASSERT_TRUE(t.alternateActive());
                } else {
                    EXPECT_EQ(t.cols(), size.cols);
                    EXPECT_EQ(t.rows(), size.rows);
                    if (t.alternate() != nullptr) {
                        EXPECT_TRUE(t.alternateActive());
                        // A replacement is blank but keeps the character sets.
                        EXPECT_EQ(t.screen().charsets.gl, 1);
                        if (text(t, 0).rfind("alternate", 0) != 0) ++replaced;
                    } else {
                        EXPECT_FALSE(t.alternateActive());
                        ++fellBack;
                    }
                }
                // After the fallback the active screen must be the primary one, not a pointer to
                // the alternate screen that is gone.
                EXPECT_EQ(&t.screen(), t.alternateActive() ? t.alternate() : &t.primary());
                expectPagesIntact(t.primary());
                expectCursorConsistent(t.primary());
                expectCursorConsistent(t.screen());
                // The cursor's and the viewport's pins. The extra pin that follows the saved
                // cursor during a resize has to be released on the failure paths too.
                EXPECT_EQ(t.primary().pages().trackedPins().size(), 2u);
                // No failure was hit, so n lies past the last allocation of this resize. It must
                // have succeeded, and larger values of n would only repeat the run.
                if (!failed) {
                    EXPECT_EQ(status, Status::success());
                    break;
                }
            }
        }
    }
    EXPECT_GT(replaced, 0u);
    // A single run may end in any of the allowed states, so the totals and the log lines show that
    // the fallback paths were taken at all.
    EXPECT_GT(fellBack, 0u);
    EXPECT_TRUE(log.has("terminal", "alternate screen resize failed, replacing it err=error.OutOfMemory"));
    EXPECT_TRUE(log.has("terminal",
                        "alternate screen replacement failed, falling back to primary "
                        "err=error.OutOfMemory"));
}

}  // namespace
}  // namespace zaririrovi::testing
