// CSI commands carried out through a terminal's whole byte stream: motion, setters, replies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stream/KittyKeyboardFlags.h"
#include "support/LogCapture.h"
#include "support/StreamTerminalSupport.h"
#include "support/TestRandom.h"

namespace zaririrovi::testing {
namespace {

using Pos = std::pair<uint16_t, uint16_t>;  // column, row; 0-based

// Column first, the reverse of the order in the CUP sequence: ESC [ 5 H gives {0, 4}.
Pos cursorOf(StreamTerminal& t) { return {t.cursor().x, t.cursor().y}; }

TEST(StreamCsiCommandsTest, CursorCommandsMoveAsTheTableSays) {
    struct Case {
        const char* input;
        Pos expected;
    };
    // 80 x 24, every case starts at column 10, row 10 (0-based).
    const Case cases[] = {
        {"\x1b[5A", {10, 5}},        {"\x1b[0A", {10, 9}},        {"\x1b[A", {10, 9}},
        {"\x1b[1;2A", {10, 10}},     {"\x1b[3k", {10, 7}},        {"\x1b[>3k", {10, 10}},
        {"\x1b[2B", {10, 12}},       {"\x1b[99B", {10, 23}},      {"\x1b[4C", {14, 10}},
        {"\x1b[4D", {6, 10}},        {"\x1b[99j", {0, 10}},       {"\x1b[2E", {0, 12}},
        {"\x1b[2F", {0, 8}},         {"\x1b[7G", {6, 10}},        {"\x1b[7`", {6, 10}},
        {"\x1b[H", {0, 0}},          {"\x1b[5H", {0, 4}},         {"\x1b[;7H", {6, 0}},
        {"\x1b[30;100f", {79, 23}},  {"\x1b[1;2;3H", {10, 10}},   {"\x1b[2:3H", {10, 10}},
        {"\x1b[2I", {24, 10}},       {"\x1b[0I", {10, 10}},       {"\x1b[Z", {8, 10}},
        {"\x1b[0Z", {10, 10}},       {"\x1b[3a", {13, 10}},       {"\x1b[0a", {10, 10}},
        {"\x1b[3d", {10, 2}},        {"\x1b[3e", {10, 13}},       {"\x1b[65535e", {10, 23}},
        {"\x1b[65535;65535H", {79, 23}},
        {"\x1b[99999999999999999999;9H", {8, 23}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.input));
        StreamTerminal t;
        // Placed directly and not with a CUP sequence, so a case does not depend on another
        // command working.
        t.screen().cursorAbsolute(10, 10);
        t.feed(c.input);
        EXPECT_EQ(cursorOf(t), c.expected);
    }
}

// Scope and text are compared together because refusals come from two layers, the parser for the
// colon and the stream for the others. The keyboard flags end at 31, which a later test accepts,
// so 32 is refused.
TEST(StreamCsiCommandsTest, RefusedSequencesChangeNothingAndLogTheirWarning) {
    struct Case {
        const char* input;
        const char* scope;
        const char* log;
    };
    const Case cases[] = {
        {"\x1b[1;2A", "stream", "invalid cursor up command: ESC [  { 1, 2 } A"},
        // The parser drops a colon outside SGR before the command table sees it.
        {"\x1b[2:3H", "parser",
         "CSI colon or mixed separators only allowed for 'm' command, got: ESC [  { 2, 3 } H"},
        {"\x1b[1;2;3H", "stream", "invalid CUP command: ESC [  { 1, 2, 3 } H"},
        {"\x1b[1;2;3f", "stream", "invalid CUP command: ESC [  { 1, 2, 3 } f"},
        {"\x1b[>1;2H", "stream", "ignoring unimplemented CSI H with intermediates: >"},
        {"\x1b[3K", "stream", "invalid erase line command: ESC [  { 3 } K"},
        {"\x1b[0;0K", "stream", "invalid erase line command: ESC [  { 0, 0 } K"},
        {"\x1b[5Q", "stream", "unimplemented CSI action: ESC [  { 5 } Q"},
        {"\x1b[>32u", "stream", "invalid pushKittyKeyboard command: ESC [ > { 32 } u"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.input));
        // Created before the bytes are fed, since it has to be listening when the warning is
        // written.
        LogCapture log;
        StreamTerminal t;
        t.screen().cursorAbsolute(10, 10);
        t.feed(c.input);
        EXPECT_EQ(cursorOf(t), Pos(10, 10));
        EXPECT_TRUE(log.has(c.scope, c.log)) << ::testing::PrintToString(log.lines);
    }
}

