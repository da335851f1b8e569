/*
 * Feeds control and escape sequences into a StreamTerminal and checks what the stream handler
 * leaves behind: cursor, margins, charsets, cells, modes, bytes written back, calls to the host's
 * slots and logged lines. In the table tests a terminal is built afresh for each case, so no state
 * carries over from one row to the next. Where a test needs a precise start, it sets regions,
 * modes or the cursor directly on the terminal, so that the sequence under test is the one that
 * acts. Slots and log captures must be in place before the feed whose effects they record.
 */
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "support/FailingAllocator.h"
#include "support/LogCapture.h"
#include "support/StreamTerminalSupport.h"

namespace zaririrovi::testing {
namespace {

// The lines logged under one scope.
std::vector<std::string> linesOf(const CapturedLog& log, std::string_view scope) {
    // Keeps the order and any repeats, so comparing the result with a full list also proves that
    // nothing further was logged under the scope. Lines from other scopes are left out and cannot
    // disturb the comparison.
    std::vector<std::string> out;
    for (const LogEntry& entry : log.entries) {
        if (entry.scope == scope) out.push_back(entry.message);
    }
    return out;
}

TEST(StreamHandlerTest, DesignationsAndShiftsChangeTheActiveScreensCharsets) {
    struct Case {
        std::string input;
        std::array<Charset, 4> slots;
        uint8_t gl;
        uint8_t gr;
        std::optional<uint8_t> singleShift;
    };
    const Charset u = Charset::unmapped;
    // The intermediates ( ) * + pick slots 0 to 3, and the final byte picks the set. A fresh
    // terminal has gl 0 and gr 2, so ESC } alone would show nothing: its row first moves gr to 1
    // with ESC ~. The single shifts stay recorded here because no character follows to use them
    // up. Literals such as "\x1b" "0" are split because a hex escape takes in all the hex digits
    // after it.
    const Case cases[] = {
        {"\x1b(0", {Charset::decSpecial, u, u, u}, 0, 2, {}},
        {"\x1b)0\x0e", {u, Charset::decSpecial, u, u}, 1, 2, {}},
        {"\x1b)0\x0e\x0f", {u, Charset::decSpecial, u, u}, 0, 2, {}},
        {"\x1b*A\x1b+B", {u, u, Charset::british, Charset::ascii}, 0, 2, {}},
        {"\x1bn", {u, u, u, u}, 2, 2, {}},
        {"\x1bo", {u, u, u, u}, 3, 2, {}},
        {"\x1bn\x0f", {u, u, u, u}, 0, 2, {}},
        {"\x1b~", {u, u, u, u}, 0, 1, {}},
        {"\x1b|", {u, u, u, u}, 0, 3, {}},
        {"\x1b~\x1b}", {u, u, u, u}, 0, 2, {}},
        {"\x1bN", {u, u, u, u}, 0, 2, 2},
        {"\x1bO", {u, u, u, u}, 0, 2, 3},
        // The 8-bit forms of SS2 and SS3.
        {"\x1b[\x8e", {u, u, u, u}, 0, 2, 2},
        // Refused forms change nothing.
        {"\x1b" "0", {u, u, u, u}, 0, 2, {}},
        {"\x1b((0", {u, u, u, u}, 0, 2, {}},
        {"\x1b-A", {u, u, u, u}, 0, 2, {}},
        {"\x1b#n", {u, u, u, u}, 0, 2, {}},
        {"\x1b#N", {u, u, u, u}, 0, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.input));
        StreamTerminal t;
        t.feed(c.input);
        const CharsetState& charsets = t.screen().charsets;
        EXPECT_EQ(charsets.slots, c.slots);
        EXPECT_EQ(charsets.gl, c.gl);
        EXPECT_EQ(charsets.gr, c.gr);
        EXPECT_EQ(charsets.singleShift, c.singleShift);
    }
}

TEST(StreamHandlerTest, PrintedTextGoesThroughTheSelectedCharacterSet) {
    struct Case {
        std::string input;
        std::vector<uint32_t> cells;
    };
    // In the special set q prints as U+2500, and in the British set # prints as U+00A3. In the
    // third row ESC N lends slot 2 to the first q, and the second q comes out plain again.
    const Case cases[] = {
        {"\x1b(0q", {0x2500}},
        {"\x1b)0\x0eq\x0fq", {0x2500, 'q'}},
        // A single shift covers one character only.
        {"\x1b*0\x1bNqq", {0x2500, 'q'}},
        // A locking shift lasts.
        {"\x1b+0\x1boqq\x0fq", {0x2500, 0x2500, 'q'}},
        {"\x1b(A#", {0xA3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.input));
        StreamTerminal t;
        t.feed(c.input);
        const Cell* cells = t.screen().activeRow(0).cells();
        // Cells past the end of the expected list are not looked at.
        for (size_t i = 0; i < c.cells.size(); ++i) EXPECT_EQ(cells[i].codepoint(), c.cells[i]) << i;
    }
}

TEST(StreamHandlerTest, MalformedControlsAreLoggedAsTheTablesSay) {
    struct Case {
        std::string input;
        std::vector<std::string> lines;  // under "stream"
    };
    // The charset message lists the intermediates as decimal byte values: 40 is the opening
    // parenthesis, 45 the hyphen. The ESC messages put them between two spaces, hence the double
    // space in "ESC  @" when there are none. A C1 byte becomes an ESC final by subtracting 0x40,
    // so 0x81 runs as ESC A. The row that holds a NUL passes its length, since the string would
    // otherwise end at that byte.
    const Case cases[] = {
        {"\x1b" "0", {"invalid charset intermediate: {  }"}},
        {"\x1b((0", {"invalid charset intermediate: { 40, 40 }"}},
        {"\x1b-A", {"invalid charset intermediate: { 45 }"}},
        {"\x1b#3", {"unimplemented ESC action: ESC # 3"}},
        {"\x1b#7", {"invalid command: ESC # 7"}},
        {"\x1b(8", {"unimplemented ESC action: ESC ( 8"}},
        {"\x1b(=", {"unimplemented setMode: ESC ( ="}},
        {"\x1b(>", {"unimplemented setMode: ESC ( >"}},
        {"\x1b#6", {"invalid back index command: ESC # 6"}},
        {"\x1b#9", {"invalid forward index command: ESC # 9"}},
        {"\x1b#D", {"invalid index command: ESC # D"}},
        {"\x1b#E", {"invalid next line command: ESC # E"}},
        {"\x1b#H", {"invalid tab set command: ESC # H"}},
        {"\x1b#M", {"invalid reverse index command: ESC # M"}},
        {"\x1b#N", {"invalid single shift 2 command: ESC # N"}},
        {"\x1b#O", {"invalid single shift 3 command: ESC # O"}},
        {"\x1b#V", {"unimplemented ESC callback: ESC # V"}},
        {"\x1b#W", {"unimplemented ESC callback: ESC # W"}},
        {"\x1b#Z", {"unimplemented ESC callback: ESC # Z"}},
        {"\x1b#c", {"invalid full reset command: ESC # c"}},
        {"\x1b#~", {"invalid locking shift 1 right command: ESC # ~"}},
        {"\x1b#}", {"invalid locking shift 2 right command: ESC # }"}},
        {"\x1b#|", {"invalid locking shift 3 right command: ESC # |"}},
        {"\x1b#n\x1b#o\x1b\\", {}},
        {"\x03", {"invalid C0 character, ignoring: 0x3"}},
        {"\x1b[\x16", {"invalid C0 character, ignoring: 0x16"}},
        // Inside CSI parameters the same byte is dropped quietly.
        {"\x1b[1\x17", {}},
        // C1 controls: an info line, then the ESC table.
        {"\x1b[\x81", {"executing C1 0x81 as ESC A", "invalid charset intermediate: {  }"}},
        {"\x1b[\x80", {"executing C1 0x80 as ESC @", "unimplemented ESC action: ESC  @"}},
        {"\x1b[\x83", {"executing C1 0x83 as ESC C", "unimplemented ESC action: ESC  C"}},
        {"\x1b[\x84", {"executing C1 0x84 as ESC D"}},
        // UTF-8 encoded C1 controls are dropped with one warning.
        {"\xc2\x85", {"ignoring UTF-8-decoded C1 controls, first: 0x85"}},
        // Quietly handled.
        {std::string("\x07\x00\x01\x02", 4), {}},
        {"\x1b[1\x18", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.input));
        StreamTerminal t;
        // A new set for each case: a key already warned about in an earlier row would otherwise
        // keep a later row's message silent.
        LogOnceSet once;
        t.handler().logOnce = &once;
        LogCapture log;
        t.feed(c.input);
        EXPECT_EQ(linesOf(log, "stream"), c.lines);
        // A malformed control is logged but is no failed action, so the error flag must stay
        // clear.
        EXPECT_EQ(t.handler().errorFlag, 0);
    }
}

