/*
 * Checks the escape-sequence parser at two levels. The table of cases pushes byte strings through
 * feed and compares the resulting actions as text, repeating each input with several write sizes
 * so that state carried between writes is covered. Further tests call Parser::next for single
 * bytes, often through run, and inspect the Step it returns, the state it leaves behind and the
 * transition table itself. Shared limits run through the expectations: 24 parameters, 4
 * intermediates and values up to 65535. The logging tests create a LogCapture before they feed,
 * while the last test requires that no log hook is installed.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "parser/Parser.h"
#include "support/LogCapture.h"
#include "support/StreamTestSupport.h"

namespace zaririrovi::testing {
namespace {

using ::testing::ElementsAre;
using State = Parser::State;
using Kind = Parser::Action::Kind;

// Joins n copies of s, and gives an empty string when n is 0. Each copy of "1;" brings its own
// separator, so the cases add the last parameter by hand: 23 copies plus "1" make 24 parameters,
// 24 copies plus "1" make 25.
std::string repeat(std::string_view s, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += s;
    return out;
}

// The input holds raw bytes and expected holds one string per action, in the notation feed
// produces. The name labels failures and also becomes part of the gtest name, so two names must
// still differ once their punctuation is replaced.
struct SequenceCase {
    const char* name;
    std::string input;
    std::vector<std::string> expected;
};

// Each sequence gives the same actions whole, byte by byte and in 2- and 3-byte writes.
class SequenceTest : public ::testing::TestWithParam<SequenceCase> {};

// A write may end anywhere, even right after ESC or in the middle of a number, so the parser has
// to keep what it needs to finish the sequence in the next write.
TEST_P(SequenceTest, ActionsDoNotDependOnWriteSizes) {
    const SequenceCase& c = GetParam();
    EXPECT_EQ(feed(c.input), c.expected) << c.name;
    EXPECT_EQ(feed(c.input, {1}), c.expected) << c.name;
    EXPECT_EQ(feed(c.input, {2}), c.expected) << c.name;
    EXPECT_EQ(feed(c.input, {3}), c.expected) << c.name;
}

// Kept as a separate string because a hex escape takes in every hex digit that follows it: "\x1bc"
// would be one character that is out of range, not ESC and then c. Split literals below, such as
// "\x18" "2m", avoid the same trap.
const std::string ESC = "\x1b";

// In the expected text, sep is a bit mask of the colons: the four in 38:2:255:0:0 set bits 0 to 3,
// which gives 15. Large values clamp and do not wrap: 655360 is ten times 65536 and would wrap to
// 0, but 65535 is expected. An empty parameter counts as 0 when a separator follows it, so ;5
// gives {0,5} while 5; gives {5}. A CSI with too many parameters or a misplaced byte is swallowed
// through its final byte; the x or z after it shows that printing has resumed.
INSTANTIATE_TEST_SUITE_P(
    Parser, SequenceTest,
    ::testing::Values(
        SequenceCase{"sgr sub-parameters", ESC + "[38:2:255:0:0m", {"csi {38,2,255,0,0} sep=15 m"}},
        SequenceCase{"colons outside sgr", ESC + "[38:2:255:0:0H" + "x", {"print x"}},
        SequenceCase{"saturation", ESC + "[99999m", {"csi {65535} m"}},
        SequenceCase{"saturation of each parameter", ESC + "[70000;1;655360m",
                     {"csi {65535,1,65535} m"}},
        SequenceCase{"24 parameters", ESC + "[" + repeat("1;", 23) + "1m",
                     {"csi {" + repeat("1,", 23) + "1} m"}},
        SequenceCase{"25 parameters", ESC + "[" + repeat("1;", 24) + "1m" + "z", {"print z"}},
        SequenceCase{"empty parameters", ESC + "[;5H" + ESC + "[5;H" + ESC + "[H",
                     {"csi {0,5} H", "csi {5} H", "csi {} H"}},
        SequenceCase{"leading colon", ESC + "[:5Hx", {"print x"}},
        SequenceCase{"private marker", ESC + "[?1;2h", {"csi ?{1,2} h"}},
        SequenceCase{"intermediate", ESC + "[1 q", {"csi  {1} q"}},
        SequenceCase{"parameter after intermediate", ESC + "[ 1qx", {"print x"}},
        SequenceCase{"marker after parameter", ESC + "[1?hx", {"print x"}},
        SequenceCase{"line feed inside parameters", ESC + "[1\n2m", {"exec 0a", "csi {12} m"}},
        SequenceCase{"line feed between parameters", ESC + "[1\n;2H", {"exec 0a", "csi {1,2} H"}},
        SequenceCase{"cancel inside parameters", ESC + "[1\x18" "2m", {"print 2m"}},
        SequenceCase{"substitute in entry", ESC + "[\x1a" "2m", {"exec 1a", "print 2m"}},
        SequenceCase{"quiet controls inside parameters", ESC + "[1\x10\x19\x1c\x7f;2H",
                     {"csi {1,2} H"}},
        SequenceCase{"escape restarts", ESC + "[1" + ESC + "[2m", {"csi {2} m"}},
        SequenceCase{"control in escape", ESC + "\x07" "c", {"exec 07", "esc c"}},
        SequenceCase{"DEL in escape", ESC + "\x7f" "c", {"esc c"}},
        SequenceCase{"five intermediates", ESC + "(((((B", {"esc ((((B"}},
        SequenceCase{"8-bit CSI inside CSI", ESC + "[1\x9b" "5A", {"csi {5} A"}},
        SequenceCase{"8-bit control inside CSI", ESC + "[1\x84" "x", {"exec 84", "print x"}},
        SequenceCase{"8-bit ST ends nothing in CSI", ESC + "[1\x9c" "x", {"print x"}},
        SequenceCase{"high bytes ignored inside CSI", ESC + "[1\xc3\xa9;2H", {"csi {1,2} H"}},
        SequenceCase{"OSC ended by BEL", ESC + "]0;title\x07" "a", {"osc 0 'title' bel", "print a"}},
        SequenceCase{"OSC ended by ESC backslash", ESC + "]0;t" + ESC + "\\",
                     {"osc 0 't' st", "esc \\"}},
        SequenceCase{"0x9C is OSC payload", ESC + "]0;t\x9c\x07", {"osc 0 't\x9c' bel"}},
        SequenceCase{"OSC ignores C0", ESC + "]2;a\x01\x0a" "b\x07", {"osc 2 'ab' bel"}},
        SequenceCase{"OSC cancelled", ESC + "]0;x\x18" "y", {"exec 18", "print y"}},
        SequenceCase{"8-bit OSC introducer", ESC + "[\x9d" "0;x\x07", {"osc 0 'x' bel"}},
        SequenceCase{"OSC without number", ESC + "]\x07" "a", {"print a"}},
        SequenceCase{"DCS request", ESC + "P1$qm" + ESC + "\\",
                     {"hook ${1} q", "put m", "unhook", "esc \\"}},
        SequenceCase{"DCS keeps C0, 0x9C and high bytes", ESC + "Pq\x01\x9c\xff\x7f" "a" + ESC + "\\",
                     {"hook {} q", "put \x01\x9c\xff" "a", "unhook", "esc \\"}},
        SequenceCase{"DCS cancelled", ESC + "Pqab\x18" "c", {"hook {} q", "put ab", "unhook", "exec 18", "print c"}},
        SequenceCase{"DCS with 25 parameters", ESC + "P" + repeat("1;", 24) + "1qx" + ESC + "\\",
                     {"put x", "unhook", "esc \\"}},
        SequenceCase{"DCS ignore", ESC + "P1:qdata" + ESC + "\\" + "a", {"esc \\", "print a"}},
        SequenceCase{"DCS header drops C0", ESC + "P1\x07;2|x\x9c",
                     {"hook {1,2} |", "put x\x9c"}},
        SequenceCase{"APC ended by ESC backslash", ESC + "_Gabc" + ESC + "\\",
                     {"apc start", "apc data Gabc", "apc end", "esc \\"}},
        SequenceCase{"APC ended by ST", ESC + "_Gab\x9c" "x", {"apc start", "apc data Gab", "apc end", "print x"}},
        SequenceCase{"APC cancelled", ESC + "_ab\x18", {"apc start", "apc data ab", "apc cancel", "exec 18"}},
        SequenceCase{"APC drops high bytes", ESC + "_a\xc3\xa9\x9e" "b\x07\x9c",
                     {"apc start", "apc data ab\x07", "apc end"}},
        SequenceCase{"APC ended by 8-bit control", ESC + "_a\x85", {"apc start", "apc data a", "apc cancel", "exec 85"}},
        SequenceCase{"SOS and PM are APC strings", ESC + "Xa" + ESC + "\\" + ESC + "^b\x9c",
                     {"apc start", "apc data a", "apc end", "esc \\", "apc start", "apc data b", "apc end"}},
        SequenceCase{"8-bit DCS from escape", ESC + "\x90" "q" + ESC + "\\",
                     {"hook {} q", "unhook", "esc \\"}}),
    [](const ::testing::TestParamInfo<SequenceCase>& info) {
        // gtest accepts only letters, digits and underscores here and needs unique names, so "sgr
        // sub-parameters" becomes sgr_sub_parameters.
        std::string name;
        for (char c : std::string(info.param.name)) {
            // The cast matters because isalnum is undefined for negative values, which a plain
            // char can hold.
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        return name;
    });

TEST(Parser, TableIsOneConstantOfTwoBytesPerCell) {
    // The size is 256 byte values times 14 states times 2 bytes. Adding a state or widening a cell
    // changes the product and stops the build here.
    static_assert(sizeof(Parser::Table) == 7168);
    // DEL prints nothing in ground; printable ASCII prints.
    EXPECT_EQ(Parser::table[0x7F][0].action, Parser::TransitionAction::ignore);
    // The first index is the byte and the second the state; column 0 is ground.
    EXPECT_EQ(Parser::table['a'][0].action, Parser::TransitionAction::print);
}

TEST(Parser, EightBitControlsActEverywhereButInStrings) {
    for (size_t s = 0; s < Parser::stateCount; ++s) {
        const auto state = static_cast<State>(s);
        // UTF-8 continuation bytes lie in 0x80 to 0xBF, so text in these strings can contain 0x9B
        // or 0x9C, and neither may change the state. The state sosPmApcString is left out on
        // purpose of this set: there 0x9C does go to ground.
        const bool payload = state == State::dcsPassthrough || state == State::dcsIgnore ||
                             state == State::oscString;
        auto cell = [&](uint8_t b) { return Parser::table[b][s]; };
        // CAN and ESC come before the payload branch because they must leave every state, strings
        // included.
        EXPECT_EQ(cell(0x18).next, State::ground);
        EXPECT_EQ(cell(0x1B).next, State::escape);
        if (payload) {
            EXPECT_EQ(cell(0x9B).next, state);
            EXPECT_EQ(cell(0x9C).next, state);
            continue;
        }
        EXPECT_EQ(cell(0x84).next, State::ground);
        EXPECT_EQ(cell(0x84).action, Parser::TransitionAction::execute);
        EXPECT_EQ(cell(0x90).next, State::dcsEntry);
        EXPECT_EQ(cell(0x9B).next, State::csiEntry);
        EXPECT_EQ(cell(0x9C).next, State::ground);
        EXPECT_EQ(cell(0x9D).next, State::oscString);
        EXPECT_EQ(cell(0x9F).next, State::sosPmApcString);
    }
}

// Calls next once per byte, so steps[i] belongs to bytes[i] and back() to the last byte. The
// parser is passed by reference and keeps its state, which lets a test continue a sequence with
// another call. At least one byte is needed before back() may be used.
std::vector<Parser::Step> run(Parser& parser, std::string_view bytes) {
    std::vector<Parser::Step> steps;
    for (char c : bytes) steps.push_back(parser.next(static_cast<uint8_t>(c)));
    return steps;
}

// CAN is the last byte fed, so steps.back() is its step: the unfinished CSI yields no action of
// its own, only the execute of 0x18.
TEST(Parser, CancelInsideParametersExecutesCan) {
    Parser parser;
    auto steps = run(parser, "\x1b[1\x18");
    ASSERT_EQ(steps.back().count, 1);
    EXPECT_EQ(steps.back().actions[0].kind, Kind::execute);
    EXPECT_EQ(steps.back().actions[0].value, 0x18u);
    EXPECT_EQ(parser.state, State::ground);
    // The rest is ground text, printed byte by byte by the table.
    auto rest = run(parser, "2m");
    // Here rest[0] belongs to '2' and rest[1] to 'm'. Had CAN left the parser inside the CSI, the
    // same two bytes would have completed it with the parameter 12.
    EXPECT_EQ(rest[0].actions[0].kind, Kind::print);
    EXPECT_EQ(rest[1].actions[0].value, uint32_t{'m'});
}

// One parser runs through all three parts, and each part starts in the state the one before it
// left, so their order cannot be changed freely.
TEST(Parser, StepOrderIsExitTransitionEntry) {
    Parser parser(&heapAllocator());
    run(parser, "\x1b]0;t");
    // ESC leaves osc_string: the OSC dispatch is its exit action, and the entry into escape
    // clears the parameters.
    Parser::Step step = parser.next(0x1B);
    EXPECT_EQ(parser.state, State::escape);
    ASSERT_EQ(step.count, 1);
    EXPECT_EQ(step.actions[0].kind, Kind::oscDispatch);
    // The payload leaves out the number and its semicolon, and value carries the byte that ended
    // the string, here ESC.
    EXPECT_EQ(step.actions[0].osc->payload.bytes(), "t");
    EXPECT_EQ(step.actions[0].value, 0x1Bu);

    // CAN in a DCS string: unhook (exit), then execute (transition).
    run(parser, "P1q");
    // The ESC fed above already put the parser in escape, so "P1q" opens the DCS without an ESC of
    // its own. After this CAN the parser is in ground, and the next part has to send ESC again.
    step = parser.next(0x18);
    ASSERT_EQ(step.count, 2);
    EXPECT_EQ(step.actions[0].kind, Kind::dcsUnhook);
    EXPECT_EQ(step.actions[1].kind, Kind::execute);

    // An 8-bit APC introducer from an APC string's neighbour: apc_end, then apc_start.
    run(parser, "\x1b_x");
    step = parser.next(0x9D);  // into osc_string: exit apc_end only, osc reset is silent
    ASSERT_EQ(step.count, 1);
    EXPECT_EQ(step.actions[0].kind, Kind::apcEnd);
    EXPECT_EQ(parser.state, State::oscString);
}

// No separator follows the 3, only the intermediate $, so the number is still pending when q
// arrives. The hook has to store it first, or the list would be {12}.
TEST(Parser, DcsHookAppendsTheLastParameter) {
    Parser parser;
    auto steps = run(parser, "\x1bP12;3$q");
    const Parser::Step& last = steps.back();
    ASSERT_EQ(last.count, 1);
    EXPECT_EQ(last.actions[0].kind, Kind::dcsHook);
    const Parser::Dcs dcs = last.actions[0].dcs();
    EXPECT_THAT(std::vector<uint16_t>(dcs.params.begin(), dcs.params.end()), ElementsAre(12, 3));
    EXPECT_EQ(dcs.final, 'q');
    EXPECT_EQ(dcs.intermediates.size(), 1u);
}

// Both counters start at their limits, so a single unchecked increment shows up as 25 or 5.
// Setting the state directly reaches every column without finding a byte sequence that leads
// there, and a new parser for each pair keeps the effects of one byte away from the next.
TEST(Parser, InvariantsHoldForEveryByteFromEveryState) {
    for (size_t s = 0; s < Parser::stateCount; ++s) {
        for (int b = 0; b < 256; ++b) {
            Parser parser(&heapAllocator());
            parser.state = static_cast<State>(s);
            parser.sequence.parameters.count = 24;
            parser.sequence.intermediateCount = 4;
            Parser::Step step = parser.next(static_cast<uint8_t>(b));
            // The bound is one action each for exit, transition and entry.
            EXPECT_LE(step.count, 3);
            EXPECT_LE(parser.sequence.parameters.count, 24);
            EXPECT_LE(parser.sequence.intermediateCount, 4);
            // The table alone decides the next state, even when a full counter makes the parser
            // drop something.
            EXPECT_EQ(parser.state, Parser::table[b][s].next);
        }
    }
}

// Three feeds give two lines, because a colon is allowed before m and [1:2m logs nothing. The
// escape with five intermediates is logged although it is still dispatched with four.
TEST(Parser, LogsDroppedSequences) {
    LogCapture log;
    feed(ESC + "[?38:2H");
    feed(ESC + "(((((B");
    feed(ESC + "[1:2m");
    EXPECT_THAT(log.lines,
                ElementsAre("parser: CSI colon or mixed separators only allowed for 'm' command, "
                            "got: ESC [ ? { 38, 2 } H",
                            "parser: invalid intermediates count"));
}

// A private marker is stored as an intermediate and printed before the braces. With no
// intermediates and no parameters the spaces around them stay, hence the double spaces in the
// second line.
TEST(Parser, FormatsCsiForLogs) {
    LogCapture log;
    CsiSequence marked;
    marked.parameters.values[0] = 1;
    marked.parameters.values[1] = 2;
    marked.parameters.count = 2;
    marked.intermediates[0] = '?';
    marked.intermediateCount = 1;
    marked.finalByte = 'h';
    CsiSequence plain;
    plain.finalByte = 'A';
    logFormatted(LogLevel::info, "test", [&](LogWriter& w) { formatCsi(w, marked); });
    logFormatted(LogLevel::info, "test", [&](LogWriter& w) { formatCsi(w, plain); });
    EXPECT_THAT(log.lines, ElementsAre("test: ESC [ ? { 1, 2 } h", "test: ESC [  {  } A"));
}

TEST(Parser, NothingIsLoggedWithoutHook) {
    // Must not crash or format anything.
    EXPECT_FALSE(logHookInstalled());
    // Both sequences take paths that log when a hook is present. The actions must not depend on
    // that: the CSI with a colon before H yields none, and the escape keeps four of its six
    // intermediates.
    EXPECT_THAT(feed(ESC + "[1:2H" + ESC + "((((((B"), ElementsAre("esc ((((B"));
}

}  // namespace
}  // namespace zaririrovi::testing