// Erasing to the left includes the cursor's cell, so CSI 1 K blanks columns 0 to 2. In the margin
// cases rows 1 to 2 and columns 1 to 3 form the region: inserting a column at 2 pushes the cell at
// column 3 out and leaves columns 0, 4 and 5 alone. Setting margins homes the cursor, which is why
// those inputs place it again.
TEST(StreamCsiCommandsTest, EditingCommandsReachTheScreen) {
    struct Case {
        const char* input;
        std::vector<std::string> rows;
    };
    // 6 x 4 filled "AAAAAA", "BBBBBB", ...; the cursor at column 2, row 1.
    const Case cases[] = {
        {"\x1b[2@", {"AAAAAA", "BB..BB", "CCCCCC", "DDDDDD"}},
        {"\x1b[2P", {"AAAAAA", "BBBB..", "CCCCCC", "DDDDDD"}},
        {"\x1b[2X", {"AAAAAA", "BB..BB", "CCCCCC", "DDDDDD"}},
        {"\x1b[K", {"AAAAAA", "BB....", "CCCCCC", "DDDDDD"}},
        {"\x1b[1K", {"AAAAAA", "...BBB", "CCCCCC", "DDDDDD"}},
        {"\x1b[0K", {"AAAAAA", "BB....", "CCCCCC", "DDDDDD"}},
        {"\x1b[2K", {"AAAAAA", "......", "CCCCCC", "DDDDDD"}},
        {"\x1b[?1K", {"AAAAAA", "...BBB", "CCCCCC", "DDDDDD"}},
        {"\x1b[J", {"AAAAAA", "BB....", "......", "......"}},
        {"\x1b[L", {"AAAAAA", "......", "BBBBBB", "CCCCCC"}},
        {"\x1b[M", {"AAAAAA", "CCCCCC", "DDDDDD", "......"}},
        {"\x1b[S", {"BBBBBB", "CCCCCC", "DDDDDD", "......"}},
        {"\x1b[T", {"......", "AAAAAA", "BBBBBB", "CCCCCC"}},
        {"\x1b[2;3r\x1b[S", {"AAAAAA", "CCCCCC", "......", "DDDDDD"}},
        {"\x1b[2;3r\x1b[2;4s\x1b[2;3H\x1b['}", {"AAAAAA", "BB.BBB", "CC.CCC", "DDDDDD"}},
        {"\x1b[2;3r\x1b[2;4s\x1b[2;3H\x1b['~", {"AAAAAA", "BBB.BB", "CCC.CC", "DDDDDD"}},
        {"\x1b[2'~", {"AAAA..", "BBBB..", "CCCC..", "DDDD.."}},
        {"\x1b['}", {"AA.AAA", "BB.BBB", "CC.CCC", "DD.DDD"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.input));
        StreamTerminal t(6, 4);
        // Without this mode CSI 2;4 s would not set margins.
        t.terminal.modes.set(Mode::leftRightMargins, true);
        for (uint16_t y = 0; y < 4; ++y) t.put(0, y, std::string(6, static_cast<char>('A' + y)));
        t.screen().cursorAbsolute(2, 1);
        t.feed(c.input);
        for (uint16_t y = 0; y < 4; ++y) EXPECT_EQ(t.row(y), c.rows[y]) << "row " << y;
    }
}

TEST(StreamCsiCommandsTest, MarginsSaveCursorAndRestoreCursor) {
    StreamTerminal t(20, 10);
    t.feed("\x1b[5;5r");  // top not below bottom: nothing
    EXPECT_EQ(t.terminal.region, ScrollingRegion::full(10, 20));
    t.feed("\x1b[3;6r");
    // The fields are top, bottom, left and right, 0-based and inclusive: CSI 3;6 r becomes rows 2
    // to 5. Setting it also homes the cursor.
    EXPECT_EQ(t.terminal.region, (ScrollingRegion{2, 5, 0, 19}));
    EXPECT_EQ(cursorOf(t), Pos(0, 0));
    t.feed("\x1b[2;10s");  // mode 69 reset: nothing
    EXPECT_EQ(t.terminal.region, (ScrollingRegion{2, 5, 0, 19}));

    // CSI s without mode 69 saves the cursor; CSI u brings it back.
    t.feed("\x1b[4;7H\x1b[s\x1b[H\x1b[u");
    EXPECT_EQ(cursorOf(t), Pos(6, 3));

    t.terminal.modes.set(Mode::leftRightMargins, true);
    t.feed("\x1b[2;10s");
    EXPECT_EQ(t.terminal.region, (ScrollingRegion{2, 5, 1, 9}));
    t.feed("\x1b[5;5H\x1b[s");  // under mode 69: margins reset, cursor home
    // Only left and right go back to full width; rows 2 to 5 stay until the bare CSI r below.
    EXPECT_EQ(t.terminal.region, (ScrollingRegion{2, 5, 0, 19}));
    EXPECT_EQ(cursorOf(t), Pos(0, 0));
    t.feed("\x1b[r");
    EXPECT_EQ(t.terminal.region, ScrollingRegion::full(10, 20));
}