TEST(StreamHandlerTest, OnceOnlyWarningsShareTheirKeyAndStopWhenTheSetIsFull) {
    StreamTerminal t;
    LogOnceSet once;
    t.handler().logOnce = &once;
    LogCapture log;
    // ESC # 3 and ESC ( 3 share the key 0x33; the C0 byte 0x03 has the key 3.
    t.feed("\x1b#3\x1b#3\x1b(3\x03\x03");
    // Five malformed controls give two lines. The repeats are silent, and so is ESC ( 3, although
    // its message would read differently from that of ESC # 3: the key decides, not the text.
    EXPECT_EQ(linesOf(log, "stream"), (std::vector<std::string>{
                                          "unimplemented ESC action: ESC # 3",
                                          "invalid C0 character, ignoring: 0x3"}));
    // Fourteen more keys fill the set; after that nothing once-only is logged.
    for (uint8_t key = 0x10; key < 0x10 + 14; ++key) {
        // ESC would open a sequence and swallow the byte after it. Without it the loop sends 13
        // bytes, 0x10 to 0x1D, and the 0x1F below is the fourteenth; with the two keys from above
        // that makes 16.
        if (key == 0x1B) continue;
        t.feed(std::string(1, static_cast<char>(key)));
    }
    t.feed(std::string(1, '\x1f'));
    log.clear();
    // Neither control has been sent before, so the silence comes from the full set and not from a
    // repeated key.
    t.feed("\x1b#4\x04");
    EXPECT_TRUE(linesOf(log, "stream").empty());
}

