/*
 * Feeds byte streams to the parser for tmux control mode and checks which events come out and
 * which failure, if any, ends the stream. Most streams are rows of one table, run by a single
 * parameterised test: it builds a fresh parser, passes the row's chunks to the parse helper in
 * order, and compares the events, written as text, and the failure case. The tests after the table
 * cover what a row cannot hold: sizes right at the limits, a parser that is used again after it
 * has failed, and the state between two calls.
 */
#include "pty/tmux/TmuxControlParser.h"

#include <gtest/gtest.h>

#include "pty/tests/support/TmuxTestSupport.h"

namespace {

using TermPTY::TmuxControlParser;
using Case = TermPTY::TmuxControlParserFailureCase;
using Framing = TmuxControlParser::Framing;
using namespace TermPTY::Testing::Tmux;

// Longest line in bytes, without its line feed. The table rows stay far below it; the limit tests
// below reach it or pass a smaller limit of their own.
constexpr std::size_t lineLimit = 65536;
// Largest response body, 4 MiB. It is counted apart from the line limit, so a body of many short
// lines can still exceed it.
constexpr std::size_t responseLimit = 4194304;
// Must stay above streamCases: both are built at run time, in the order in which this file defines
// them, and the table's terminal rows concatenate this string and the terminator.
const std::string opener = "\x1bP1000p";
const std::string terminator = "\x1b\\";

// One row of the table. The chunk boundaries are part of the input, because the same bytes may
// arrive in one call or in many.
struct StreamCase {
    const char* name;
    Framing framing;
    std::vector<std::string> chunks;
    // Whether the end of the stream is announced after the last chunk. A half-read line is a
    // failure only then: "%pau" alone is still waiting for more, while "%pau" followed by the end
    // is truncated.
    bool finish;
    // The expected events as text, for example "response 1 2 0 end|" for a reply with an empty
    // body, where the body follows the bar. In output events the field after the pane number is
    // the age, or "-" when the line carries none.
    std::vector<std::string> events;
    std::optional<Case> failure;
};

// GoogleTest finds this function through the type's namespace and uses it to print the parameter.
// Without it, a failing row would be shown as a dump of the struct's raw bytes.
void PrintTo(const StreamCase& c, std::ostream* out) { *out << c.name; }

class ParserStreams : public testing::TestWithParam<StreamCase> {};

TEST_P(ParserStreams, GiveTheirEventsAndFailure) {
    const auto& c = GetParam();
    TmuxControlParser parser(c.framing, lineLimit, responseLimit);
    const auto outcome = parse(parser, c.chunks, c.finish);
    // Events are compared for failing rows too, since those delivered before the failure must
    // stand: "%pause", "bad", "%continue" gives the pause event and then invalidLine, and nothing
    // for the third line.
    EXPECT_EQ(outcome.events, c.events);
    EXPECT_EQ(outcome.failure, c.failure);
}

std::vector<std::string> oneByteAtATime(const std::string& text) {
    std::vector<std::string> chunks;
    // The arguments (1, c) select the string constructor that takes a count and a character, so
    // each chunk holds exactly one byte.
    for (char c : text) chunks.emplace_back(1, c);
    return chunks;
}

// In terminal framing the exit event waits for the terminator, so "%exit" alone gives no event
// yet; in lines framing the line itself is enough, and any later byte is trailingBytes. Guards are
// compared as numbers: "%begin 01 002 0" is closed by "%end 1 2 00". Inside a response, lines such
// as "%output" or "%exit" are body text, but a line starting with a guard word must be a valid
// guard, so "%end forged" fails. Output data decodes three-digit octal, where \033 becomes the
// escape byte and \400, which is 256, is refused.
const StreamCase streamCases[] = {
    {"OpenerFirstByteWrong", Framing::terminal, {"P1000p"}, false, {}, Case::invalidFraming},
    {"OpenerOneByteACall", Framing::terminal, oneByteAtATime(opener + "%begin 1 2 0\r\n%end 1 2 0\r\n"),
     false, {"response 1 2 0 end|"}, std::nullopt},
    {"TerminalCrLf", Framing::terminal, {opener + "%begin 1 2 0\r\n%end 1 2 0\r\n"}, false,
     {"response 1 2 0 end|"}, std::nullopt},
    {"LinesKeepsCarriageReturn", Framing::lines, {"%begin 1 2 0\r\n"}, false, {}, Case::invalidGuard},
    {"NestedBegin", Framing::lines, {"%begin 1 2 1\n%begin 1 3 1\n"}, false, {}, Case::invalidGuard},
    {"BodyLine", Framing::lines, {"%begin 1 2 1\nhello\n%end 1 2 1\n"}, false,
     {"response 1 2 1 end|hello\n"}, std::nullopt},
    {"ErrorReply", Framing::lines, {"%begin 1 2 1\nno such pane\n%error 1 2 1\n"}, false,
     {"response 1 2 1 error|no such pane\n"}, std::nullopt},
    {"EndOfOtherCommand", Framing::lines, {"%begin 1 2 1\n%end 1 3 1\n"}, false, {},
     Case::mismatchedGuard},
    {"EndWithoutBegin", Framing::lines, {"%end 1 2 1\n"}, false, {}, Case::mismatchedGuard},
    {"ControlLinesInsideBodyAreContent", Framing::lines,
     {"%begin 1 2 1\n%output %1 x\n%exit\n%window-add @1\n%end 1 2 1\n"}, false,
     {"response 1 2 1 end|%output %1 x\n%exit\n%window-add @1\n"}, std::nullopt},
    {"GuardTwoFields", Framing::lines, {"%begin 1 2\n"}, false, {}, Case::invalidGuard},
    {"GuardFourFields", Framing::lines, {"%begin 1 2 3 4\n"}, false, {}, Case::invalidGuard},
    {"GuardDoubledSpace", Framing::lines, {"%begin 1  2 3\n"}, false, {}, Case::invalidGuard},
    {"GuardTrailingSpace", Framing::lines, {"%begin 1 2 3 \n"}, false, {}, Case::invalidGuard},
    {"GuardPlusSign", Framing::lines, {"%begin 1 +2 3\n"}, false, {}, Case::invalidGuard},
    {"GuardNoArguments", Framing::lines, {"%begin\n"}, false, {}, Case::invalidGuard},
    {"GuardNegativeTimestamp", Framing::lines, {"%begin -1 2 3\n%end -1 2 3\n"}, false,
     {"response -1 2 3 end|"}, std::nullopt},
    {"GuardNumberPast32Bits", Framing::lines, {"%begin 1 4294967296 0\n"}, false, {},
     Case::invalidGuard},
    {"GuardLeadingZeros", Framing::lines, {"%begin 01 002 0\n%end 1 2 00\n"}, false,
     {"response 1 2 0 end|"}, std::nullopt},
    {"ForgedEndInsideBody", Framing::lines, {"%begin 1 2 1\n%end forged\n"}, false, {},
     Case::invalidGuard},
    {"Output", Framing::lines, {"%output %7 a\\033b\\134\n"}, false, {"output 7 -|a\x1b" "b\\"},
     std::nullopt},
    {"OutputHighBytesUnchanged", Framing::lines, {"%output %7 \x7f\xc3\xa9\n"}, false,
     {"output 7 -|\x7f\xc3\xa9"}, std::nullopt},
    {"OctalOutOfRange", Framing::lines, {"%output %1 \\400\n"}, false, {}, Case::invalidOctal},
    {"OctalNotOctal", Framing::lines, {"%output %1 \\38x\n"}, false, {}, Case::invalidOctal},
    {"OctalCutShort", Framing::lines, {"%output %1 ab\\01\n"}, false, {}, Case::invalidOctal},
    {"RawTabInOutput", Framing::lines, {"%output %1 a\tb\n"}, false, {}, Case::invalidLine},
    {"OutputWithoutData", Framing::lines, {"%output %1\n"}, false, {}, Case::invalidLine},
    {"OutputEmptyData", Framing::lines, {"%output %1 \n"}, false, {"output 1 -|"}, std::nullopt},
    {"OutputBadPane", Framing::lines, {"%output 1 x\n"}, false, {}, Case::invalidLine},
    {"OutputNoTail", Framing::lines, {"%output\n"}, false, {}, Case::invalidLine},
    {"ExtendedOutput", Framing::lines, {"%extended-output %2 150 : hi\n"}, false,
     {"output 2 150|hi"}, std::nullopt},
    {"ExtendedOutputSkipsTokens", Framing::lines, {"%extended-output %2 150 x : hi\n"}, false,
     {"output 2 150|hi"}, std::nullopt},
    {"ExtendedOutputColonLast", Framing::lines, {"%extended-output %2 150 :\n"}, false, {},
     Case::invalidLine},
    {"ExtendedOutputNoColon", Framing::lines, {"%extended-output %2 150 x y\n"}, false, {},
     Case::invalidLine},
    {"ExtendedOutputEmptyToken", Framing::lines, {"%extended-output %2 150  : hi\n"}, false, {},
     Case::invalidLine},
    {"ExtendedOutputBadAge", Framing::lines, {"%extended-output %2 x : hi\n"}, false, {},
     Case::invalidLine},
    {"Pause", Framing::lines, {"%pause %3\n"}, false, {"notify pause|%3"}, std::nullopt},
    {"Continue", Framing::lines, {"%continue\n"}, false, {"notify continue|"}, std::nullopt},
    {"NotificationEmptyArguments", Framing::lines, {"%window-add \n"}, false, {"notify window-add|"},
     std::nullopt},
    {"CapitalName", Framing::lines, {"%Pause\n"}, false, {}, Case::invalidLine},
    {"UnderscoreName", Framing::lines, {"%pane_mode\n"}, false, {}, Case::invalidLine},
    {"PlainText", Framing::lines, {"hello\n"}, false, {}, Case::invalidLine},
    {"EmptyLine", Framing::lines, {"\n"}, false, {}, Case::invalidLine},
    {"LonePercent", Framing::lines, {"%\n"}, false, {}, Case::invalidLine},
    {"TerminalExitAlone", Framing::terminal, {opener + "%exit\r\n"}, false, {}, std::nullopt},
    {"TerminalExitThenTerminator", Framing::terminal, {opener + "%exit\r\n", terminator}, true,
     {"exit"}, std::nullopt},
    {"TerminalExitReason", Framing::terminal, {opener + "%exit detached\r\n" + terminator}, true,
     {"exit|detached"}, std::nullopt},
    {"TerminalExitEmptyReason", Framing::terminal, {opener + "%exit \r\n" + terminator}, true,
     {"exit|"}, std::nullopt},
    {"TerminatorWrong", Framing::terminal, {opener + "%exit\r\n\x1bX"}, false, {},
     Case::invalidFraming},
    {"ByteAfterTerminator", Framing::terminal, {opener + "%exit\r\n" + terminator + "x"}, false,
     {"exit"}, Case::trailingBytes},
    {"ByteAfterLinesExit", Framing::lines, {"%exit\n", "x"}, false, {"exit"}, Case::trailingBytes},
    {"LinesExitSameChunk", Framing::lines, {"%exit\n%pause\n"}, false, {"exit"}, Case::trailingBytes},
    {"TerminalEndsBeforeTerminator", Framing::terminal, {opener + "%exit\r\n"}, true, {},
     Case::truncated},
    {"TerminalEndsMidTerminator", Framing::terminal, {opener + "%exit\r\n\x1b"}, true, {},
     Case::truncated},
    {"TerminalEndsWithoutExit", Framing::terminal, {opener + "%pause\r\n"}, true, {"notify pause|"},
     Case::truncated},
    {"TerminalEndsInOpener", Framing::terminal, {"\x1bP10"}, true, {}, Case::truncated},
    {"LinesEndsAfterLine", Framing::lines, {"%pause\n"}, true, {"notify pause|"}, std::nullopt},
    {"LinesEndsEmpty", Framing::lines, {}, true, {}, std::nullopt},
    {"EndsInsideLine", Framing::lines, {"%pau"}, true, {}, Case::truncated},
    {"EndsInsideResponse", Framing::lines, {"%begin 1 2 1\nx\n"}, true, {}, Case::truncated},
    {"EventsBeforeFailureStand", Framing::lines, {"%pause\nbad\n%continue\n"}, false,
     {"notify pause|"}, Case::invalidLine},
};

// The row's name becomes part of the test's name, so it must be unique in the table and made of
// letters and digits only.
INSTANTIATE_TEST_SUITE_P(Table, ParserStreams, testing::ValuesIn(streamCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TmuxControlParser, LineOfExactlyTheLimitIsAcceptedOneMoreIsNot) {
    // The prefix takes 11 bytes, which leaves 65,525 for the data and makes the line exactly
    // 65,536 bytes long. The line feed added below is not counted.
    const std::string data(lineLimit - std::string("%output %1 ").size(), 'a');
    TmuxControlParser parser(Framing::lines, lineLimit, responseLimit);
    auto outcome = parse(parser, {"%output %1 " + data + "\n"}, false);
    ASSERT_EQ(outcome.failure, std::nullopt);
    ASSERT_EQ(outcome.events.size(), 1u);

    TmuxControlParser longer(Framing::lines, lineLimit, responseLimit);
    // Split over chunks: the limit holds for lines that began in an earlier chunk too.
    outcome = parse(longer, {"%output %1 ", data, "a"}, false);
    // No line feed was sent, so the failure comes as soon as byte 65,537 arrives. A parser that
    // waited for the end of the line would have to buffer without bound.
    EXPECT_EQ(outcome.failure, Case::lineTooLarge);
}

TEST(TmuxControlParser, TerminalCarriageReturnCountsTowardTheLimit) {
    // "%pause1" and its carriage return make 8 bytes, just at the limit. The opener's 7 bytes are
    // not counted, or this line would already fail.
    TmuxControlParser parser(Framing::terminal, 8, responseLimit);
    EXPECT_EQ(parse(parser, {opener + "%pause1\r\n"}, false).failure, std::nullopt);
    // "%pause12" fills the 8 bytes by itself, so the carriage return is the ninth and tips it
    // over.
    TmuxControlParser longer(Framing::terminal, 8, responseLimit);
    EXPECT_EQ(parse(longer, {opener + "%pause12\r\n"}, false).failure, Case::lineTooLarge);
}

TEST(TmuxControlParser, ResponseBodyUpToTheLimitLineFeedsIncluded) {
    constexpr std::size_t limit = 64;
    // 31 bytes and a line feed make 32, so two such lines fill the limit of 64 exactly.
    const std::string line(limit / 2 - 1, 'x');  // with its line feed: half the limit
    TmuxControlParser parser(Framing::lines, lineLimit, limit);
    auto outcome = parse(parser, {"%begin 1 2 1\n" + line + "\n" + line + "\n%end 1 2 1\n"}, false);
    ASSERT_EQ(outcome.failure, std::nullopt);
    ASSERT_EQ(outcome.events.size(), 1u);
    // The description starts with a head of fixed length, so the rest of its size is the body: all
    // 64 bytes, line feeds included.
    EXPECT_EQ(outcome.events[0].size(), std::string("response 1 2 1 end|").size() + limit);

    TmuxControlParser over(Framing::lines, lineLimit, limit);
    // The extra empty line adds only its line feed, the 65th byte of the body. The response is
    // never closed, so the limit is enforced while the body is still growing.
    outcome = parse(over, {"%begin 1 2 1\n" + line + "\n" + line + "\n\n"}, false);
    EXPECT_EQ(outcome.failure, Case::responseTooLarge);
}

TEST(TmuxControlParser, FailureIsPermanentEvenForEmptyInput) {
    TmuxControlParser parser(Framing::lines, lineLimit, responseLimit);
    ASSERT_EQ(parse(parser, {"bad\n"}, false).failure, Case::invalidLine);
    // The same parser is used on purpose. Neither an empty chunk, nor a valid line, nor the end of
    // the stream may clear or replace the first failure.
    EXPECT_EQ(parse(parser, {""}, false).failure, Case::invalidLine);
    EXPECT_EQ(parse(parser, {"%pause\n"}, false).failure, Case::invalidLine);
    EXPECT_EQ(parse(parser, {}, true).failure, Case::invalidLine);
}

TEST(TmuxControlParser, BetweenLinesOnlyWithNothingHalfRead) {
    TmuxControlParser parser(Framing::lines, lineLimit, responseLimit);
    EXPECT_TRUE(parser.isBetweenLines());
    parse(parser, {"%pau"}, false);
    EXPECT_FALSE(parser.isBetweenLines());
    // This completes "%pause" and then opens a response. The input stops right after a line feed,
    // yet the parser is not between lines until the matching "%end" has closed the response.
    parse(parser, {"se\n%begin 1 2 1\n"}, false);
    EXPECT_FALSE(parser.isBetweenLines());
    parse(parser, {"%end 1 2 1\n"}, false);
    EXPECT_TRUE(parser.isBetweenLines());
}

}  // namespace