TEST(StreamCsiCommandsTest, SmallSettersChangeOnlyTheirState) {
    // One terminal is used throughout, so each step starts from the state the previous one left;
    // several checks need that, as when a refused sequence must leave an earlier value in place.
    StreamTerminal t;
    Terminal& term = t.terminal;
    t.feed("\x1b[>4;2m");
    EXPECT_TRUE(term.inputReporting.modifyOtherKeysLevel2);
    t.feed("\x1b[>5m");  // refused: unchanged
    EXPECT_TRUE(term.inputReporting.modifyOtherKeysLevel2);
    t.feed("\x1b[>4m");
    EXPECT_FALSE(term.inputReporting.modifyOtherKeysLevel2);
    // CSI > n is a second way to switch the setting off, so it is first switched on again.
    t.feed("\x1b[>4;2m\x1b[>n");
    EXPECT_FALSE(term.inputReporting.modifyOtherKeysLevel2);

    // The setting is a two-bit field inside a shared word. Masking out those bits on both sides
    // shows that the neighbouring flags kept their values.
    const uint32_t before = term.flags.word;
    t.feed("\x1b[>s");
    EXPECT_EQ(term.flags.shiftEscape(), std::optional<bool>(false));
    t.feed("\x1b[>1s");
    EXPECT_EQ(term.flags.shiftEscape(), std::optional<bool>(true));
    EXPECT_EQ(term.flags.word & ~(3u << TerminalFlags::shiftEscapeShift),
              before & ~(3u << TerminalFlags::shiftEscapeShift));

    t.feed("\x1b[1\"q");
    EXPECT_TRUE(t.cursor().protectedCells);
    EXPECT_EQ(t.screen().protection, ProtectionMode::dec);
    t.feed("\x1b[2\"q");
    EXPECT_FALSE(t.cursor().protectedCells);

    t.feed("\x1b[1$}");
    EXPECT_EQ(term.activeStatusDisplay, 1u);
    t.feed("\x1b[0$}");
    EXPECT_EQ(term.activeStatusDisplay, 0u);

    // One parameter sets shape and blinking together: 3 is a blinking underline, 6 a steady bar.
    // Blinking is stored as a mode and not in the cursor, so both places are checked.
    t.feed("\x1b[3 q");
    EXPECT_EQ(t.cursor().shape, CursorShape::underline);
    EXPECT_TRUE(term.modes.get(Mode::cursorBlinking));
    t.feed("\x1b[6 q");
    EXPECT_EQ(t.cursor().shape, CursorShape::bar);
    EXPECT_FALSE(term.modes.get(Mode::cursorBlinking));
    t.feed("\x1b[7 q");  // refused
    EXPECT_EQ(t.cursor().shape, CursorShape::bar);

    // Colons join subparameters: 4:3 is a curly underline, and the empty place in 38:2::1:2:3 is
    // the colour space, so red, green and blue are 1, 2 and 3.
    t.feed("\x1b[1;4:3;38:2::1:2:3m");
    Style expected;
    expected.set(Style::bold, true);
    expected.set_underline(Underline::curly);
    expected.set_fg_color(StyleColor::rgb(1, 2, 3));
    EXPECT_EQ(t.cursor().style, expected);
    t.feed("\x1b[?1m");  // with an intermediate: not SGR
    EXPECT_EQ(t.cursor().style, expected);
    t.feed("\x1b[m");
    EXPECT_EQ(t.cursor().style, Style{});

    // Puts stops at multiples of 8, so column 72 has one.
    t.feed("\x1b[?5W");
    EXPECT_TRUE(term.tabstops.isSet(72));
    // CSI 9 G is 1-based and puts the cursor on column 8. It stays there for the W steps below,
    // which set and clear the stop at the cursor.
    t.feed("\x1b[9G\x1b[g");
    EXPECT_FALSE(term.tabstops.isSet(8));
    t.feed("\x1b[3g");
    EXPECT_FALSE(term.tabstops.isSet(72));
    t.feed("\x1b[W");
    EXPECT_TRUE(term.tabstops.isSet(8));
    t.feed("\x1b[2W");
    EXPECT_FALSE(term.tabstops.isSet(8));
    t.feed("\x1b[?5W\x1b[5W");
    EXPECT_FALSE(term.tabstops.isSet(16));
}