TEST(StreamHandlerTest, CarriageReturnFollowsMarginsAndOriginMode) {
    struct Case {
        uint16_t from;
        bool origin;
        uint16_t to;
    };
    // With the left margin at 10, a cursor already left of it (3) goes to column 0, while one at
    // 15 stops at the margin. In origin mode the target is the margin from either side, so 3 moves
    // right to 10.
    for (const Case c : {Case{3, false, 0}, Case{15, false, 10}, Case{3, true, 10},
                         Case{40, true, 10}}) {
        StreamTerminal t;
        t.terminal.region.left = 10;
        t.terminal.region.right = 50;
        t.terminal.modes.set(Mode::origin, c.origin);
        t.screen().cursorAbsolute(c.from, 2);
        // Set by hand, so that the carriage return has a pending wrap to clear.
        t.cursor().pendingWrap = true;
        t.feed("\r");
        EXPECT_EQ(t.cursor().x, c.to) << c.from;
        EXPECT_EQ(t.cursor().y, 2);
        EXPECT_FALSE(t.cursor().pendingWrap);
        // The cursor keeps a pointer to its cell beside its coordinates. Both have to move
        // together, or the next print would write to the old cell.
        EXPECT_EQ(t.cursor().cell, t.screen().activeRow(2).cells() + c.to);
    }
}

TEST(StreamHandlerTest, LineFeedsIndexAndNewLineModeAddsCarriageReturn) {
    struct Case {
        std::string input;
        bool newLineMode;
        uint16_t x, y;
    };
    // "abc" leaves the cursor at column 3, so x tells whether a carriage return took place. LF, VT
    // and FF all keep the column. New line mode sends LF to column 0 but leaves IND (ESC D) alone,
    // and NEL (ESC E, or 0x85) returns to column 0 without the mode.
    const Case cases[] = {
        {"abc\n", false, 3, 1},  {"abc\x0b", false, 3, 1}, {"abc\x0c", false, 3, 1},
        {"abc\n", true, 0, 1},   {"abc\x1b" "D", true, 3, 1}, {"abc\x1b" "E", false, 0, 1},
        {"abc\x1b[\x85", false, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.input));
        StreamTerminal t;
        t.terminal.modes.set(Mode::newLine, c.newLineMode);
        t.feed(c.input);
        EXPECT_EQ(t.cursor().x, c.x);
        EXPECT_EQ(t.cursor().y, c.y);
    }
}

