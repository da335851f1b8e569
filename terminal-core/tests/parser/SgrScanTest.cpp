#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "parser/SgrScan.h"
#include "support/CsiScanPaths.h"
#include "support/CsiTestSupport.h"
#include "support/StreamCorpus.h"
#include "support/StreamTestSupport.h"

namespace zaririrovi::testing {
namespace {

const std::string ESC = "\x1b";

// Reads the plain SGR sequence at `p` (ESC [, then a digit or ';') into `parameters`, completed
// as the parser completes it. Returns the bytes it spans (final 'm' included), or 0 when the
// parser must read it: no 'm' right after parameters that end within the window, a number of
// five digits or more, 24 separators or more, or fewer bytes readable than the window and 6.
// On 0, `parameters` holds what it held, except values the parser's steps store as well.
size_t scanSgrSequence(const uint8_t* p, size_t length, CsiParameters& parameters) noexcept {
    const CsiParameterScan scan = scanCsiParameters(p, length, parameters);
    if (scan.length == 0 || scan.finalByte != 'm') return 0;
    if (!completeScannedParameters(scan, parameters)) return 0;
    return scan.length;
}

struct ScanCase {
    std::string body;  // after ESC [, final byte included
    bool scanned;      // the scan answers (else the parser reads it)
};

const std::vector<ScanCase>& scanCases() {
    static const std::vector<ScanCase> cases = {
        {"31m", true},
        {"1;38;2;10;20;30m", true},
        {"38;5;208;48;2;255;0;7m", true},
        {"0;1;3;4;7;22;23;24;27m", true},
        {";m", true},      // one empty parameter: 0
        {";;1m", true},    // empty parameters between separators are 0
        {"1;m", true},     // a last parameter without digits is not one
        {"0000m", true},   // leading zeros
        {"9999;0001m", true},
        {"38:2::10:20:30m", true},  // colons are kept apart from semicolons
        {"4:3;58:5:200m", true},
        {"1:m", true},
        {repeated("1;", 23) + "1m", true},   // 24 parameters: the most kept
        {repeated("7;", 23) + "m", true},    // 23 parameters and an empty last
        {"10000m", false},                   // five digits: the parser saturates them
        {"65536m", false},
        {"1;99999999;2m", false},
        {repeated("1;", 24) + "m", false},   // 24 stored parameters: dropped
        {repeated("1;", 25) + "1m", false},  // 26 parameters: dropped
        {"1;2H", false},                     // another final byte
        {"1;2 m", false},                    // an intermediate
        {"1;2\nm", false},                   // a control inside
        {"1;2" + ESC + "[3m", false},        // cut off by another sequence
        {"1;2\x18m", false},                 // cancelled
        {"1;2<m", false},                    // a private marker after parameters
        // The window: an 'm' at its last byte and one past it are read; two past it is not.
        {repeated("1;", 23) + repeated("0", 1) + "m", true},
        {repeated("12;", 15) + "123m", true},
        {repeated("12;", 16) + "m", true},
        {repeated("12;", 16) + "1m", false},
    };
    return cases;
}

// The scan alone: where it answers, the record equals the parser's completed one; and it
// answers exactly for the forms it is meant to take.
TEST(SgrScan, AnswersAsTheParserCompletesOrDeclines) {
    for (const ScanCase& c : scanCases()) {
        SCOPED_TRACE(c.body);
        const std::string input = ESC + "[" + c.body + std::string(sgrScanWindow + 8, 'x');
        CsiParameters parameters;
        parameters.values.fill(0xABCD);
        const size_t taken = scanSgrSequence(bytesOf(input), input.size(), parameters);
        EXPECT_EQ(taken != 0, c.scanned);
        if (taken == 0) continue;
        EXPECT_EQ(taken, 2 + c.body.size());
        const std::optional<CsiSequence> expected = collectCsi(c.body);
        ASSERT_TRUE(expected.has_value());
        EXPECT_EQ(parameters.count, expected->parameters.count);
        EXPECT_EQ(parameters.colonBits, expected->parameters.colonBits);
        for (size_t i = 0; i < parameters.count; ++i) {
            EXPECT_EQ(parameters.values[i], expected->parameters.values[i]) << "parameter " << i;
        }
    }
}

// Too few bytes for the window: declined however short the sequence.
TEST(SgrScan, DeclinesWithoutTheWholeWindowReadable) {
    const std::string input = ESC + "[1m" + std::string(sgrScanWindow + 2, 'x');
    CsiParameters parameters;
    EXPECT_EQ(scanSgrSequence(bytesOf(input), input.size() - 1, parameters), 0u);
    EXPECT_EQ(scanSgrSequence(bytesOf(input), input.size(), parameters), 4u);
}

// Through the stream, with text around, at every cut and one byte at a time; with and without
// enough text after it for the window.
void expectCasesSameAsGeneralPath(const std::vector<ScanCase>& cases) {
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.body);
        expectSameAsGeneralPath("a" + ESC + "[" + c.body + "b");
        expectSameAsGeneralPath("a" + ESC + "[" + c.body + std::string(sgrScanWindow + 8, 'b'));
    }
}