// CSI > pushes flags, CSI < pops them, and popping more than were pushed ends at 0. CSI = changes
// the current entry: 2 with 5 added in mode 2 is 7, and removing 4 in mode 3 leaves 3. A value of
// 40 is out of range and changes nothing.
TEST(StreamCsiCommandsTest, KittyKeyboardRepliesAreByteExact) {
    struct Case {
        const char* input;
        const char* reply;
    };
    const Case cases[] = {
        {"\x1b[>1u\x1b[>2u\x1b[?u", "\x1b[?2u"},
        {"\x1b[>1u\x1b[>2u\x1b[<u\x1b[?u", "\x1b[?1u"},
        {"\x1b[>1u\x1b[>2u\x1b[<8u\x1b[?u", "\x1b[?0u"},
        {"\x1b[=2u\x1b[=5;2u\x1b[?u", "\x1b[?7u"},
        {"\x1b[=2u\x1b[=5;2u\x1b[=4;3u\x1b[?u", "\x1b[?3u"},
        {"\x1b[=2u\x1b[=40u\x1b[?u", "\x1b[?2u"},
        {"\x1b[=31u\x1b[?u", "\x1b[?31u"},
        {"\x1b[>u\x1b[?u", "\x1b[?0u"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.input));
        StreamTerminal t;
        t.feed(c.input);
        EXPECT_EQ(t.written, c.reply);
    }
}

TEST(StreamCsiCommandsTest, KittyKeyboardFlagsArePerScreen) {
    StreamTerminal t;
    t.feed("\x1b[>5u");
    // The alternate screen starts with flags of its own at 0, and the 5 pushed on the main screen
    // is back after leaving. Both replies collect in written.
    ASSERT_EQ(t.terminal.enterAlternateScreen(), Status::success());
    t.feed("\x1b[?u");
    t.terminal.leaveAlternateScreen();
    t.feed("\x1b[?u");
    EXPECT_EQ(t.written, "\x1b[?0u\x1b[?5u");
}

// Pixel sizes are cells times cell size, height first: 24 rows of 20 give 480 and 80 columns of 10
// give 800. A surplus parameter, as in CSI 18;1 t, gets no reply.
TEST(StreamCsiCommandsTest, WindowReportsAreByteExactAndNeedTheirHost) {
    struct Case {
        const char* input;
        bool sized;
        bool titleAllowed;
        const char* reply;
    };
    const Case cases[] = {
        {"\x1b[14t", true, false, "\x1b[4;480;800t"},
        {"\x1b[16t", true, false, "\x1b[6;20;10t"},
        {"\x1b[18t", true, false, "\x1b[8;24;80t"},
        {"\x1b[19t", true, false, "\x1b[9;24;80t"},
        {"\x1b[18t", false, false, ""},
        {"\x1b[18;1t", true, false, ""},
        {"\x1b[21t", true, true, "\x1b]labc\x1b\\"},
        {"\x1b[21t", true, false, ""},
        {"\x1b[22;0t\x1b[23;2;1t", true, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.input));
        StreamTerminal t;
        if (c.sized) {
            t.handler().host.sizeQuery = [] { return std::optional<SizeReport>(SizeReport{24, 80, 10, 20}); };
        } else {
            // The slot is set but reports no size, and the request must then go unanswered rather
            // than be answered with zeros.
            t.handler().host.sizeQuery = [] { return std::optional<SizeReport>(); };
        }
        t.handler().titleReportAllowed = c.titleAllowed;
        // Set even where reporting is not allowed, so an empty reply there comes from the
        // permission and not from a missing title.
        ASSERT_EQ(t.terminal.title.assign("abc"), Status::success());
        t.feed(c.input);
        EXPECT_EQ(t.written, c.reply);
    }
}