TEST(StreamHandlerTest, HorizontalTabStopsAtTabStopsAndTheRightMargin) {
    struct Case {
        uint16_t from;
        uint16_t count;
        uint16_t to;
    };
    // The default stops lie 8 columns apart, so three tabs from 0 reach 24. From 75 the next stop
    // would be 80, past the last column of the 80, and the cursor ends at 79. Already on a stop
    // (8), a tab goes on to the next one, and a count of 0 moves nothing.
    for (const Case c : {Case{0, 1, 8}, Case{75, 1, 79}, Case{79, 1, 79}, Case{0, 3, 24},
                         Case{8, 1, 16}, Case{5, 0, 5}}) {
        StreamTerminal t;
        t.screen().cursorAbsolute(c.from, 0);
        t.handler().horizontalTab(c.count);
        EXPECT_EQ(t.cursor().x, c.to) << c.from << " x" << c.count;
    }
    // With a right margin and a stop set by HTS beyond it.
    StreamTerminal t;
    t.terminal.region.right = 20;
    // With the default stops gone, the stops at 3 and 30 set below are the only ones, and column
    // 20 can be reached through the margin alone.
    t.terminal.tabstops.clearAll();
    t.screen().cursorAbsolute(3, 0);
    t.feed("\x1bH");
    t.screen().cursorAbsolute(30, 0);
    t.feed("\x1bH");
    t.screen().cursorAbsolute(0, 0);
    t.feed("\t");
    EXPECT_EQ(t.cursor().x, 3);
    // The next stop is at 30, beyond the right margin, so the tab ends at the margin.
    t.feed("\t");
    EXPECT_EQ(t.cursor().x, 20);
}

TEST(StreamHandlerTest, BackspaceAndReverseWraparound) {
    struct Case {
        bool reverse, extended;
        uint16_t fromY;
        uint16_t x, y;
    };
    // 10 columns, 5 rows; row 1 soft-wraps into row 2, row 0 does not wrap. Backspace from
    // column 0 of row fromY.
    const Case cases[] = {
        {false, false, 2, 0, 2},  // no reverse wraparound: stays
        {true, false, 2, 9, 1},   // over a soft wrap
        {true, false, 1, 0, 1},   // no soft wrap above
        {true, false, 0, 0, 0},   // top margin
        {false, true, 1, 9, 0},   // extended: wraps regardless
        {false, true, 0, 9, 4},   // extended at the top margin: to the bottom margin
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.reverse << c.extended << " from row " << c.fromY);
        StreamTerminal t(10, 5);
        t.terminal.modes.set(Mode::reverseWraparound, c.reverse);
        t.terminal.modes.set(Mode::extendedReverseWraparound, c.extended);
        // The line feed leaves row 0 empty and unwrapped. The ten digits fill row 1, and "ab"
        // wraps into row 2, which puts the cursor at column 2. The assertions below check this
        // layout before the backspace relies on it.
        t.feed("\r\n0123456789ab");
        ASSERT_EQ(t.cursor().y, 2);
        ASSERT_EQ(t.cursor().x, 2);
        t.screen().cursorAbsolute(0, c.fromY);
        t.feed("\b");
        EXPECT_EQ(t.cursor().x, c.x);
        EXPECT_EQ(t.cursor().y, c.y);
    }
    // Without autowrap, reverse wraparound does nothing.
    StreamTerminal plain(10, 5);
    plain.terminal.modes.set(Mode::reverseWraparound, true);
    plain.feed("\r\n0123456789ab");
    // Switched off after the text is printed, because the soft wrap between rows 1 and 2 has to
    // exist for the test to mean anything.
    plain.terminal.modes.set(Mode::autowrap, false);
    plain.screen().cursorAbsolute(0, 2);
    plain.feed("\b");
    EXPECT_EQ(plain.cursor().y, 2);
    // Pending wrap consumes one step.
    StreamTerminal t(10, 5);
    t.terminal.modes.set(Mode::reverseWraparound, true);
    t.feed("0123456789");
    ASSERT_TRUE(t.cursor().pendingWrap);
    // After ten characters the cursor rests on column 9 with the wrap pending. The first backspace
    // clears the flag and stays there; the second one moves to 8.
    t.feed("\b");
    EXPECT_EQ(t.cursor().x, 9);
    EXPECT_FALSE(t.cursor().pendingWrap);
    t.feed("\b");
    EXPECT_EQ(t.cursor().x, 8);
}

TEST(StreamHandlerTest, ReverseIndexScrollsOnlyInsideTheMargins) {
    StreamTerminal t(10, 4);
    t.put(0, 0, "AAAA");
    t.put(0, 1, "BBBB");
    t.put(0, 2, "CCCC");
    t.put(0, 3, "DDDD");
    // Rows 1 and 2 form the region. A reverse index on its top row moves BBBB down to row 2, drops
    // CCCC and blanks row 1, while rows 0 and 3 lie outside and keep their text.
    t.terminal.region.top = 1;
    t.terminal.region.bottom = 2;
    t.screen().cursorAbsolute(2, 1);
    t.feed("\x1bM");
    EXPECT_EQ(t.row(0), "AAAA......");
    EXPECT_EQ(t.row(1), "..........");
    EXPECT_EQ(t.row(2), "BBBB......");
    EXPECT_EQ(t.row(3), "DDDD......");
    EXPECT_EQ(t.cursor().y, 1);
    // Outside the left/right margins: nothing.
    t.terminal.region.left = 5;
    t.screen().cursorAbsolute(2, 1);
    t.feed("\x1bM");
    EXPECT_EQ(t.row(2), "BBBB......");
    EXPECT_EQ(t.cursor().y, 1);
    // Below the top margin: one row up.
    t.screen().cursorAbsolute(2, 3);
    // The cursor is still left of the left margin: being outside the margins prevents the scroll,
    // not the plain step up.
    t.feed("\x1bM");
    EXPECT_EQ(t.cursor().y, 2);
}