TEST(SgrScan, StreamGivesTheGeneralPathsActionsForEverySplit) {
    expectCasesSameAsGeneralPath(scanCases());
}

TEST(SgrScan, RandomSequencesGiveTheGeneralPathsActions) {
    static constexpr char others[] = {'\x1b', '[', '\n', '\x18', ' ',
                                      '<',    '?', 'H',  '\x7f', '\xc3'};
    expectRandomSequencesSameAsGeneralPath(
        {0x5C4A, "0123456789;;;::mmmm", std::string_view(others, sizeof others), "m", 3, 20});
}

// Other final bytes: the scan reads the parameters of any CSI whose final byte follows them,
// and the stream dispatches it as the parser's final step would (completion, the drop at 24
// stored parameters, the refusal of colons outside SGR).
const std::vector<ScanCase>& otherFinalCases() {
    static const std::vector<ScanCase> cases = {
        {"12;40H", true},
        {";5H", true},
        {"5;H", true},
        {"2K", true},
        {"3;20r", true},
        {"1@", true},                           // the lowest final byte
        {"2~", true},                           // the highest
        {"7`", true},
        {"1:2H", true},                         // colons outside SGR: refused at dispatch
        {"9999;0001H", true},
        {"0009999;65535H", false},              // a number of five digits or more
        {repeated("1;", 23) + "1H", true},      // 24 parameters reach the command
        {repeated("1;", 24) + "H", true},       // 24 stored at the final: dropped
        {repeated("1;", 24) + "1H", false},     // past the window
        {"1;2\x7fH", false},                    // DEL inside: the parser's steps take it
        {"1;2 q", false},                       // an intermediate
        {"1;2?h", false},                       // a private marker after parameters
        {"1;2\x80", false},                     // not a final byte
    };
    return cases;
}

TEST(SgrScan, OtherFinalBytesReadAsTheParserReadsThem) {
    for (const ScanCase& c : otherFinalCases()) {
        SCOPED_TRACE(c.body);
        const std::string input = ESC + "[" + c.body + std::string(sgrScanWindow + 8, 'x');
        CsiParameters parameters;
        const CsiParameterScan scan = scanCsiParameters(bytesOf(input), input.size(), parameters);
        EXPECT_EQ(scan.length != 0, c.scanned);
        // Never a plain SGR: the SGR scan declines every one of them.
        EXPECT_EQ(scanSgrSequence(bytesOf(input), input.size(), parameters), 0u);
        if (scan.length == 0) continue;
        EXPECT_EQ(scan.length, 2 + c.body.size());
        EXPECT_EQ(scan.finalByte, static_cast<uint8_t>(c.body.back()));
        const std::optional<CsiSequence> expected = collectCsi(c.body);
        if (!completeScannedParameters(scan, parameters)) {
            EXPECT_FALSE(expected.has_value());
            continue;
        }
        ASSERT_TRUE(expected.has_value());
        EXPECT_EQ(parameters, expected->parameters);
    }
}

TEST(SgrScan, OtherFinalBytesGiveTheGeneralPathsActionsForEverySplit) {
    expectCasesSameAsGeneralPath(otherFinalCases());
}

// Any final byte: parameter bytes, finals of every kind, and bytes that break a sequence off.
TEST(SgrScan, RandomSequencesWithAnyFinalGiveTheGeneralPathsActions) {
    static constexpr char others[] = {'\x1b', '[', '\n', '\x18', ' ', '<', '?', '\x7f', '\xc3'};
    expectRandomSequencesSameAsGeneralPath(
        {0xC5F1, "0123456789;;;::", std::string_view(others, sizeof others), "@AHKJfmmmr`~", 4,
         16});
}

}  // namespace
}  // namespace zaririrovi::testing