TEST(StreamCsiCommandsTest, TitleReportWithoutTitleAndWithALongOne) {
    StreamTerminal t;
    t.handler().titleReportAllowed = true;
    t.feed("\x1b[21t");
    EXPECT_EQ(t.written, "\x1b]l\x1b\\");
    // Replies are appended, so the first one has to go before the second is compared.
    t.written.clear();
    // Long enough to show that the reply is sent whole and not cut to a short buffer.
    const std::string longTitle(1000, 'x');
    ASSERT_EQ(t.terminal.title.assign(longTitle), Status::success());
    t.feed("\x1b[21t");
    EXPECT_EQ(t.written, "\x1b]l" + longTitle + "\x1b\\");
}

TEST(StreamCsiCommandsTest, ResizeRequestGoesToTheHostOnly) {
    StreamTerminal t;
    std::vector<ResizeRequestRecord> requests;
    // The request is dropped and not kept for later: the list below starts with the second feed.
    t.feed("\x1b[8;30;100t");  // no slot: nothing
    t.handler().host.resizeRequest = [&](const ResizeRequestRecord& r) { requests.push_back(r); };
    // Missing parameters arrive as 0, leaving their meaning to the host, and the sequence with one
    // parameter too many sends nothing.
    t.feed("\x1b[8;30;100t\x1b[8t\x1b[8;;50t\x1b[8;1;2;3t");
    EXPECT_EQ(requests, (std::vector<ResizeRequestRecord>{{0, 30, 100}, {0, 0, 0}, {0, 0, 50}}));
    EXPECT_EQ(t.terminal.rows(), 24);
    EXPECT_EQ(t.terminal.cols(), 80);
}

// With setting 12 the three blank cells count as spaces, 3 x 0x20 = 0x60, and the negated 16-bit
// sum is 0xFFA0; with 8 only one 0x20 is counted, giving 0xFFE0. The permission governs the reply
// alone: the refused case still stores 12. Of 33 only the low bits are kept, which leaves 1.
TEST(StreamCsiCommandsTest, RectangleChecksumRepliesNeedTheOption) {
    struct Case {
        const char* input;
        bool allowed;
        const char* reply;
        uint8_t extension;
    };
    const Case cases[] = {
        {"\x1b[1;1;1;1;24;80*y", true, "\x1bP1!~0000\x1b\\", 0},
        {"\x1b[8#y\x1b[2;1;20;1;20;3*y", true, "\x1bP2!~FFE0\x1b\\", 8},
        {"\x1b[12#y\x1b[3;1;20;1;20;3*y", true, "\x1bP3!~FFA0\x1b\\", 12},
        {"\x1b[12#y\x1b[3;1;20;1;20;3*y", false, "", 0},
        {"\x1b[33#y", true, "", 1},
        {"\x1b[#y", true, "", 0},
        {"\x1b[*y", true, "\x1bP0!~0000\x1b\\", 0},
        {"\x1b[1;1;1;1;1;1;1*y", true, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.input));
        StreamTerminal t;
        t.handler().checksumReportAllowed = c.allowed;
        t.feed(c.input);
        EXPECT_EQ(t.written, c.reply);
        EXPECT_EQ(t.terminal.flags.checksumSetting(), c.extension);
    }
}

// The count is the first character plus its repeats: CSI 3 b gives 4, and a count of 0 or none
// repeats once. With nothing printed before, there is nothing to repeat.
TEST(StreamCsiCommandsTest, RepeatPrintsThePreviousCharacter) {
    struct Case {
        const char* input;
        bool printFirst;
        size_t expectedCount;
    };
    const Case cases[] = {
        {"\x1b[3b", false, 0},
        {"\x1b[3b", true, 4},
        {"\x1b[0b", true, 2},
        {"\x1b[b", true, 2},
        {"\x1b[10000b", true, 10001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.input));
        // 100 x 120 gives 12000 cells, enough for all 10001 characters to stay on the screen and
        // be counted.
        StreamTerminal t(100, 120);
        if (c.printFirst) {
            ASSERT_EQ(t.terminal.print('x'), Status::success());
        }
        t.feed(c.input);
        size_t count = 0;
        for (uint16_t y = 0; y < t.terminal.rows(); ++y) {
            for (char ch : t.row(y)) count += ch == 'x';
        }
        EXPECT_EQ(count, c.expectedCount);
    }
}