TEST(StreamHandlerTest, ForwardAndBackIndexShiftTheRegionAtItsMargins) {
    StreamTerminal t(8, 3);
    for (uint16_t y = 0; y < 3; ++y) t.put(0, y, "abcdefgh");
    // The order is top, bottom, left, right: rows 0 and 1, columns 2 to 5. Row 2 has the same text
    // and serves as the control that must not change.
    t.terminal.region = ScrollingRegion{0, 1, 2, 5};
    t.screen().cursorAbsolute(5, 1);
    // At the right margin the columns of the region shift left: "cdef" becomes "def" and a blank,
    // in both rows, and the cursor stays where it is.
    t.feed("\x1b" "9");
    EXPECT_EQ(t.row(0), "abdef.gh");
    EXPECT_EQ(t.row(1), "abdef.gh");
    EXPECT_EQ(t.row(2), "abcdefgh");
    EXPECT_EQ(t.cursor().x, 5);
    t.screen().cursorAbsolute(2, 0);
    // At the left margin the region shifts right, so the blank that came in at column 5 goes out
    // again and a new one appears at column 2. The c lost in the first shift does not come back.
    t.feed("\x1b" "6");
    EXPECT_EQ(t.row(0), "ab.defgh");
    EXPECT_EQ(t.row(1), "ab.defgh");
    EXPECT_EQ(t.row(2), "abcdefgh");
    EXPECT_EQ(t.cursor().x, 2);
    // Away from the margins they move one column.
    t.screen().cursorAbsolute(3, 2);
    t.feed("\x1b" "9");
    EXPECT_EQ(t.cursor().x, 4);
    // From column 4 the two steps end on column 2, the left margin's column. Arriving there shifts
    // nothing; a further step would have to start from it.
    t.feed("\x1b" "6\x1b" "6");
    EXPECT_EQ(t.cursor().x, 2);
    EXPECT_EQ(t.row(2), "abcdefgh");
}

TEST(StreamHandlerTest, ScreenAlignmentFillsWithEInTheCursorColours) {
    StreamTerminal t(6, 3);
    t.put(0, 1, "xyz");
    // Margins, origin mode and a cursor away from home are set first, so that the checks below can
    // show the pattern ignoring the region and resetting all three.
    t.terminal.region = ScrollingRegion{1, 2, 1, 4};
    t.terminal.modes.set(Mode::origin, true);
    Style style;
    style.words[0] = StyleColor::palette(3).raw;  // foreground
    style.words[1] = uint64_t{1} << 32;           // bold: dropped by the pattern
    ASSERT_TRUE(t.screen().setCursorStyle(style).ok());
    t.screen().cursorAbsolute(4, 2);
    t.feed("\x1b#8");
    for (uint16_t y = 0; y < 3; ++y) EXPECT_EQ(t.row(y), "EEEEEE");
    EXPECT_EQ(t.terminal.region, ScrollingRegion::full(3, 6));
    EXPECT_FALSE(t.terminal.modes.get(Mode::origin));
    EXPECT_EQ(t.cursor().x, 0);
    EXPECT_EQ(t.cursor().y, 0);
    const Cell cell = t.screen().activeRow(2).cells()[5];
    // The style is looked up through this id in the row's own page, so a cell without a style has
    // to stop the test here.
    ASSERT_NE(cell.style_id(), 0);
    const Style& stored = t.screen().activeRow(2).page().style(cell.style_id());
    EXPECT_EQ(stored.words[0], style.words[0]);
    EXPECT_EQ(stored.words[1], 0u);
}

