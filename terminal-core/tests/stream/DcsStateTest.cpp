/*
 * Sends DCS strings through a harness and compares the resulting writes, where one list element
 * stands for one write. Two parameterized suites cover capability requests (XTGETTCAP) and setting
 * requests (DECRQSS), and a third calls the SGR report writer directly on a style. The remaining
 * tests cover the collector behind them: its size limit, cancelled strings, failed allocations,
 * unknown hooks, repeated hooks and input cut at different places. Those concerned with memory
 * count live blocks through a wrapping allocator, and those concerned with errors compare the
 * captured log lines exactly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parser/Parser.h"
#include "reply/XtgettcapTable.h"
#include "stream/DcsState.h"
#include "support/DcsTestSupport.h"
#include "support/FailingAllocator.h"

namespace zaririrovi {
namespace {

using testing::CoreLogLines;
using testing::DcsHarness;
using testing::FailingAllocator;

using Replies = std::vector<std::string>;

// Strings at namespace scope in one source file are initialised in the order of their definitions,
// so ST has to stay above unknownName and p0, which are built from it.
const std::string ST = "\x1b\\";

// The body starts with any parameters and intermediates, then the final byte, then the data: in
// "1$qm" these are 1, $, q and m.
std::string dcs(std::string_view body) {
    return "\x1bP" + std::string(body) + ST;
}

// Both arguments are already hex, two digits for each byte, and answers use upper-case digits. The
// pair 436F and 323536 reads as Co and 256.
std::string capability(std::string_view hexName, std::string_view hexValue) {
    return "\x1bP1+r" + std::string(hexName) + "=" + std::string(hexValue) + ST;
}

// The answer to a name the terminal does not know.
const std::string unknownName = "\x1bP0+r" + ST;
// "xterm-tesselt" in upper-case hex, the built-in terminal name.
const std::string builtInNameHex = "787465726D2D74657373656C74";

// The name becomes part of the test's name, so it must be unique within the suite and made of
// letters and digits. An empty expected list means that nothing may be written.
struct RequestCase {
    const char* name;
    std::string input;
    Replies expected;
};

class XtgettcapRequests : public ::testing::TestWithParam<RequestCase> {};

// Comparing the full list checks the order and also that each name gets a write of its own instead
// of one joined answer.
TEST_P(XtgettcapRequests, AnswerEachKnownNameInOrder) {
    DcsHarness h;
    h.feed(GetParam().input);
    EXPECT_EQ(h.replies.writes, GetParam().expected);
    EXPECT_EQ(h.dcs.kind(), DcsState::Kind::none);
}

// Empty segments between separators are skipped without an answer, while a segment that is not a
// known name gets the unknown-name answer in its place in the order. The name 616D has no value,
// so its answer has no equals sign. The byte 9C does not end the string but spoils the name it is
// attached to, so 436F after the separator is still answered. CAN and SUB drop the request,
// whereas an ESC ends it and lets it be answered even if no backslash follows.
INSTANTIATE_TEST_SUITE_P(
    Dcs, XtgettcapRequests,
    ::testing::Values(
        RequestCase{"Colours", dcs("+q436F"), {capability("436F", "323536")}},
        RequestCase{"LowerCaseHex", dcs("+q436f"), {capability("436F", "323536")}},
        RequestCase{"UnknownNameAndTheBuiltInTerminalName",
                    dcs("+q544E;616D;5A5A"),
                    {capability("544E", builtInNameHex), "\x1bP1+r616D" + ST, unknownName}},
        RequestCase{"TwoNamesTwoWrites",
                    dcs("+q636F6C6F7273;6C696E6573"),
                    {capability("636F6C6F7273", "323536"), capability("6C696E6573", "3234")}},
        RequestCase{"TrailingSeparator", dcs("+q436F;"), {capability("436F", "323536")}},
        RequestCase{"LeadingSeparator", dcs("+q;436F"), {capability("436F", "323536")}},
        RequestCase{"EmptyRequest", dcs("+q"), {}}, RequestCase{"OnlySeparators", dcs("+q;;;"), {}},
        RequestCase{"RepeatedName",
                    dcs("+q6B63757531;6B63757531"),
                    {capability("6B63757531", "1B4F41"), capability("6B63757531", "1B4F41")}},
        RequestCase{"ParametersIgnored", dcs("5;7+q7269"), {capability("7269", "1B4D")}},
        RequestCase{"OddLength", dcs("+q436"), {unknownName}},
        RequestCase{"NotHex", dcs("+q43GF;ZZZZ;--"), {unknownName, unknownName, unknownName}},
        RequestCase{"TooShortAndTooLong",
                    dcs("+q43;" + std::string(16, '4')),
                    {unknownName, unknownName}},
        RequestCase{"EightBitBytesAreData",
                    dcs("+q436F\x9C;436F"),
                    {unknownName, capability("436F", "323536")}},
        RequestCase{"CancelledByCan", "\x1bP+q436F\x18", {}},
        RequestCase{"CancelledBySub", "\x1bP+q436F\x1A", {}},
        RequestCase{
            "EscapeOtherThanStEndsIt", "\x1bP+q436F\x1b[m", {capability("436F", "323536")}}),
    [](const auto& info) { return std::string(info.param.name); });

// The request uses a lower-case digit, yet the answer carries the name as 544E, so the requested
// spelling is not echoed.
TEST(DcsState, TerminalNameIsAnsweredInHex) {
    DcsHarness h;
    h.terminalName = "xterm-tesselt";
    h.feed(dcs("+q544e"));
    ASSERT_EQ(h.replies.writes.size(), 1u);
    EXPECT_EQ(h.replies.writes[0], "\x1bP1+r544E=787465726D2D74657373656C74\x1b\\");
}

// Names of 1 to 128 bytes are reported as given; at 129 the answer falls back to the built-in name
// instead of being cut short. The FF bytes also show that values above 127 become exactly two
// digits, so 128 bytes give 256 times F.
TEST(DcsState, TerminalNameLimits) {
    for (size_t length : {size_t{1}, size_t{128}, size_t{129}}) {
        DcsHarness h;
        h.terminalName = std::string(length, '\xFF');
        h.feed(dcs("+q544E;436F"));
        Replies expected;
        expected.push_back(capability(
            "544E", length <= 128 ? std::string(2 * length, 'F') : builtInNameHex));
        // A second name after the terminal name shows that the list is read on in each of the
        // three cases.
        expected.push_back(capability("436F", "323536"));
        EXPECT_EQ(h.replies.writes, expected) << length;
    }
}

// Both request kinds are sent because their data is handled differently: the capability list is
// collected in allocated memory, which has to be released even though there is nowhere to send an
// answer.
TEST(DcsState, WithoutAWriteSlotNothingIsAnsweredAndTheListIsFreed) {
    FailingAllocator allocator(heapAllocator());
    DcsHarness h(allocator);
    h.sinkInstalled = false;
    h.feed(dcs("+q436F"));
    h.feed(dcs("$qm"));
    EXPECT_TRUE(h.replies.writes.empty());
    EXPECT_EQ(allocator.liveBlocks(), 0u);
    EXPECT_EQ(h.dcs.kind(), DcsState::Kind::none);
}

Style boldCurly() {
    Style s;
    s.set(Style::bold, true);
    s.set_underline(Underline::curly);
    return s;
}

// One colour on each side of the palette split: foreground 1 is reported in the short form 31,
// background 200 in the long form 48:5:200.
Style boldRedOnPalette200() {
    Style s;
    s.set(Style::bold, true);
    s.set_fg_color(StyleColor::palette(1));
    s.set_bg_color(StyleColor::palette(200));
    return s;
}

// The settings are what the harness reports from, so a case needs no escape sequences to bring the
// terminal into the wanted state first.
struct DecrqssCase {
    const char* name;
    std::string input;
    DecrqssSettings settings;
    Replies expected;
};

DecrqssSettings withStyle(Style style) {
    DecrqssSettings s;
    s.cursorStyle = style;
    return s;
}

// Margins are stored from zero and inclusive, while answers count from one: top 4 and bottom 9 are
// reported as 5;10. The last argument switches on left and right margins, without which a request
// for them gets the invalid answer.
DecrqssSettings withMargins(uint16_t top, uint16_t bottom, uint16_t left, uint16_t right,
                            bool lrmm) {
    DecrqssSettings s;
    s.topMargin = top;
    s.bottomMargin = bottom;
    s.leftMargin = left;
    s.rightMargin = right;
    s.leftRightMarginMode = lrmm;
    return s;
}

// Shape and blinking combine into one number in the answer, odd for blinking and even for steady:
// block 1 and 2, underline 3 and 4, bar 5 and 6. The host-selected shape is reported like the
// block.
DecrqssSettings withCursor(uint8_t shape, bool blinking) {
    DecrqssSettings s;
    s.cursorShape = shape;
    s.cursorBlinking = blinking;
    return s;
}

// In DECRQSS answers the digit 1 marks a valid request and 0 an invalid one. An invalid request is
// still answered, unlike a cancelled one.
const std::string p0 = "\x1bP0$r" + ST;
std::string p1(std::string_view body) {
    return "\x1bP1$r" + std::string(body) + ST;
}

class DecrqssRequests : public ::testing::TestWithParam<DecrqssCase> {};

// The settings must be in place before the feed, because the answer is written while the string's
// end is being processed.
TEST_P(DecrqssRequests, AnswerTheSetting) {
    DcsHarness h;
    h.settings = GetParam().settings;
    h.feed(GetParam().input);
    EXPECT_EQ(h.replies.writes, GetParam().expected);
    EXPECT_EQ(h.dcs.kind(), DcsState::Kind::none);
}

using Shape = DecrqssSettings;

// A setting name has to match as a whole: "mm", "abc" and the empty name all get the invalid
// answer, and the cursor style name includes its leading space. Parameters before the intermediate
// do not change the answer. The two cancelled requests expect no write at all, which sets them
// apart from invalid ones.
INSTANTIATE_TEST_SUITE_P(
    Dcs, DecrqssRequests,
    ::testing::Values(
        DecrqssCase{"DefaultStyle", dcs("$qm"), {}, {p1("0m")}},
        DecrqssCase{"BoldCurly", dcs("$qm"), withStyle(boldCurly()), {p1("0;1;4:3m")}},
        DecrqssCase{
            "BoldRedOn200", dcs("$qm"), withStyle(boldRedOnPalette200()), {p1("0;1;31;48:5:200m")}},
        DecrqssCase{"ParametersIgnored", dcs("1$qm"), {}, {p1("0m")}},
        DecrqssCase{
            "FullRegionOf24Rows", dcs("$qr"), withMargins(0, 23, 0, 79, false), {p1("1;24r")}},
        DecrqssCase{"Region", dcs("$qr"), withMargins(4, 9, 0, 79, false), {p1("5;10r")}},
        DecrqssCase{"MarginsWithoutMode69", dcs("$qs"), withMargins(0, 23, 2, 9, false), {p0}},
        DecrqssCase{"MarginsWithMode69", dcs("$qs"), withMargins(0, 23, 2, 9, true), {p1("3;10s")}},
        DecrqssCase{"BlinkingBlock", dcs("$q q"), withCursor(Shape::shapeBlock, true), {p1("1 q")}},
        DecrqssCase{"SteadyBlock", dcs("$q q"), withCursor(Shape::shapeBlock, false), {p1("2 q")}},
        DecrqssCase{"BlinkingBar", dcs("$q q"), withCursor(Shape::shapeBar, true), {p1("5 q")}},
        DecrqssCase{"SteadyBar", dcs("$q q"), withCursor(Shape::shapeBar, false), {p1("6 q")}},
        DecrqssCase{
            "BlinkingUnderline", dcs("$q q"), withCursor(Shape::shapeUnderline, true), {p1("3 q")}},
        DecrqssCase{
            "SteadyUnderline", dcs("$q q"), withCursor(Shape::shapeUnderline, false), {p1("4 q")}},
        DecrqssCase{
            "HostSelected", dcs("$q q"), withCursor(Shape::shapeHostSelected, true), {p1("1 q")}},
        DecrqssCase{"HostSelectedSteady",
                    dcs("$q q"),
                    withCursor(Shape::shapeHostSelected, false),
                    {p1("2 q")}},
        DecrqssCase{"Decsca", dcs("$q\"q"), {}, {p0}},
        DecrqssCase{"DoubleM", dcs("$qmm"), {}, {p0}}, DecrqssCase{"Empty", dcs("$q"), {}, {p0}},
        DecrqssCase{"TooLong", dcs("$qabc"), {}, {p0}},
        DecrqssCase{"CancelledByCan", "\x1bP$qm\x18", {}, {}},
        DecrqssCase{"CancelledBySub", "\x1bP$qm\x1A", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The expected body is the report without its DCS framing, since the writer under test appends
// just the attributes and the closing m.
struct SgrCase {
    const char* name;
    Style style;
    const char* body;
};

// Lambdas without captures convert to this function pointer type, so a case can describe its style
// in place, starting from a default one.
Style styleWith(void (*edit)(Style&)) {
    Style s;
    edit(s);
    return s;
}

class SgrReports : public ::testing::TestWithParam<SgrCase> {};

// The style goes straight to the writer, with no parser or reply sink involved, so a failure here
// points at the report text itself.
TEST_P(SgrReports, WriteAttributesInOrder) {
    ReplyBuffer<128> out;
    appendSgrReport(out, GetParam().style);
    EXPECT_EQ(out.view(), GetParam().body);
}

// A report starts with 0, so that replaying it clears earlier attributes first. Foreground palette
// entries 0 to 7 become 30 to 37 and 8 to 15 become 90 to 97, with backgrounds ten higher: 7 gives
// 37, 8 gives 90 and background 15 gives 107. From 16 on the indexed form 38:5:n is used. Direct
// colours leave an empty field after the 2, hence the double colon.
INSTANTIATE_TEST_SUITE_P(
    Dcs, SgrReports,
    ::testing::Values(
        SgrCase{"Default", Style{}, "0m"},
        SgrCase{"EveryFlag", styleWith([](Style& s) {
                    // The eight flag bits give 1, 2, 3, 53, 5, 7, 8 and 9. The underline is stored
                    // apart from them and adds the 4, which is written before 53.
                    s.set_flags(0xFF);
                    s.set_underline(Underline::single);
                }),
                "0;1;2;3;4;53;5;7;8;9m"},
        SgrCase{"Faint", styleWith([](Style& s) { s.set(Style::faint, true); }), "0;2m"},
        SgrCase{"DoubleUnderline", styleWith([](Style& s) { s.set_underline(Underline::double_); }),
                "0;4:2m"},
        SgrCase{"DottedUnderline", styleWith([](Style& s) { s.set_underline(Underline::dotted); }),
                "0;4:4m"},
        SgrCase{"DashedUnderline", styleWith([](Style& s) { s.set_underline(Underline::dashed); }),
                "0;4:5m"},
        SgrCase{"UnderlineColourNotReported",
                styleWith([](Style& s) { s.set_underline_color(StyleColor::rgb(1, 2, 3)); }), "0m"},
        SgrCase{"LowPalette", styleWith([](Style& s) {
                    s.set_fg_color(StyleColor::palette(7));
                    s.set_bg_color(StyleColor::palette(0));
                }),
                "0;37;40m"},
        SgrCase{"BrightPalette", styleWith([](Style& s) {
                    s.set_fg_color(StyleColor::palette(8));
                    s.set_bg_color(StyleColor::palette(15));
                }),
                "0;90;107m"},
        SgrCase{"ExtendedPalette", styleWith([](Style& s) {
                    s.set_fg_color(StyleColor::palette(16));
                    s.set_bg_color(StyleColor::palette(255));
                }),
                "0;38:5:16;48:5:255m"},
        SgrCase{"Rgb", styleWith([](Style& s) {
                    s.set_fg_color(StyleColor::rgb(0, 128, 255));
                    s.set_bg_color(StyleColor::rgb(255, 255, 255));
                }),
                "0;38:2::0:128:255;48:2::255:255:255m"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DcsState, CancelledRequestsLeaveNothingBehindAndTheNextOneIsAnswered) {
    FailingAllocator allocator(heapAllocator());
    DcsHarness h(allocator);
    h.feed("\x1bP+q436F\x18");
    // Checked before the next request, because a list left over from the cancelled one might
    // otherwise be released by the new hook and go unnoticed.
    EXPECT_EQ(allocator.liveBlocks(), 0u);
    EXPECT_EQ(h.executed, "\x18");  // the CAN itself still runs
    h.feed(dcs("+q436F"));
    EXPECT_EQ(h.replies.writes, Replies{capability("436F", "323536")});
    EXPECT_EQ(allocator.liveBlocks(), 0u);
    EXPECT_EQ(allocator.mismatchedFrees(), 0u);
}

// The parser leaves a DCS string for ESC, CAN and SUB only, and the state it is in when the
// unhook arrives tells a cancelled string from a terminated one.
TEST(DcsState, ParserStateAfterUnhookTellsHowTheStringEnded) {
    for (unsigned b = 0; b < 256; ++b) {
        Parser parser;
        // The two data bytes after the final q make sure that the parser is inside the string and
        // past the hook before the tested byte arrives.
        for (uint8_t c : std::string_view("\x1bP+qAB")) (void)parser.next(c);
        ASSERT_EQ(parser.state, Parser::State::dcsPassthrough);
        const Parser::Step step = parser.next(static_cast<uint8_t>(b));
        bool unhooked = false;
        // A step can hold several actions, so all of them are searched for the unhook instead of
        // assuming its position.
        for (const Parser::Action& a : step.view()) {
            unhooked |= a.kind == Parser::Action::Kind::dcsUnhook;
        }
        const bool leaves = b == 0x18 || b == 0x1A || b == 0x1B;
        EXPECT_EQ(unhooked, leaves) << b;
        if (unhooked) {
            // The end is derived from the state reached after the byte, so dcsEndForParserState
            // has to be asked after next() and before another byte is parsed.
            EXPECT_EQ(dcsEndForParserState(parser.state),
                      b == 0x1B ? DcsEnd::terminated : DcsEnd::cancelled)
                << b;
        }
    }
}

TEST(DcsState, UnknownHooksAreLoggedAndIgnored) {
    struct Case {
        std::string input;
        const char* log;
    };
    // Intermediates and the final byte are logged as decimal codes: $ is 36, + is 43, p is 112 and
    // q is 113. The last case shows that both intermediates together do not count as either known
    // request, although each of them alone with q does.
    const Case cases[] = {
        {dcs("1000p"),
         "terminal_dcs: unknown DCS hook: .{ .intermediates = {  }, .params = { 1000 }, "
         ".final = 112 }"},
        {dcs("q"),
         "terminal_dcs: unknown DCS hook: .{ .intermediates = {  }, .params = {  }, "
         ".final = 113 }"},
        {dcs("$p"),
         "terminal_dcs: unknown DCS hook: .{ .intermediates = { 36 }, .params = {  }, "
         ".final = 112 }"},
        {dcs("1;2$+q"),
         "terminal_dcs: unknown DCS hook: .{ .intermediates = { 36, 43 }, .params "
         "= { 1, 2 }, .final = 113 }"},
    };
    for (const Case& c : cases) {
        CoreLogLines log;
        DcsHarness h;
        h.feed(c.input);
        EXPECT_TRUE(h.replies.writes.empty()) << c.input;
        // Comparing the whole list also proves that the string's end adds no second line.
        EXPECT_EQ(log.lines, std::vector<std::string>{c.log}) << c.input;
    }
}

// A request longer than any setting's name is answered as unknown, and the next one as usual.
TEST(DcsState, ALongDecrqssRequestIsAnsweredAsUnknown) {
    CoreLogLines log;
    DcsHarness h;
    // Both requests arrive in one feed, so the second answer shows that the excess bytes of the
    // first did not leak into the next name.
    h.feed(dcs("$qabcdef") + dcs("$qm"));
    EXPECT_EQ(h.replies.writes, (Replies{p0, p1("0m")}));
    EXPECT_TRUE(log.lines.empty());
}

// The length must be at least 5, since the subtraction is unsigned and would wrap. A length of 300
// gives 295 filler digits and the five closing characters; the filler forms one unknown name, so a
// request read in full yields two answers.
std::string filledRequest(size_t length) {
    // Filler, then ";436F" at the very end, so the answer shows the whole request was read.
    std::string data(length - 5, 'A');
    return data + ";436F";
}

// The limit counts the data after the final q, not the introducer or terminator. Exactly at the
// limit both names are answered; one byte more and the whole request is dropped, including the
// filler name that had already arrived complete.
TEST(DcsState, XtgettcapCollectsUpToItsLimit) {
    FailingAllocator allocator(heapAllocator());
    {
        CoreLogLines log;
        DcsHarness h(allocator);
        h.feedSplit(dcs("+q" + filledRequest(DcsState::defaultLimit)), 4096);
        EXPECT_EQ(h.replies.writes, (Replies{unknownName, capability("436F", "323536")}));
        EXPECT_TRUE(log.lines.empty());
        EXPECT_EQ(allocator.liveBlocks(), 0u);
    }
    {
        CoreLogLines log;
        DcsHarness h(allocator);
        h.feedSplit(dcs("+q" + filledRequest(DcsState::defaultLimit + 1)), 4096);
        EXPECT_TRUE(h.replies.writes.empty());
        // The refusal is logged once and reported as an allocation failure, although the allocator
        // itself was not told to fail.
        EXPECT_EQ(log.lines, std::vector<std::string>{"terminal_dcs: error putting byte into "
                                                      "DCS handler err=error.OutOfMemory"});
        EXPECT_EQ(allocator.liveBlocks(), 0u);
    }
    EXPECT_EQ(allocator.mismatchedFrees(), 0u);
}

TEST(DcsState, ASmallerLimitIsKept) {
    DcsHarness h(heapAllocator(), 300);
    EXPECT_EQ(h.dcs.limit(), 300u);
    h.feed(dcs("+q" + filledRequest(300)));
    EXPECT_EQ(h.replies.writes.size(), 2u);  // the filler name, unknown, and 436F
    h.feed(dcs("+q" + filledRequest(301)));
    // Writes add up over the harness's life, so an unchanged count of 2 means that the longer
    // request produced nothing.
    EXPECT_EQ(h.replies.writes.size(), 2u);
}

TEST(DcsState, AllocationFailures) {
    {
        // The first collection block.
        CoreLogLines log;
        FailingAllocator allocator(heapAllocator());
        DcsHarness h(allocator);
        // Set after the harness is built, so that the failure hits the hook's own allocation and
        // not one made during construction.
        allocator.failAfter(0);
        h.feed(dcs("+q436F"));
        EXPECT_TRUE(h.replies.writes.empty());
        EXPECT_EQ(log.lines, std::vector<std::string>{"terminal_dcs: error initializing DCS hook, "
                                                      "will ignore hook err=error.OutOfMemory"});
        EXPECT_EQ(allocator.liveBlocks(), 0u);
    }
    {
        // A growth: the rest of the string is ignored, the list freed.
        CoreLogLines log;
        FailingAllocator allocator(heapAllocator());
        DcsHarness h(allocator);
        // One allocation succeeds, which is the initial block, and the next one fails. The request
        // is one byte longer than that block, so the failure falls on the growth.
        allocator.failAfter(1);
        h.feed(dcs("+q" + filledRequest(DcsState::initialCapacity + 1)));
        EXPECT_TRUE(h.replies.writes.empty());
        EXPECT_EQ(log.lines, std::vector<std::string>{"terminal_dcs: error putting byte into DCS "
                                                      "handler err=error.OutOfMemory"});
        EXPECT_EQ(allocator.liveBlocks(), 0u);
        // A failed string must not disable the collector: the next request starts afresh and gets
        // its answer.
        h.feed(dcs("+q436F"));
        EXPECT_EQ(h.replies.writes.size(), 1u);
    }
}

TEST(DcsState, AHookWithoutUnhookDoesNotLeak) {
    FailingAllocator allocator(heapAllocator());
    {
        DcsState state;
        const uint8_t plus = '+';
        Parser::Dcs request{{&plus, 1}, {}, 'q'};
        state.hook(request, allocator);
        state.put('4');
        // The second hook arrives while the first list is still held. One live block and an empty
        // collection afterwards show that the old list was released and its byte discarded.
        state.hook(request, allocator);
        EXPECT_EQ(allocator.liveBlocks(), 1u);
        EXPECT_EQ(state.collected(), "");
    }
    // No unhook was ever sent, so the remaining block can have been released just by the
    // destructor at the end of the scope.
    EXPECT_EQ(allocator.liveBlocks(), 0u);
    EXPECT_EQ(allocator.mismatchedFrees(), 0u);
}

TEST(DcsState, AnswersDoNotDependOnHowTheStreamIsSplit) {
    // colors, TN, an odd-length name; kf12, an odd-length name; SGR; cursor style. The
    // odd-length names get the unknown-name answer.
    const std::string input =
        dcs("+q636F6C6F7273;544E;6B66313") + dcs("+q6B663132;6B55503") + dcs("$qm") + dcs("$q q");
    DcsHarness whole;
    whole.terminalName = "t";
    whole.feed(input);
    // A size of 1 separates each ESC from the byte after it, and the other sizes move the cuts
    // through names, separators and terminators.
    for (size_t size : {1u, 2u, 3u, 7u}) {
        DcsHarness split;
        split.terminalName = "t";
        split.feedSplit(input, size);
        EXPECT_EQ(split.replies.writes, whole.replies.writes) << size;
    }
    // Three names, two names and two settings make seven answers. Without this count, two equally
    // empty lists would pass the comparison above.
    EXPECT_EQ(whole.replies.writes.size(), 7u);
}

}  // namespace
}  // namespace zaririrovi
