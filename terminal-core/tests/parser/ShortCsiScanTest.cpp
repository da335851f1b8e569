// The short CSI scan: alone against the parser's completed record, and through the stream
// against the general path for every split, on sequences of the short forms and hostile ones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parser/ShortCsiScan.h"
#include "support/CsiScanPaths.h"
#include "support/CsiTestSupport.h"

namespace zaririrovi::testing {
namespace {

struct ShortCase {
    std::string body;  // after ESC [, final byte included
    bool scanned;      // the short scan answers (else the window scan or the parser reads it)
};

const std::vector<ShortCase>& shortCases() {
    static const std::vector<ShortCase> cases = {
        {"3A", true},
        {"12;40H", true},
        {";5H", true},  // an empty first parameter: 0
        {"5;H", true},  // an empty last one is not one
        {";H", true},
        {"0000A", true},
        {"9999;9999H", true},
        {"2J", true},
        {"1@", true},  // the lowest final byte
        {"2~", true},  // the highest
        {"0;38;5;208m", true},
        {"38;5;12;48;5;200m", true},  // two 256-colour forms: both halves
        // The halves: parameters that end at the first half's last byte, at the second's first,
        // at the span's last byte, and one past it.
        {repeated("12;", 5) + "m", true},
        {repeated("123;", 4) + "m", true},
        {repeated("12;", 10) + "1m", true},
        {repeated("123;", 8) + "m", false},
        // 23 separators: 24 parameters reach the command; 24 stored: the parser drops it.
        {repeated(";", 23) + "1H", true},
        {repeated(";", 24) + "H", false},
        // Numbers past four digits saturate in the parser's steps.
        {"10000A", false},
        {"65535;1H", false},
        {"1;99999H", false},
        // Colons, intermediates, private markers and anything else inside.
        {"1:2H", false},
        {"38:5:1m", false},
        {"1;2 q", false},
        {"1;2?h", false},
        {"5<A", false},
        {"1;2\nH", false},
        {"1;2\x18H", false},  // CAN
        {"1;2\x1aH", false},  // SUB
        {"1\x7f" "A", false},  // DEL
        {"1;2\x1b[3A", false},
        {"1;2\x80", false},
        {"1;2\x9b" "3A", false},
    };
    return cases;
}

// Where it answers, the record equals the parser's completed one; it answers exactly for the
// forms it is meant to take.
TEST(ShortCsiScan, AnswersAsTheParserCompletesOrDeclines) {
    for (const ShortCase& c : shortCases()) {
        SCOPED_TRACE(::testing::PrintToString(c.body));
        const std::string input = "\x1b[" + c.body + std::string(shortCsiSpan + 8, 'x');
        CsiParameters parameters;
        parameters.values.fill(0xABCD);
        const CsiParameterScan scan = scanShortCsi(bytesOf(input), input.size(), parameters);
        EXPECT_EQ(scan.length != 0, c.scanned);
        if (scan.length == 0) continue;
        EXPECT_EQ(scan.length, 2 + c.body.size());
        EXPECT_EQ(scan.finalByte, static_cast<uint8_t>(c.body.back()));
        EXPECT_EQ(scan.colonBits, 0u);
        const std::optional<CsiSequence> expected = collectCsi(c.body);
        ASSERT_TRUE(expected.has_value());
        ASSERT_TRUE(completeScannedParameters(scan, parameters));
        EXPECT_EQ(parameters.view().size(), expected->parameters.view().size());
        for (size_t i = 0; i < expected->parameters.size(); ++i) {
            EXPECT_EQ(parameters.values[i], expected->parameters.values[i]) << "parameter " << i;
        }
    }
}

// Fewer bytes readable than the half it reads needs (or the span, for a sequence past the
// first half): declined however short the sequence, so no load reaches past the buffer.
TEST(ShortCsiScan, DeclinesWithoutTheBytesItsLoadsReach) {
    const std::string first = "\x1b[3A" + std::string(shortCsiSpan + 8, 'x');
    const std::string second = "\x1b[" + repeated("123;", 4) + "m" + std::string(shortCsiSpan, 'x');
    CsiParameters parameters;
    const auto length = [&](const std::string& input, size_t readable) {
        return scanShortCsi(bytesOf(input), readable, parameters).length;
    };
    EXPECT_EQ(length(first, shortCsiReadable(shortCsiHalf) - 1), 0u);
    EXPECT_EQ(length(first, shortCsiReadable(shortCsiHalf)), 4u);
    EXPECT_EQ(length(second, shortCsiReadable(shortCsiSpan) - 1), 0u);
    EXPECT_EQ(length(second, shortCsiReadable(shortCsiSpan)), 19u);
}

// Through the stream, with text around, at every cut and one byte at a time; with and without
// enough text after it for the scans.
TEST(ShortCsiScan, StreamGivesTheGeneralPathsActionsForEverySplit) {
    for (const ShortCase& c : shortCases()) {
        SCOPED_TRACE(::testing::PrintToString(c.body));
        expectSameAsGeneralPath("a\x1b[" + c.body + "b");
        expectSameAsGeneralPath("a\x1b[" + c.body + std::string(shortCsiSpan + 8, 'b'));
        // Back to back, as cursor motion comes.
        expectSameAsGeneralPath("\x1b[" + c.body + "\x1b[" + c.body + "\x1b[4;5H" +
                                std::string(shortCsiSpan + 8, 'b'));
    }
}

// Runs of short sequences back to back, taken in one loop: at every cut and one byte at a
// time, ended by a sequence the short scan declines or by a CSI without parameters, and with
// controls, CAN, SUB, ESC and 8-bit bytes where the next sequence would begin or inside it.
TEST(ShortCsiScan, RunsGiveTheGeneralPathsActionsForEverySplit) {
    const std::string motion = "\x1b[5;10H\x1b[3A\x1b[5C\x1b[2B\x1b[4D\x1b[7G\x1b[2Z";
    const std::string runs[] = {
        motion,
        motion + "\x1b[10000B",           // a number the short scan leaves to the parser
        motion + "\x1b[1:2H\x1b[3A",      // a colon
        motion + "\x1b[?25l\x1b[2A",      // a private marker
        motion + "\x1b[1;2 q\x1b[2A",     // an intermediate
        motion + "\x1b[K\x1b[2K\x1b[m",   // CSIs without parameters inside the run
        motion + "\x1b[" + repeated(";", 24) + "H\x1b[4C",  // dropped: 24 parameters stored
        "\x1b[2A\n\x1b[3B\r\x1b[1C\x07\x1b[2D",              // controls between sequences
        "\x1b[2\nA\x1b[3\x18" "B\x1b[4\x1a" "C\x1b[5\x1b[6D",  // C0, CAN, SUB, ESC inside
        "\x1b[2A\x1b\x1b[3B\x1b[\x1b[4C\x1b[1\x9b" "5D",        // ESC and CSI (8-bit) in between
        "\x1b[1;31m\x1b[2;3H\x1b[0m\x1b[4B\x1b[38;5;100m\x1b[E\x1b[F",  // SGR in the run
        "\x1b[2A\x1b[3",  // the input ends inside the run's last sequence
    };
    for (const std::string& run : runs) {
        SCOPED_TRACE(::testing::PrintToString(run));
        expectSameAsGeneralPath(run);
        expectSameAsGeneralPath("a" + run + std::string(shortCsiSpan + 8, 'b'));
        expectSameAsGeneralPath(run + run + run);
    }
}

// A long run that crosses the end of the stream's 4096-byte chunk at every byte of its
// sequences: the loop stops where the chunk does and the next chunk takes up the rest.
TEST(ShortCsiScan, RunsAcrossTheChunkEndGiveTheGeneralPathsActions) {
    std::string run;
    for (int i = 0; run.size() < 4096 + 200; ++i) {
        run += "\x1b[" + std::to_string(1 + i % 50) + ";" + std::to_string(1 + i * 7 % 160) +
               "H\x1b[3A\x1b[12C\x1b[2B\x1b[4D\x1b[" + std::to_string(i % 160) + "G";
    }
    for (size_t offset = 0; offset < 24; ++offset) {
        SCOPED_TRACE(offset);
        const std::string input = std::string(offset, 'x') + run;
        const auto expected = feedTo<RecordingHandler>(input, {1});
        ASSERT_EQ(feedTo<SgrRecordingHandler>(input, {input.size()}), expected);
        ASSERT_EQ(feedTo<PlainCsiRecordingHandler>(input, {input.size()}), expected);
    }
}

// Short hostile sequences of cursor motion, erases and SGR: long numbers, many separators, C0
// controls, CAN and SUB, DEL, ESC, intermediates, private markers and 8-bit bytes inside.
TEST(ShortCsiScan, RandomShortSequencesGiveTheGeneralPathsActions) {
    static constexpr char others[] = {'\x1b', '[',  '\n', '\r', '\x07', '\x18', '\x1a', '\x7f', ' ',
                                      '!',    '"',  '$',  '<',  '=',    '>',    '?',    ':',
                                      '\x9b', '\xc3', '\x00'};
    expectRandomSequencesSameAsGeneralPath(
        {0x5407C51, "0123456789999;;", std::string_view(others, sizeof others),
         "ABCDEFGHJKZdfm@~", 5, 12});
}

}  // namespace
}  // namespace zaririrovi::testing