TEST(StreamHandlerTest, EnquirySendsAnAnswerbackOf1To255Bytes) {
    // The lengths sit on both sides of each limit. An answer of 256 bytes is dropped whole, not
    // cut to 255.
    for (size_t length : {size_t{0}, size_t{2}, size_t{255}, size_t{256}, size_t{300}}) {
        StreamTerminal t;
        const std::string answer(length, 'k');
        t.handler().host.answerback = [&] { return std::string_view(answer); };
        t.feed("\x05");
        EXPECT_EQ(t.written, length >= 1 && length <= 255 ? answer : "") << length;
    }
    StreamTerminal t;
    t.feed("\x05");  // no answerback slot
    EXPECT_EQ(t.written, "");
}

TEST(StreamHandlerTest, BellReachesItsSlotOnlyWhenInstalled) {
    StreamTerminal t;
    LogCapture log;
    t.feed("\x07");
    EXPECT_TRUE(log.entries.empty());
    int bells = 0;
    t.handler().host.bell = [&] { ++bells; };
    // Three BEL bytes, two bells: the last one closes the OSC string and never counts as a
    // control. The literal is split before the a, which is a hex digit and would become part of
    // the escape.
    t.feed("\x07" "a\x07\x1b]0;x\x07");  // the last BEL ends an OSC
    EXPECT_EQ(bells, 2);
}

TEST(StreamHandlerTest, NotificationsAndProgressGoStraightToTheirSlots) {
    struct Case {
        std::string input;
        std::vector<std::string> events;
    };
    // A progress report without a percentage arrives as 255, which cannot be mistaken for a value
    // from 0 to 100. OSC 9 with plain text has no title, so the title is empty, while OSC 777
    // carries both. The sequences in the last row must reach neither slot.
    const Case cases[] = {
        {"\x1b]9;4;1;50\x07", {"progress 1 50"}},
        {"\x1b]9;4;3\x07", {"progress 3 255"}},
        {"\x1b]9;4;0\x1b\\", {"progress 0 255"}},
        {"\x1b]9;hello\x07", {"notify '' 'hello'"}},
        {"\x1b]777;notify;Title;Body\x1b\\", {"notify 'Title' 'Body'"}},
        {"\x1b]9;1;100\x07\x1b]66;;x\x07\x1b]99;;x\x07", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.input));
        StreamTerminal t;
        std::vector<std::string> events;
        t.handler().host.progressReport = [&](const ProgressRecord& r) {
            events.push_back("progress " + std::to_string(static_cast<uint32_t>(r.state)) + " " +
                             std::to_string(r.progress));
        };
        t.handler().host.desktopNotification = [&](const DesktopNotification& n) {
            events.push_back("notify '" + std::string(n.title) + "' '" + std::string(n.body) + "'");
        };
        t.feed(c.input);
        EXPECT_EQ(events, c.events);
    }
    // Without slots nothing happens.
    StreamTerminal t;
    t.feed("\x1b]9;4;1;50\x07\x1b]9;hi\x07");
    EXPECT_EQ(t.handler().errorFlag, 0);
}

TEST(StreamHandlerTest, UnrecognisedOscReachesTheUnhandledSlotWhileCollected) {
    struct Case {
        uint64_t limit;
        std::string input;
        std::vector<std::string> events;
    };
    // A limit of 6 keeps the first six bytes, "1234;x", and reports the cut. A limit of 0 collects
    // nothing, and then the slot is not called at all.
    const Case cases[] = {
        {64, "\x1b]1234;x\x07", {"osc '1234;x' cut=0 bel=1"}},
        {64, "\x1b]1234;x\x1b\\", {"osc '1234;x' cut=0 bel=0"}},
        {6, "\x1b]1234;xyz\x07", {"osc '1234;x' cut=1 bel=1"}},
        {0, "\x1b]1234;x\x07", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.input));
        StreamTerminal t;
        t.vt->parser().osc.setUnknownPayloadLimit(c.limit);
        std::vector<std::string> events;
        t.handler().host.unhandledSequence = [&](const UnhandledSequenceRecord& r) {
            EXPECT_EQ(r.kind, UnhandledSequenceRecord::Kind::osc);
            events.push_back("osc '" + std::string(r.data) + "' cut=" + std::to_string(r.truncated) +
                             " bel=" + std::to_string(r.terminatedByBel));
        };
        t.feed(c.input);
        EXPECT_EQ(events, c.events);
    }
}

TEST(StreamHandlerTest, HyperlinksStartAndEndOnTheActiveScreen) {
    StreamTerminal t;
    // An OSC 8 with a URI starts the link and one with an empty URI ends it, so a and b are linked
    // and c is not.
    t.feed("\x1b]8;;https://example.test/\x1b\\ab\x1b]8;;\x1b\\c");
    const Cell* cells = t.screen().activeRow(0).cells();
    EXPECT_TRUE(cells[0].has_hyperlink());
    EXPECT_TRUE(cells[1].has_hyperlink());
    EXPECT_FALSE(cells[2].has_hyperlink());
    EXPECT_EQ(t.handler().errorFlag, 0);
}