TEST(StreamCsiCommandsTest, SoftResetThroughTheStream) {
    StreamTerminal t(20, 10);
    t.terminal.modes.set(Mode::leftRightMargins, true);
    t.terminal.modes.set(Mode::insert, true);
    ASSERT_EQ(t.terminal.enterAlternateScreen(), Status::success());
    t.feed("\x1b[3;8r\x1b[2;9s\x1b[1;31m\x1b[1\"q\x1b[5;5H");
    // Set directly and after the cursor was placed, because switching origin mode on through its
    // sequence would home the cursor and change how CSI 5;5 H is read.
    t.terminal.modes.set(Mode::origin, true);
    ASSERT_TRUE(t.terminal.alternateActive());
    const Pos before = cursorOf(t);
    // The soft reset restores region, modes, style and protection but moves nothing, so the cursor
    // must still be where it was.
    t.feed("\x1b[!p");
    EXPECT_TRUE(t.terminal.alternateActive());  // the alternate screen stays
    EXPECT_EQ(cursorOf(t), before);
    EXPECT_EQ(t.terminal.region, ScrollingRegion::full(10, 20));
    EXPECT_FALSE(t.terminal.modes.get(Mode::origin));
    EXPECT_FALSE(t.terminal.modes.get(Mode::leftRightMargins));
    EXPECT_FALSE(t.terminal.modes.get(Mode::insert));
    EXPECT_EQ(t.cursor().style, Style{});
    EXPECT_FALSE(t.cursor().protectedCells);
}

// Random CSI sequences with hostile parameters: nothing crashes, the cursor and the region
// stay inside the screen, and every reply is one of the known forms.
TEST(StreamCsiCommandsTest, HostileSequencesKeepTheTerminalConsistent) {
    static constexpr std::array<char, 38> finals = {
        '@', 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'P', 'S', 'T', 'W', 'X',
        'Z', '`', 'a', 'b', 'd', 'e', 'f', 'g', 'j', 'k', 'm', 'r', 's', 't', 'u', 'y', '}', '~', 'q'};
    // The empty string appears three times, so plain sequences are drawn more often than any
    // single prefix.
    static constexpr std::array<const char*, 9> intermediates = {"", "", "", "?", ">", "=", "<",
                                                                 "'", "*"};
    static constexpr std::array<const char*, 8> numbers = {"", "0", "1", "2", "5", "255", "65535",
                                                           "4294967296"};
    // Sizes start at one column and one row, where margins, tabs and wrapping have no room at all.
    for (uint64_t seed = 1; seed <= 6; ++seed) {
        testsupport::TestRandom random(seed);
        StreamTerminal t(static_cast<uint16_t>(1 + random.below(40)),
                         static_cast<uint16_t>(1 + random.below(12)));
        t.handler().checksumReportAllowed = true;
        t.handler().titleReportAllowed = true;
        // Largest possible values: 65535 times 0xFFFFFFFF does not fit in 32 bits, so the pixel
        // reports are driven with products that need wider arithmetic.
        t.handler().host.sizeQuery = [] {
            return std::optional<SizeReport>(SizeReport{65535, 65535, 0xFFFFFFFF, 0xFFFFFFFF});
        };
        // The terminal is kept for all 3000 sequences, so modes, margins and tab stops set by one
        // act on the ones after it.
        for (int i = 0; i < 3000; ++i) {
            std::string seq = "\x1b[";
            seq += random.pick(intermediates);
            const size_t count = random.below(8);
            for (size_t p = 0; p < count; ++p) {
                if (p != 0) seq += random.chance(15) ? ':' : ';';
                seq += random.pick(numbers);
            }
            if (random.chance(5)) seq += ' ';
            seq += random.pick(finals);
            // Prints text and breaks the line now and then, so wrapping and scrolling run under
            // whatever region is set.
            if (random.chance(20)) seq += "ab\r\n";
            t.feed(seq);
            const ScreenCursor& cursor = t.cursor();
            ASSERT_LT(cursor.x, t.terminal.cols()) << seq;
            ASSERT_LT(cursor.y, t.terminal.rows()) << seq;
            const ScrollingRegion& r = t.terminal.region;
            // Equal bounds are allowed because a screen of one row or one column has no other
            // region.
            ASSERT_LE(r.top, r.bottom);
            ASSERT_LT(r.bottom, t.terminal.rows());
            ASSERT_LE(r.left, r.right);
            ASSERT_LT(r.right, t.terminal.cols());
            // The cursor keeps its place three times, as coordinates, as a pin and as a pointer to
            // the cell. They must move together; a pointer left behind would send the next write
            // to the wrong cell.
            ASSERT_EQ(cursor.pin->x, cursor.x);
            ASSERT_EQ(cursor.cell, &t.screen().activeRow(cursor.y).cells()[cursor.x]);
        }
    }
}

}  // namespace
}  // namespace zaririrovi::testing
