/*
 * Drives a terminal with escape sequences through its byte stream and checks the reply bytes, the
 * terminal state left behind, and the host callbacks or log lines the bytes caused. The fixture
 * puts a stream on top of the base fixture's terminal and points the host's write slot at a
 * recorder, which `feed` empties before each write and copies afterwards. Modes, margins, screens
 * and host slots carry over from one `feed` to the next until `start` builds a new terminal and
 * stream. A test therefore calls `start` first, then fills host slots or changes terminal fields,
 * then feeds. Many tests set cells, cursor and margins directly, so that only the sequence under
 * test goes through the parser.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/LogOnceSet.h"
#include "stream/TerminalVtStream.h"
#include "support/ReplyTestSupport.h"
#include "support/TerminalFixture.h"

namespace zaririrovi::testing {
namespace {

// A terminal driven through its whole byte stream, with the replies recorded.
class StreamModes : public TerminalTest {
public:
    void SetUp() override { start(10, 5); }
    void TearDown() override {
        // The stream was built on `*terminal`, so it has to go before the base class tears down.
        vt.reset();
        TerminalTest::TearDown();
    }

    // Replaces both terminal and stream, so whatever a test set on the old ones is gone: modes,
    // `columnSwitchResizes`, host slots. The old stream is destroyed before `make` runs because it
    // is bound to the terminal being replaced. The write slot belongs to the new stream's host and
    // has to be filled again here.
    void start(uint16_t cols, uint16_t rows) {
        vt.reset();
        make(cols, rows);
        vt = std::make_unique<TerminalVtStream>(*terminal);
        vt->handler().logOnce = &logOnce;  // once-only warnings independent of other tests
        host().writePty = sink.sink();
    }
    // The handler keeps this object's address. Members are destroyed in reverse order of
    // declaration, so standing before `vt` lets it outlive the stream even without the reset in
    // `TearDown`.
    LogOnceSet logOnce;
    // The reference belongs to the current stream; after `start` it has to be fetched again, and
    // slots filled earlier are lost.
    StreamHost& host() { return vt->handler().host; }
    Terminal& t() { return *terminal; }
    const ScreenCursor& cursor() { return t().screen().cursor(); }
    // Zero-based, column first. Cursor reports are one-based with the row first, so `at(7, 3)` is
    // reported as 4;8 while origin mode is off.
    void at(uint16_t x, uint16_t y) { t().screen().cursorAbsolute(x, y); }
    std::pair<int, int> position() { return {cursor().x, cursor().y}; }

    // Feeds the bytes and returns the replies they caused.
    std::vector<std::string> feed(std::string_view bytes) {
        // Clearing first means the result holds only the replies to these bytes. The list stays in
        // `sink.writes` until the next call, so a test can still look at single writes after
        // comparing the returned copy.
        sink.writes.clear();
        vt->write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        return sink.writes;
    }

    RecordingSink sink;
    std::unique_ptr<TerminalVtStream> vt;
};

using Replies = std::vector<std::string>;

TEST_F(StreamModes, ReportsAnswerByteForByte) {
    // Static storage lets the inner lambda, which captures nothing, name the array.
    static const uint16_t hostFeatures[] = {1, 4, 22, 52};
    struct Case {
        std::string_view input;
        std::function<void(StreamModes&)> setup;
        Replies replies;
    };
    // A callback that returns false supplies no record, and the replies then carry the defaults:
    // 62;22, then 1;0;0, then a unit id of eight zeros. This differs from an empty slot, which
    // gives no reply at all.
    const auto defaultAttributes = [](StreamModes& s) {
        s.host().deviceAttributesQuery = [](DeviceAttributes&) { return false; };
    };
    // Returning true makes the replies use this record. The conformance level comes before the
    // feature list, giving 64;1;4;22;52, and the unit id is padded to eight hex digits, so 0xABC12
    // becomes 000ABC12.
    const auto hostAttributes = [](StreamModes& s) {
        s.host().deviceAttributesQuery = [](DeviceAttributes& a) {
            a.conformanceLevel = 64;
            a.features = hostFeatures;
            a.unitId = 0xABC12;
            a.deviceType = 41;
            a.firmwareVersion = 354;
            a.thirdNumber = 7;
            return true;
        };
    };
    // An answer of 1 is reported as 997;1 and 0 as 997;2. A value outside those two, or no value,
    // leaves the query unanswered, as the empty slot does.
    const auto scheme = [](std::optional<uint32_t> answer) {
        return [answer](StreamModes& s) { s.host().colorSchemeQuery = [answer] { return answer; }; };
    };
    // Five rows, ten columns, cells 8 wide and 20 high. The size report gives rows, columns, then
    // pixel height and width: 5 * 20 = 100 and 10 * 8 = 80, hence 48;5;10;100;80.
    const auto size = [](StreamModes& s) {
        s.host().sizeQuery = [] { return std::optional<SizeReport>(SizeReport{5, 10, 8, 20}); };
    };
    const auto none = [](StreamModes&) {};
    // In the mode reports the value after the mode number is 0 for not recognized, 1 for set, 2
    // for reset and 4 for permanently reset. An ANSI mode is asked for and answered without the
    // question mark, a private one with it.
    const Case cases[] = {
        // Device attributes: the defaults, the host's record, nothing without the slot.
        {"\x1b[c", defaultAttributes, {"\x1b[?62;22c"}},
        {"\x1b[0c", defaultAttributes, {"\x1b[?62;22c"}},
        {"\x1b[>c", defaultAttributes, {"\x1b[>1;0;0c"}},
        {"\x1b[=c", defaultAttributes, {"\x1bP!|00000000\x1b\\"}},
        {"\x1b[c", hostAttributes, {"\x1b[?64;1;4;22;52c"}},
        {"\x1b[>c", hostAttributes, {"\x1b[>41;354;7c"}},
        {"\x1b[=c", hostAttributes, {"\x1bP!|000ABC12\x1b\\"}},
        {"\x1b[c\x1b[>c\x1b[=c", none, {}},
        // Status and cursor reports.
        {"\x1b[5n", none, {"\x1b[0n"}},
        {"\x1b[6n", none, {"\x1b[1;1R"}},
        {"\x1b[?6n", none, {"\x1b[?1;1;1R"}},
        {"\x1b[?996n", scheme(1), {"\x1b[?997;1n"}},
        {"\x1b[?996n", scheme(0), {"\x1b[?997;2n"}},
        {"\x1b[?996n", scheme(2), {}},
        {"\x1b[?996n", scheme(std::nullopt), {}},
        {"\x1b[?996n", none, {}},
        {"\x1b[?998n", none, {"\x1b[?999;1n"}},
        // Mode reports.
        {"\x1b[?25$p", none, {"\x1b[?25;1$y"}},
        {"\x1b[?1049$p", none, {"\x1b[?1049;2$y"}},
        {"\x1b[4$p", none, {"\x1b[4;2$y"}},
        {"\x1b[12$p", none, {"\x1b[12;1$y"}},
        {"\x1b[?117$p", none, {"\x1b[?117;4$y"}},
        {"\x1b[13$p", none, {"\x1b[13;4$y"}},
        {"\x1b[?9999$p", none, {"\x1b[?9999;0$y"}},
        {"\x1b[?5522h\x1b[?5522$p", none, {"\x1b[?5522;0$y"}},
        {"\x1b[?5522h\x1b[?5522$p",
         [](StreamModes& s) {
             // The body is empty because only the filled slot counts: with it mode 5522 can be set
             // and reports 1, without it the same bytes report 0.
             s.host().clipboardRead = [](const ClipboardReadRequest&, const ClipboardReadCompletion&) {};
         },
         {"\x1b[?5522;1$y"}},
        // Terminal name and version.
        {"\x1b[>q", none, {"\x1bP>|zaririrovi\x1b\\"}},
        {"\x1b[>q", [](StreamModes& s) { s.host().xtversionName = [] { return std::string_view(); }; },
         {"\x1bP>|zaririrovi\x1b\\"}},
        {"\x1b[>q",
         [](StreamModes& s) { s.host().xtversionName = [] { return std::string_view("Ombry 1.2"); }; },
         {"\x1bP>|Ombry 1.2\x1b\\"}},
        {"\x1b[>q",
         [](StreamModes& s) {
             // The callback returns a view, so the characters must outlive the call; a local
             // string would be gone by the time the stream reads it. A name of 300 characters gets
             // no reply, not a shortened one.
             static const std::string longName(300, 'n');
             s.host().xtversionName = [] { return std::string_view(longName); };
         },
         {}},
        // Modes that answer when set.
        {"\x1b[?2033h", none, {"\x1b[?999;1n"}},
        {"\x1b[?2033l", none, {}},
        {"\x1b[?2048h", size, {"\x1b[48;5;10;100;80t"}},
        {"\x1b[?2048h", none, {}},
        {"\x1b[?2048l", size, {}},
    };
    for (const Case& c : cases) {
        // A new terminal for each case keeps modes set by one input, such as 5522, out of the
        // next. It has to come before `setup`, since `start` would throw away the slots that
        // `setup` fills.
        start(10, 5);
        c.setup(*this);
        EXPECT_EQ(feed(c.input), c.replies) << testing::upperHex(c.input);
    }
}

TEST_F(StreamModes, NothingIsWrittenWithoutTheWriteSlot) {
    // Empties the slot that `start` filled. The attribute and size slots are given callbacks, so
    // those requests cannot stay silent merely for want of host data.
    host().writePty = {};
    host().deviceAttributesQuery = [](DeviceAttributes&) { return false; };
    host().sizeQuery = [] { return std::optional<SizeReport>(SizeReport{5, 10, 8, 20}); };
    feed("\x1b[c\x1b[5n\x1b[6n\x1b[?25$p\x1b[>q\x1b[?2048h\x1bP+q436F\x1b\\");
    EXPECT_TRUE(sink.writes.empty());
    // A missing write slot counts as a normal configuration: the replies are dropped and the
    // handler records no error.
    EXPECT_EQ(vt->handler().errorFlag, 0);
}

TEST_F(StreamModes, CursorReportsFollowTheCursorAndOriginMode) {
    start(20, 10);
    // Column 7 and row 3 are zero-based, so the one-based report reads row 4, column 8.
    t().screen().cursorAbsolute(7, 3);
    EXPECT_EQ(feed("\x1b[6n\x1b[?6n"), (Replies{"\x1b[4;8R", "\x1b[?4;8;1R"}));

    // Origin mode homes the cursor to the margins' corner and counts from there.
    t().region = ScrollingRegion{4, 8, 2, 15};
    t().modes.set(Mode::leftRightMargins, true);
    EXPECT_EQ(feed("\x1b[?6h\x1b[6n"), Replies{"\x1b[1;1R"});
    EXPECT_EQ(cursor().x, 2);
    EXPECT_EQ(cursor().y, 4);
    t().screen().cursorAbsolute(5, 6);
    // Counted from the margins' corner: row 6 - 4 + 1 = 3 and column 5 - 2 + 1 = 4.
    EXPECT_EQ(feed("\x1b[6n"), Replies{"\x1b[3;4R"});
    // Above or left of the margins counts as 0.
    t().screen().cursorAbsolute(0, 1);
    EXPECT_EQ(feed("\x1b[?6n"), Replies{"\x1b[?1;1;1R"});
    // Resetting origin mode homes to the screen's corner.
    feed("\x1b[?6l");
    EXPECT_EQ(cursor().x, 0);
    EXPECT_EQ(cursor().y, 0);
}

// Thousands of colour queries in one write: every answer, in the order asked, with the
// terminator each query used; the replies' memory comes back, so a second flood keeps the
// terminal's memory where the first left it.
TEST_F(StreamModes, ColourQueryFloodIsAnsweredInOrderWithoutGrowingMemory) {
    // Eight-bit channels are reported with sixteen bits by repeating the byte, so 0x12 becomes
    // 1212. The test sets no cursor colour, and query 12 is expected to answer with the
    // foreground.
    t().colors.foreground.defaultColor = ColorRgb{0xff, 0xff, 0xff};
    t().colors.background.defaultColor = ColorRgb{0x12, 0x34, 0x56};
    std::string flood;
    std::string expected;
    for (int i = 0; i < 5000; ++i) {
        // Three queries a round, 15000 in one write. The middle one ends with ESC backslash and
        // the others with BEL, so an answer with the wrong terminator or out of turn shows up in
        // the comparison.
        flood += "\x1b]10;?\x07\x1b]11;?\x1b\\\x1b]12;?\x07";
        expected += "\x1b]10;rgb:ffff/ffff/ffff\x07\x1b]11;rgb:1212/3434/5656\x1b\\"
                    "\x1b]12;rgb:ffff/ffff/ffff\x07";
    }
    std::string written;
    // The replies are joined before comparing, so the test does not depend on how the stream
    // divides them into writes.
    for (const std::string& reply : feed(flood)) written += reply;
    EXPECT_EQ(written, expected);
    // Measured after the first flood, not before it, so memory acquired once and then kept does
    // not count as growth. The second flood must end at exactly this number.
    const size_t live = general.liveBytes();
    written.clear();
    for (const std::string& reply : feed(flood)) written += reply;
    EXPECT_EQ(written, expected);
    EXPECT_EQ(general.liveBytes(), live);
}

TEST_F(StreamModes, ColourSchemeFlagDecidesStatus999) {
    // With the flag on, the 998 query and setting mode 2033 both answer 999;1; clearing it turns
    // both answers into 999;2.
    t().flags.set(TerminalFlags::colorSchemeBit, false);
    EXPECT_EQ(feed("\x1b[?998n\x1b[?2033h"), (Replies{"\x1b[?999;2n", "\x1b[?999;2n"}));
}

TEST_F(StreamModes, MouseModesKeepOneTrackingAndOneFormat) {
    struct Case {
        std::string_view input;
        MouseTracking tracking;
        MouseFormat format;
    };
    // Tracking and format are separate choices, and within each the last mode applied wins:
    // 1003;1000 ends as normal tracking. Resetting one format mode while another is in force, as
    // with 1006 and then 1016, still returns the format to x10.
    const Case cases[] = {
        {"\x1b[?9h", MouseTracking::x10, MouseFormat::x10},
        {"\x1b[?1000h", MouseTracking::normal, MouseFormat::x10},
        {"\x1b[?1002h", MouseTracking::buttonEvent, MouseFormat::x10},
        {"\x1b[?1003h", MouseTracking::anyEvent, MouseFormat::x10},
        // Resetting any tracking mode ends tracking, whatever the other bits say.
        {"\x1b[?1002h\x1b[?1000l", MouseTracking::none, MouseFormat::x10},
        {"\x1b[?1003;1000h", MouseTracking::normal, MouseFormat::x10},
        {"\x1b[?1005h", MouseTracking::none, MouseFormat::utf8},
        {"\x1b[?1006h", MouseTracking::none, MouseFormat::sgr},
        {"\x1b[?1015h", MouseTracking::none, MouseFormat::urxvt},
        {"\x1b[?1016h", MouseTracking::none, MouseFormat::sgrPixels},
        {"\x1b[?1006h\x1b[?1016l", MouseTracking::none, MouseFormat::x10},
        {"\x1b[?1000;1006h", MouseTracking::normal, MouseFormat::sgr},
    };
    for (const Case& c : cases) {
        start(10, 5);
        feed(c.input);
        EXPECT_EQ(t().inputReporting.mouseTracking, c.tracking) << upperHex(c.input);
        EXPECT_EQ(t().inputReporting.mouseFormat, c.format) << upperHex(c.input);
    }
    start(10, 5);
    // The bit for 1002 survives the reset of 1000 although tracking is now none. Code that decides
    // whether to report the mouse must therefore read `inputReporting`, not the mode bits.
    feed("\x1b[?1002h\x1b[?1000l");
    EXPECT_TRUE(t().modes.get(Mode::mouseButtonTracking));
}

TEST_F(StreamModes, SynchronizedOutputTellsTheHostOfChangesOnly) {
    std::vector<bool> calls;
    host().synchronizedOutputChanged = [&calls](bool enabled) { calls.push_back(enabled); };
    // The second set finds the mode already on, so the host hears of it once.
    feed("\x1b[?2026h\x1b[?2026h");
    EXPECT_EQ(calls, std::vector<bool>{true});
    EXPECT_TRUE(t().modes.get(Mode::synchronizedOutput));
    // Saved while set, reset, then restored: one call for each change.
    feed("\x1b[?2026s\x1b[?2026l\x1b[?2026r\x1b[?2026r");
    EXPECT_EQ(calls, (std::vector<bool>{true, false, true}));
    EXPECT_TRUE(t().modes.get(Mode::synchronizedOutput));
    // Column switching resizes the terminal, which ends synchronized output: the host is told.
    feed("\x1b[?40;3h");
    EXPECT_FALSE(t().modes.get(Mode::synchronizedOutput));
    EXPECT_EQ(calls, (std::vector<bool>{true, false, true, false}));
    // Synchronized output is already off, so neither the explicit reset nor the switch back to 80
    // columns adds a fifth call.
    feed("\x1b[?2026l\x1b[?3l");
    EXPECT_EQ(calls.size(), 4u);
}

TEST_F(StreamModes, SaveAndRestoreRoundTripEveryPrivateMode) {
    for (const ModeInfo& info : modeTable) {
        // Save and restore are sent here in their private form, with the question mark, so ANSI
        // modes have no place in the round trip.
        if (info.ansi) continue;
        for (bool saved : {true, false}) {
            // Some of these modes resize the grid or switch screens, so each pass needs a terminal
            // untouched by the one before.
            start(10, 5);
            // Column switching only holds while mode 40 is set.
            feed("\x1b[?40h");
            const std::string n = std::to_string(info.number);
            const std::string set = "\x1b[?" + n + "h";
            const std::string reset = "\x1b[?" + n + "l";
            feed(saved ? set : reset);
            feed("\x1b[?" + n + "s");
            feed(saved ? reset : set);
            // Proves that the value really changed after the save; otherwise a restore that did
            // nothing would pass the next check.
            EXPECT_EQ(t().modes.get(info.mode), !saved) << n;
            feed("\x1b[?" + n + "r");
            EXPECT_EQ(t().modes.get(info.mode), saved) << n;
            EXPECT_EQ(vt->handler().errorFlag, 0) << n;
        }
    }
}

TEST_F(StreamModes, ModeListsApplyEachModeAndSkipUnknownOnes) {
    CoreLogLines log;
    // The unknown number stands between two known ones, so a parser that gave up on the list there
    // would leave bracketed paste off.
    feed("\x1b[?1;9876;2004h\x1b[4;20h");
    EXPECT_TRUE(t().modes.get(Mode::applicationCursorKeys));
    EXPECT_TRUE(t().modes.get(Mode::bracketedPaste));
    EXPECT_TRUE(t().modes.get(Mode::insert));
    EXPECT_TRUE(t().modes.get(Mode::newLine));
    feed("\x1b[?1;2004l\x1b[4l");
    EXPECT_FALSE(t().modes.get(Mode::applicationCursorKeys));
    EXPECT_FALSE(t().modes.get(Mode::bracketedPaste));
    EXPECT_FALSE(t().modes.get(Mode::insert));
    // Drops the lines logged for 9876 above, so that the counts below start from nothing.
    log.lines.clear();
    // Save and restore of an unknown mode are logged every time; set and reset share one
    // once-only key per number in the process-wide set (which other tests may have filled).
    feed("\x1b[?9875s\x1b[?9875s\x1b[?9875r\x1b[?9874h\x1b[?9874l");
    const std::vector<std::string> always = {"stream: unimplemented save mode: 9875",
                                             "stream: unimplemented save mode: 9875",
                                             "stream: unimplemented restore mode: 9875"};
    // Stops the test before `begin() + 3` could step past the end of a shorter list.
    ASSERT_GE(log.lines.size(), always.size());
    EXPECT_EQ(std::vector<std::string>(log.lines.begin(), log.lines.begin() + 3), always);
    const std::vector<std::string> rest(log.lines.begin() + 3, log.lines.end());
    EXPECT_TRUE(rest.empty() || rest == std::vector<std::string>{"stream: unimplemented mode: 9874"});
}

TEST_F(StreamModes, LeftRightMarginModeResetRestoresFullWidth) {
    feed("\x1b[?69h");
    t().region.left = 2;
    t().region.right = 6;
    // Setting the mode while it is already on must leave the margins alone; only the reset widens
    // them. The right margin is an inclusive index, so full width on ten columns is 0 to 9.
    feed("\x1b[?69h");
    EXPECT_EQ(t().region.left, 2);
    feed("\x1b[?69l");
    EXPECT_EQ(t().region.left, 0);
    EXPECT_EQ(t().region.right, 9);
}

TEST_F(StreamModes, ColumnSwitchNeedsMode40) {
    // A width that is neither 80 nor 132 makes a switch in either direction visible.
    start(100, 5);
    put(t(), 0, 0, "AB");
    at(4, 2);
    feed("\x1b[?3h");
    EXPECT_EQ(t().cols(), 100);
    EXPECT_EQ(feed("\x1b[?3$p"), Replies{"\x1b[?3;2$y"});
    EXPECT_EQ(text(t(), 0).substr(0, 2), "AB");

    feed("\x1b[?40h\x1b[?3h");
    EXPECT_EQ(t().cols(), 132);
    EXPECT_EQ(t().rows(), 5);
    EXPECT_EQ(feed("\x1b[?3$p"), Replies{"\x1b[?3;1$y"});
    EXPECT_EQ(text(t(), 0), std::string(132, '.'));
    EXPECT_EQ(cursor().x, 0);
    EXPECT_EQ(cursor().y, 0);

    put(t(), 0, 0, "XY");
    at(4, 2);
    // Narrowing goes to 80 columns, not back to the 100 the terminal started with.
    feed("\x1b[?3l");
    EXPECT_EQ(t().cols(), 80);
    EXPECT_EQ(text(t(), 0), std::string(80, '.'));
    EXPECT_EQ(cursor().x, 0);
}

// A host whose grid follows its window: both directions clear, home and reset the margins, at
// the size the host gave, on either screen; a full reset leaves that size too.
TEST_F(StreamModes, ColumnSwitchOfAHostSizedGridKeepsTheSize) {
    start(100, 5);
    // Must follow `start`, which would replace the terminal and the setting with it.
    t().columnSwitchResizes = false;
    for (const std::string_view screen : {"\x1b[?1049l", "\x1b[?1049h"}) {
        for (const std::string_view mode : {"\x1b[?3h", "\x1b[?3l"}) {
            feed(screen);
            // The passes share one terminal, so the margins that the previous switch reset are set
            // anew: rows 1 to 3 and columns 2 to 8, zero-based. Mode 69 has to precede the last
            // sequence, which sets left and right margins only while that mode is on.
            feed("\x1b[?40h\x1b[2;4r\x1b[?69h\x1b[3;9s");
            put(t(), 0, 0, "XY");
            at(4, 2);
            feed(mode);
            EXPECT_EQ(t().cols(), 100) << mode;
            EXPECT_EQ(t().rows(), 5) << mode;
            EXPECT_EQ(text(t(), 0), std::string(100, '.')) << mode;
            EXPECT_EQ(position(), std::make_pair(0, 0)) << mode;
            EXPECT_EQ(t().region.top, 0);
            EXPECT_EQ(t().region.bottom, 4);
            EXPECT_EQ(t().region.left, 0);
            EXPECT_EQ(t().region.right, 99);
            // Column 200 is clamped to the last column, so the report of 100 confirms the width
            // from the program's side as well.
            EXPECT_EQ(feed("\x1b[1;200H\x1b[6n"), Replies{"\x1b[1;100R"}) << mode;
        }
    }
    // The literal is split because a hex escape takes as many hex digits as follow; joined, the c
    // would become part of the escape instead of the final byte of a full reset.
    feed("\x1b[?40h\x1b[?3h\x1b" "c");
    EXPECT_EQ(t().cols(), 100);
    EXPECT_FALSE(t().modes.get(Mode::columns132));
    // Still refused without mode 40.
    feed("\x1b[?3h");
    EXPECT_FALSE(t().modes.get(Mode::columns132));
}

// On a host-sized grid the mode report says what the grid is, not what the program asked for;
// the bit itself (what XTSAVE keeps and the C interface reads) stays as the program set it.
TEST_F(StreamModes, ColumnModeReportOfAHostSizedGridFollowsTheGrid) {
    // `bit` is the stored mode and `report` the answer to the query. They part when the grid does
    // not follow the switch: at 100 columns the set bit is true but the report says 2, and at 132
    // columns the cleared bit goes with a report of 1.
    struct Case {
        uint16_t cols;
        std::string_view switches;
        bool bit;
        std::string_view report;
    };
    const Case cases[] = {
        {80, "\x1b[?40h\x1b[?3h", true, "\x1b[?3;2$y"},    // declined: still 80 columns
        {100, "\x1b[?40h\x1b[?3h", true, "\x1b[?3;2$y"},   // declined at the window's width
        {132, "\x1b[?40h\x1b[?3h", true, "\x1b[?3;1$y"},   // the window is 132 wide
        {132, "\x1b[?40h\x1b[?3l", false, "\x1b[?3;1$y"},  // declined narrowing
        {80, "\x1b[?3h", false, "\x1b[?3;2$y"},             // refused without mode 40
    };
    for (const Case& c : cases) {
        start(c.cols, 5);
        t().columnSwitchResizes = false;
        feed(c.switches);
        EXPECT_EQ(t().cols(), c.cols) << c.switches;
        EXPECT_EQ(t().modes.get(Mode::columns132), c.bit) << c.cols << c.switches;
        EXPECT_EQ(feed("\x1b[?3$p"), Replies{std::string(c.report)}) << c.cols << c.switches;
    }
    // XTSAVE and XTRESTORE carry the bit, whatever the report said.
    start(80, 5);
    t().columnSwitchResizes = false;
    // Saves the set bit, then clears it, so that the restore has something to bring back. The
    // report is 2 even then, because the grid still has 80 columns.
    feed("\x1b[?40h\x1b[?3h\x1b[?3s\x1b[?3l");
    EXPECT_FALSE(t().modes.get(Mode::columns132));
    feed("\x1b[?3r");
    EXPECT_TRUE(t().modes.get(Mode::columns132));
    EXPECT_EQ(feed("\x1b[?3$p"), Replies{"\x1b[?3;2$y"});
}

// Alternate screens: what each form does with the cursor and the screens' text. Text is put
// into the cells directly and the cursor placed with `at`.
TEST_F(StreamModes, Mode1049SavesClearsAndRestores) {
    put(t(), 0, 0, "ab");
    put(t(), 0, 1, "c");
    at(1, 1);
    feed("\x1b[?1049h");
    ASSERT_TRUE(t().alternateActive());
    EXPECT_EQ(screenText(t()), std::vector<std::string>(5, ".........."));
    EXPECT_EQ(position(), std::make_pair(1, 1));
    put(t(), 3, 3, "xy");
    at(5, 3);
    // Entering again saves the cursor again (on the screen now active) and clears the
    // alternate screen.
    feed("\x1b[?1049h");
    EXPECT_TRUE(t().alternateActive());
    EXPECT_EQ(text(t(), 3), "..........");
    EXPECT_EQ(position(), std::make_pair(5, 3));
    ASSERT_TRUE(t().alternate()->savedCursor.has_value());
    EXPECT_EQ(t().alternate()->savedCursor->x, 5);
    feed("\x1b[?1049l");
    ASSERT_FALSE(t().alternateActive());
    EXPECT_EQ(text(t(), 0), "ab........");
    EXPECT_EQ(text(t(), 1), "c.........");
    // The primary's cursor as the first entry saved it.
    EXPECT_EQ(position(), std::make_pair(1, 1));
    // Leaving again only restores the cursor.
    at(0, 4);
    // Restoring does not use up the saved cursor: the position 1,1 comes back a second time, and
    // the primary's text is left alone.
    feed("\x1b[?1049l");
    EXPECT_FALSE(t().alternateActive());
    EXPECT_EQ(position(), std::make_pair(1, 1));
    EXPECT_EQ(text(t(), 0), "ab........");
}

TEST_F(StreamModes, Mode1047ClearsOnLeaving) {
    // On the primary screen, leaving does nothing.
    put(t(), 0, 0, "ab");
    at(2, 0);
    feed("\x1b[?1047l");
    EXPECT_FALSE(t().alternateActive());
    EXPECT_EQ(text(t(), 0), "ab........");

    feed("\x1b[?1047h");
    ASSERT_TRUE(t().alternateActive());
    EXPECT_EQ(text(t(), 0), "..........");
    EXPECT_EQ(position(), std::make_pair(2, 0));
    put(t(), 0, 4, "xyz");
    at(3, 4);
    feed("\x1b[?1047l");
    EXPECT_FALSE(t().alternateActive());
    EXPECT_EQ(text(t(), 0), "ab........");
    EXPECT_EQ(text(t(), 4), "..........");
    // The cursor comes back from where it was on the alternate screen.
    EXPECT_EQ(position(), std::make_pair(3, 4));
    // Row 4 of the alternate screen held xyz before leaving. Finding it blank on return is the
    // difference from mode 47, which keeps that text.
    feed("\x1b[?1047h");
    EXPECT_EQ(text(t(), 4), "..........");
}

TEST_F(StreamModes, Mode47KeepsBothScreensAndCarriesTheCursor) {
    put(t(), 0, 0, "ab");
    at(2, 0);
    feed("\x1b[?47h");
    ASSERT_TRUE(t().alternateActive());
    EXPECT_EQ(text(t(), 0), "..........");
    EXPECT_EQ(position(), std::make_pair(2, 0));
    put(t(), 3, 2, "xyz");
    at(6, 2);
    feed("\x1b[?47l");
    EXPECT_FALSE(t().alternateActive());
    EXPECT_EQ(text(t(), 0), "ab........");
    EXPECT_EQ(position(), std::make_pair(6, 2));
    // Moves the cursor on the primary away from 6,2, where the alternate screen last had it. Entry
    // must bring 1,1 along and not bring the old position back.
    at(1, 1);
    feed("\x1b[?47h");
    EXPECT_EQ(text(t(), 2), "...xyz....");
    EXPECT_EQ(position(), std::make_pair(1, 1));
}

TEST_F(StreamModes, SwitchCarriesStyleAndCharsetsAndDropsTheSelection) {
    Style bold;
    bold.set(Style::bold, true);
    ASSERT_TRUE(t().screen().setCursorStyle(bold).ok());
    t().screen().charsets.slots[0] = Charset::decSpecial;
    t().screen().charsets.gl = 1;
    const auto select = [this] {
        // Selects the single top left cell of whichever screen is active, so calling it after a
        // switch puts a selection on the other screen.
        const Pin corner = *t().screen().pages().pin(Point{PointTag::active, 0, 0});
        t().screen().selection = Selection{{corner}, {corner}};
    };
    select();
    feed("\x1b[?47h");
    EXPECT_EQ(cursor().style, bold);
    // An equal style value is not enough: the nonzero id shows that the alternate screen's cursor
    // also refers to a stored style and not to the default.
    EXPECT_NE(cursor().styleId, 0);
    EXPECT_EQ(t().screen().charsets, t().primary().charsets);
    select();
    feed("\x1b[?47l");
    EXPECT_FALSE(t().screen().selection.has_value()) << "the primary's selection is dropped";
    EXPECT_NE(t().primary().renderDirty, 0);
    feed("\x1b[?47h");
    EXPECT_FALSE(t().screen().selection.has_value()) << "the alternate's selection is dropped";
    EXPECT_TRUE(t().flags.test(TerminalFlags::screenChangedBit));
}

TEST_F(StreamModes, Mode1048SavesAndRestoresTheCursor) {
    at(2, 1);
    feed("\x1b[?1048h");
    at(8, 4);
    feed("\x1b[?1048l");
    EXPECT_EQ(position(), std::make_pair(2, 1));
}

TEST_F(StreamModes, RestoringScreenModesSwitchesAgain) {
    feed("\x1b[?1049h\x1b[?1049s\x1b[?1049l");
    ASSERT_FALSE(t().alternateActive());
    put(t(), 0, 0, "ab");
    at(1, 1);
    // A restore to set has the full effect of setting the mode: it saves the cursor at 1,1,
    // switches and clears. Changing only the stored bit would leave the primary showing.
    feed("\x1b[?1049r");
    ASSERT_TRUE(t().alternateActive());
    EXPECT_TRUE(t().modes.get(Mode::alternateScreenSaveClear));
    EXPECT_EQ(text(t(), 0), "..........");
    at(4, 4);
    feed("\x1b[?1049l");
    // The restore saved the cursor on its way in.
    EXPECT_EQ(position(), std::make_pair(1, 1));
    EXPECT_EQ(text(t(), 0), "ab........");
}

TEST_F(StreamModes, FailedAlternateScreenIsLoggedAndTheStreamGoesOn) {
    CoreLogLines log;
    // This is the first entry to the alternate screen, so it needs memory. Failures are switched
    // off again before the checks, which lets the later status query run normally.
    general.failAll(true);
    feed("\x1b[?1049h");
    general.failAll(false);
    EXPECT_FALSE(t().alternateActive());
    // The bit is set although the switch failed, so `alternateActive()` and not the mode tells
    // which screen is in use.
    EXPECT_TRUE(t().modes.get(Mode::alternateScreenSaveClear));
    EXPECT_EQ(vt->handler().errorFlag, 1);
    EXPECT_EQ(log.lines, std::vector<std::string>{"stream_terminal: error handling VT action "
                                                  "action=.set_mode err=error.OutOfMemory"});
    EXPECT_EQ(feed("\x1b[5n"), Replies{"\x1b[0n"});
}

TEST_F(StreamModes, FailedRestoreIsLoggedAsRestoreMode) {
    start(100, 5);
    // Leaves 80 columns with a saved value of set, so the restore has to grow the grid to 132 and
    // needs memory for it.
    feed("\x1b[?40;3h\x1b[?3s\x1b[?3l");
    ASSERT_EQ(t().cols(), 80);
    CoreLogLines log;
    general.failAll(true);
    // Both allocators are made to fail, so the resize cannot succeed whichever one it turns to.
    pages.failAll(true);
    feed("\x1b[?3r");
    general.failAll(false);
    pages.failAll(false);
    EXPECT_EQ(t().cols(), 80);
    EXPECT_EQ(vt->handler().errorFlag, 1);
    ASSERT_FALSE(log.lines.empty());
    // Only the last line is compared, since other lines may be logged before the error reaches the
    // handler.
    EXPECT_EQ(log.lines.back(),
              "stream_terminal: error handling VT action action=.restore_mode err=error.OutOfMemory");
}

// Device control strings through the whole stream.
TEST_F(StreamModes, DcsRequestsAnswerFromTheLiveTerminal) {
    ASSERT_TRUE(vt->handler().setTerminalName("xterm-ombry").ok());
    // Palette colour 1 is among the basic ones and is reported as 30 + 1 = 31, while 200 needs the
    // indexed form 48:5:200. The reported list starts with 0, so it describes the whole style from
    // a reset.
    Style style;
    style.set(Style::bold, true);
    style.set_fg_color(StyleColor::palette(1));
    style.set_bg_color(StyleColor::palette(200));
    ASSERT_TRUE(t().screen().setCursorStyle(style).ok());
    struct Case {
        std::string_view input;
        Replies replies;
    };
    // The cases share one terminal and their order matters. The left and right margin request is
    // refused with 0 until a later case sets mode 69, and the cursor shape changes from 2 to 1
    // once mode 12 is set. A request for several names gets one reply a name.
    const Case cases[] = {
        {"\x1bP+q436F\x1b\\", {"\x1bP1+r436F=323536\x1b\\"}},
        {"\x1bP+q544E;616D;5A5A\x1b\\",
         {"\x1bP1+r544E=" + upperHex("xterm-ombry") + "\x1b\\", "\x1bP1+r616D\x1b\\",
          "\x1bP0+r\x1b\\"}},
        {"\x1bP$qm\x1b\\", {"\x1bP1$r0;1;31;48:5:200m\x1b\\"}},
        {"\x1bP$qr\x1b\\", {"\x1bP1$r1;5r\x1b\\"}},
        {"\x1bP$qs\x1b\\", {"\x1bP0$r\x1b\\"}},
        {"\x1b[?69h\x1bP$qs\x1b\\", {"\x1bP1$r1;10s\x1b\\"}},
        {"\x1bP$q q\x1b\\", {"\x1bP1$r2 q\x1b\\"}},
        {"\x1b[?12h\x1bP$q q\x1b\\", {"\x1bP1$r1 q\x1b\\"}},
        // Cancelled strings get no answer.
        {"\x1bP$qm\x18", {}},
        {"\x1bP+q436F\x1a", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(feed(c.input), c.replies) << upperHex(c.input);
    }
}

// OSC 7501 and OSC 72 through the whole stream.
TEST_F(StreamModes, AgentStatusCapabilityAndReports) {
    const std::string body =
        "\x1b]7501;?:states=idle,working,done,blocked,error:kinds=permission,question,auth";
    // Without the host's agent-status slot: no answer, and reports go nowhere.
    EXPECT_EQ(feed("\x1b]7501;?\x07\x1b]7501;state=working\x07"), Replies{});
    std::vector<std::pair<AgentStatusState, std::string>> reports;
    host().agentStatus = [&reports](const AgentStatusReport& r) {
        // The id is copied into a string of its own, so the record does not depend on the report
        // after the callback returns.
        reports.emplace_back(r.state, std::string(r.id));
    };
    EXPECT_EQ(feed("\x1b]7501;?\x07"), Replies{body + "\x07"});
    // The body has 78 bytes; BEL makes 79 and the two-byte terminator ESC backslash makes 80.
    EXPECT_EQ(sink.writes[0].size(), 79u);
    EXPECT_EQ(feed("\x1b]7501;?\x1b\\"), Replies{body + "\x1b\\"});
    EXPECT_EQ(sink.writes[0].size(), 80u);
    EXPECT_TRUE(reports.empty());
    // A report is handed on and answered with nothing.
    EXPECT_EQ(feed("\x1b]7501;id=job-1:state=working\x1b\\"), Replies{});
    EXPECT_EQ(reports, (std::vector<std::pair<AgentStatusState, std::string>>{
                           {AgentStatusState::working, "job-1"}}));
}

TEST_F(StreamModes, DragAndDropAnswersAndEvents) {
    std::vector<uint8_t> events;
    host().dragAndDropEvent = [&events](uint8_t kind) { events.push_back(kind); };
    EXPECT_EQ(feed("\x1b]72;t=q:i=7\x07"), Replies{"\x1b]72;t=q:i=7\x07"});
    EXPECT_EQ(feed("\x1b]72;t=p:i=3\x1b\\"),
              Replies{"\x1b]72;t=E:i=3:m=0;EPERM:drag out is not supported by this terminal\x1b\\"});
    EXPECT_EQ(feed("\x1b]72;t=r:x=1\x1b\\"),
              Replies{"\x1b]72;t=R:x=1:m=0;ENOENT:no drop data available\x1b\\"});
    // A type list sent in two parts: m=1 announces more and m=0 ends it. The parts are joined as
    // they stand, so the space between the types comes from the end of the first part, and the
    // host gets one event for both.
    feed("\x1b]72;t=a:m=1;text/plain \x1b\\\x1b]72;m=0;text/uri-list\x1b\\");
    EXPECT_EQ(events, std::vector<uint8_t>{0});
    ASSERT_NE(t().dragAndDrop().state(), nullptr);
    EXPECT_EQ(t().dragAndDrop().state()->acceptedTypes.view(), "text/plain text/uri-list");
    feed("\x1b]72;t=m;a b\x1b\\");
    EXPECT_EQ(events, (std::vector<uint8_t>{0, 1}));
    // A full reset ends a pending continuation and keeps the rest.
    feed("\x1b]72;t=a:m=1;x\x1b\\\x1b" "c\x1b]72;m=0;y\x1b\\");
    ASSERT_NE(t().dragAndDrop().state(), nullptr);
    EXPECT_EQ(t().dragAndDrop().state()->acceptedTypes.view(), "x");
}

}  // namespace
}  // namespace zaririrovi::testing