TEST(StreamHandlerTest, DeviceControlStringsAreAnsweredThroughWritePty) {
    struct Case {
        std::string input;
        std::string reply;
    };
    // The DCS $q requests answer 1$r with the setting, or 0$r for one that is not known. The +q
    // request asks for the terminal's name, and the reply carries the name set below in hex, two
    // digits a byte, beginning with 6F for the o.
    const Case cases[] = {
        {"\x1bP$qm\x1b\\", "\x1bP1$r0m\x1b\\"},
        {"\x1bP$qx\x1b\\", "\x1bP0$r\x1b\\"},
        {"\x1bP+q544E\x1b\\", "\x1bP1+r544E=6F6D627279\x1b\\"},
        // Cancelled strings get no answer.
        {"\x1bP$qm\x18", ""},
        {"\x1bP+q544E\x1a", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.input));
        StreamTerminal t;
        ASSERT_TRUE(t.handler().setTerminalName("ombry").ok());
        t.feed(c.input);
        EXPECT_EQ(t.written, c.reply);
    }
    StreamTerminal t;
    // 128 bytes is the longest name accepted; one more is refused with an error value.
    EXPECT_EQ(t.handler().setTerminalName(std::string(129, 'n')), Status(CoreError::invalidValue));
    EXPECT_TRUE(t.handler().setTerminalName(std::string(128, 'n')).ok());
}

TEST(StreamHandlerTest, FullResetTellsTheHostInOrder) {
    StreamTerminal t;
    std::vector<std::string> events;
    t.handler().host.synchronizedOutputChanged = [&](bool on) {
        events.push_back(on ? "sync on" : "sync off");
    };
    t.handler().host.progressReport = [&](const ProgressRecord& r) {
        events.push_back(r == ProgressRecord{} ? "progress cleared" : "progress");
    };
    t.handler().host.agentStatus = [&](const AgentStatusReport& r) {
        events.push_back(r.state == AgentStatusState::clear && r.id.empty() &&
                                 r.progress == kAgentStatusNoProgress
                             ? "agent cleared"
                             : "agent");
    };
    t.handler().host.resetNotification = [&] { events.push_back("reset"); };
    // Leaves text and a changed charset behind, so that the reset has something to undo.
    t.feed("hello\x1b(0");
    // Set directly in the modes and not through a sequence, so no "sync on" is recorded and the
    // list begins with the reset's own events.
    t.terminal.modes.set(Mode::synchronizedOutput, true);
    t.feed("\x1b" "c");
    EXPECT_EQ(events, (std::vector<std::string>{"sync off", "progress cleared", "agent cleared",
                                                "reset"}));
    EXPECT_EQ(t.row(0).substr(0, 5), ".....");
    EXPECT_EQ(t.screen().charsets, CharsetState{});
    // Without synchronized output only the other three.
    events.clear();
    // The first reset has already turned synchronized output off, so there is no change to report
    // this time.
    t.feed("\x1b" "c");
    EXPECT_EQ(events, (std::vector<std::string>{"progress cleared", "agent cleared", "reset"}));
}

TEST(StreamHandlerTest, ProtectionAttributesFollowSpaAndEpa) {
    StreamTerminal t;
    t.feed("\x1bV");
    EXPECT_TRUE(t.cursor().protectedCells);
    EXPECT_EQ(t.screen().protection, ProtectionMode::iso);
    t.feed("\x1bW");
    EXPECT_FALSE(t.cursor().protectedCells);
    // EPA ends the marking of new cells but leaves the screen's protection mode at iso. That mode
    // outlives the marking, since cells written before are still protected.
    EXPECT_EQ(t.screen().protection, ProtectionMode::iso);
}

TEST(StreamHandlerTest, SaveAndRestoreCursorThroughEsc7And8) {
    StreamTerminal t;
    // ESC 7 saves column 3 of row 2. The line feeds after it take the cursor to row 4, so the
    // restore has to move both coordinates.
    t.feed("\r\n\r\nabc\x1b" "7\r\n\n");
    EXPECT_EQ(t.cursor().y, 4);
    t.feed("\x1b" "8");
    EXPECT_EQ(t.cursor().x, 3);
    EXPECT_EQ(t.cursor().y, 2);
}

// A failed action sets the error flag, logs its name, and the stream goes on.
TEST(StreamHandlerTest, FailedActionsSetTheErrorFlagAndTheStreamGoesOn) {
    struct Case {
        const char* name;
        std::string filler;  // repeated until something fails
        std::string action;
        bool bytewise = false;  // each byte its own write
    };
    const Case cases[] = {
        {"printing wraps", std::string(200, 'w'), "print_slice"},
        {"line feeds", "\n", "linefeed"},
        {"index", "\x1b" "D", "index"},
        {"next line", "\x1b" "E", "next_line"},
        {"characters split across writes", "\xc3\xa9", "print", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Wraps the page allocator alone. Heap allocations keep working, so the failure comes from
        // the screen's need for a new page.
        FailingAllocator pages(pageAllocator());
        StreamTerminal t(200, 2, heapAllocator(), pages, std::nullopt);
        // Switched on after the terminal is built, because its first pages must still be
        // allocated.
        pages.failAll(true);
        LogCapture log;
        // How much fits before a new page is needed depends on the page's capacity, so the filler
        // repeats until the flag goes up. The bound ends the loop if nothing ever fails, and the
        // assertion below then reports it.
        for (int i = 0; i < 1000000 && t.handler().errorFlag == 0; ++i) {
            if (c.bytewise) {
                // The two bytes of the character arrive in separate writes, so the second write
                // completes it. It is then carried out as the single "print" action and not as
                // "print_slice", the name the whole text logs.
                for (char byte : c.filler) t.feed(std::string(1, byte));
            } else {
                t.feed(c.filler);
            }
        }
        ASSERT_EQ(t.handler().errorFlag, 1);
        EXPECT_TRUE(log.has("stream_terminal", "error handling VT action action=." + c.action +
                                                   " err=error.OutOfMemory"))
            << (log.lines.empty() ? "" : log.lines.back());
        pages.failAll(false);
        // The carriage return brings the cursor to column 0, where the Q is looked for whatever
        // row the failure left the cursor on.
        t.feed("\rQ");
        EXPECT_EQ(t.row(t.cursor().y)[0], 'Q');
        EXPECT_EQ(t.handler().errorFlag, 1);  // sticky
    }
}

}  // namespace
}  // namespace zaririrovi::testing

namespace zaririrovi::testing {
namespace {

TEST(StreamHandlerTest, KeypadModeAndIdentificationThroughEsc) {
    StreamTerminal t;
    t.feed("\x1b=");
    EXPECT_TRUE(t.terminal.modes.get(Mode::applicationKeypad));
    t.feed("\x1b>");
    EXPECT_FALSE(t.terminal.modes.get(Mode::applicationKeypad));
    // DECID, and its 8-bit form inside a sequence, answer the primary device attributes (the
    // defaults when the host does not fill them).
    t.handler().host.deviceAttributesQuery = [](DeviceAttributes&) { return false; };
    t.feed("\x1bZ");
    EXPECT_EQ(t.written, "\x1b[?62;22c");
    t.written.clear();
    // 0x9A less 0x40 is 0x5A, the letter Z, so the byte runs as ESC Z even with a CSI open.
    t.feed("\x1b[\x9a");
    EXPECT_EQ(t.written, "\x1b[?62;22c");
}

}  // namespace
}  // namespace zaririrovi::testing

namespace zaririrovi::testing {
namespace {

// C0 controls inside a CSI take effect at once; the sequence goes on around them.
TEST(StreamHandlerTest, ControlsInsideCsiParametersRunBeforeTheCommand) {
    struct Case {
        std::string input;
        uint16_t x, y;
    };
    // CUP counts from 1 and the cursor from 0, so 1;2 gives x 1, y 0. The first two rows show that
    // the parameters on both sides of the control survive it. In the third, 5;5 gives row 4 and
    // IND steps to 5. In the last, 3;3 gives column 2 and the printed H moves the cursor to 3.
    const Case cases[] = {
        {"\x1b[1\n;2H", 1, 0},         // LF, then CUP 1;2
        {"abc\x1b[2\r;4H", 3, 1},      // CR, then CUP 2;4
        {"\x1b[5;5H\x1b[\x84", 4, 5},    // the 8-bit IND inside a CSI
        {"\x1b[3;3H\x1b[1\x18H", 3, 2},  // CAN cancels: the H is then text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.input));
        StreamTerminal t;
        t.feed(c.input);
        EXPECT_EQ(t.cursor().x, c.x);
        EXPECT_EQ(t.cursor().y, c.y);
    }
}

}  // namespace
}  // namespace zaririrovi::testing
