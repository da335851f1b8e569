/*
 * Parses tmux layout strings, a four-digit hexadecimal checksum followed by a tree of panes and
 * splits, into a TmuxLayout and checks the tree or the failure. Most inputs get their checksum
 * from withChecksum, so that the parser reaches the fault that a case is about. That helper is
 * itself checked against two known strings in the first test. Two generators write trees too deep
 * or too wide to spell out, and the table runs each string to its one expected outcome.
 */
#include "pty/tmux/TmuxLayout.h"

#include <gtest/gtest.h>

#include "pty/tests/support/TmuxTestSupport.h"

namespace {

using TermPTY::TmuxLayout;
using Case = TermPTY::TmuxLayoutFailureCase;
using TermPTY::Testing::Tmux::bytes;
using TermPTY::Testing::Tmux::failureCaseOf;
using TermPTY::Testing::Tmux::withChecksum;

// Only the outcome matters here, so the parsed tree is dropped. An empty result means that the
// text was accepted.
std::optional<Case> failureOf(const std::string& text) {
    return failureCaseOf<TmuxLayout::Failure>([&] { TmuxLayout::parse(bytes(text)); });
}

// A chain of left-right splits, each holding a one-column pane and the next split, with the
// deepest pane `levels` below the root.
std::string nested(std::size_t levels, std::size_t level = 0, std::int64_t x = 0,
                   std::int64_t width = 200) {
    // Every level gives one column to its pane and one to the gap, so the rest starts 2 columns
    // further and is 2 narrower. One level gives "200x10,0,0{1x10,0,0,0,198x10,2,0,1001}". At 33
    // levels 134 columns are still left, so depth is the only rule broken.
    const std::string frame = std::to_string(width) + "x10," + std::to_string(x) + ",0";
    // The deepest pane is numbered from 1000 up, to stay clear of the panes numbered by level; a
    // repeated number would be a failure of its own.
    if (level == levels) return frame + "," + std::to_string(1000 + level);
    return frame + "{1x10," + std::to_string(x) + ",0," + std::to_string(level) + "," +
           nested(levels, level + 1, x + 2, width - 2) + "}";
}

// A root split into `children` one-column panes.
std::string wide(std::size_t children) {
    // One column for each child and one for each gap between them: 511 children need 1,021
    // columns.
    std::string tree = std::to_string(2 * children - 1) + "x5,0,0{";
    for (std::size_t index = 0; index < children; ++index) {
        if (index > 0) tree += ",";
        tree += "1x5," + std::to_string(2 * index) + ",0," + std::to_string(index);
    }
    return tree + "}";
}

// The expected strings are written out in full. If the helper and the parser shared a wrong
// checksum, the tests built on the helper would still pass, but this one would not.
TEST(TmuxLayout, WorkedExamplesFoldToTmuxChecksums) {
    EXPECT_EQ(withChecksum("80x24,0,0,0"), "b25d,80x24,0,0,0");
    EXPECT_EQ(withChecksum("80x24,0,0{40x24,0,0,1,39x24,41,0,2}"),
              "020a,80x24,0,0{40x24,0,0,1,39x24,41,0,2}");
}

TEST(TmuxLayout, ParsesPanesAndSplits) {
    EXPECT_EQ(TmuxLayout::parse(bytes("b25d,80x24,0,0,0")),
              TmuxLayout(TmuxLayout::Pane{0, {0, 0, 80, 24}}));
    // The same layout with its checksum in capitals: hexadecimal digits are accepted in either
    // case.
    EXPECT_EQ(TmuxLayout::parse(bytes("B25D,80x24,0,0,0")),
              TmuxLayout(TmuxLayout::Pane{0, {0, 0, 80, 24}}));
    // The children fill the root exactly: 40 columns, a gap of 1 and 39 more make 80, which puts
    // the second pane at column 41.
    const auto split = TmuxLayout::parse(bytes("020a,80x24,0,0{40x24,0,0,1,39x24,41,0,2}"));
    EXPECT_EQ(split, TmuxLayout(TmuxLayout::Split{
                         TmuxLayout::Axis::leftRight,
                         {0, 0, 80, 24},
                         {TmuxLayout(TmuxLayout::Pane{1, {0, 0, 40, 24}}),
                          TmuxLayout(TmuxLayout::Pane{2, {41, 0, 39, 24}})}}));
    EXPECT_EQ(split.frame(), (TmuxLayout::Frame{0, 0, 80, 24}));
    // Square brackets stack the children from top to bottom. The same sum holds for rows: 12 + 1 +
    // 11 = 24, with the lower pane at row 13.
    const auto stacked = TmuxLayout::parse(bytes(withChecksum("80x24,0,0[80x12,0,0,3,80x11,0,13,4]")));
    // split() gives null for a layout that is a single pane, so the test must stop here before the
    // next line follows the pointer.
    ASSERT_NE(stacked.split(), nullptr);
    EXPECT_EQ(stacked.split()->axis, TmuxLayout::Axis::topBottom);
    EXPECT_NE(stacked, split);
}

struct LayoutCase {
    const char* name;
    std::string text;
    std::optional<Case> failure;
};

// Prints only the name, which also keeps the strings of 64 KiB out of the messages.
void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.name; }

class LayoutStrings : public testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutStrings, ParseOrFailWithTheirCase) {
    EXPECT_EQ(failureOf(GetParam().text), GetParam().failure);
}

// 65,536 bytes: the pane number written with leading zeros.
const std::string sixtyFourKiB = withChecksum("80x24,0,0," + std::string(65536 - 16, '0') + "7");

// The 16 taken off the long string are "80x24,0,0," with 10 bytes, the checksum and its comma with
// 5, and the final "7". Size is checked before the checksum, which the added "x" would also break.
// "0000," has the right checksum for an empty tree, so it fails only on syntax. The root counts as
// a cell: 511 children make 512. With a gap of two, 40 + 2 + 38 still reaches 80, so it is the gap
// that is refused. The root's origin is checked after trailing bytes.
const LayoutCase layoutCases[] = {
    {"ExactlyTheByteLimit", sixtyFourKiB, std::nullopt},
    {"OneByteOverTheLimit", sixtyFourKiB + "x", Case::limitExceeded},
    {"LeadingBrace", "{", Case::unsupportedFormat},
    {"LeadingBraceOtherwiseValid", "{b25d,80x24,0,0,0", Case::unsupportedFormat},
    {"Empty", "", Case::invalidHeader},
    {"ThreeHeaderDigits", "b25,80x24,0,0,0", Case::invalidHeader},
    {"NonHexHeader", "g25d,80x24,0,0,0", Case::invalidHeader},
    {"ChangedByte", "b25d,80x24,0,0,1", Case::checksumMismatch},
    {"HeaderOnly", "0000,", Case::invalidSyntax},
    {"PaneOffOrigin", withChecksum("80x24,1,0,0"), Case::invalidGeometry},
    {"ZeroWidth", withChecksum("0x24,0,0,0"), Case::invalidGeometry},
    {"ExtentReaches64Ki", withChecksum("65536x1,0,0,0"), Case::invalidGeometry},
    {"ExtentJustBelow64Ki", withChecksum("65535x1,0,0,0"), std::nullopt},
    {"SplitWithOneChild", withChecksum("80x24,0,0{80x24,0,0,1}"), Case::invalidGeometry},
    {"GapOfTwoColumns", withChecksum("80x24,0,0{40x24,0,0,1,38x24,42,0,2}"), Case::invalidGeometry},
    {"ChildHeightDiffers", withChecksum("80x24,0,0{40x24,0,0,1,39x23,41,0,2}"), Case::invalidGeometry},
    {"ChildrenShortOfTheEdge", withChecksum("80x24,0,0{40x24,0,0,1,38x24,41,0,2}"),
     Case::invalidGeometry},
    {"StackedWidthDiffers", withChecksum("80x24,0,0[80x12,0,0,3,79x11,0,13,4]"), Case::invalidGeometry},
    {"DuplicatePane", withChecksum("80x24,0,0{40x24,0,0,1,39x24,41,0,1}"), Case::duplicatePaneID},
    {"ThirtyTwoLevelsDeep", withChecksum(nested(32)), std::nullopt},
    {"ThirtyThreeLevelsDeep", withChecksum(nested(33)), Case::limitExceeded},
    {"FiveHundredTwelveCells", withChecksum(wide(511)), std::nullopt},
    {"FiveHundredThirteenCells", withChecksum(wide(512)), Case::limitExceeded},
    {"PaneNumberPast32Bits", withChecksum("80x24,0,0,4294967296"), Case::invalidSyntax},
    {"PaneNumberLargest", withChecksum("80x24,0,0,4294967295"), std::nullopt},
    {"TextAfterRoot", withChecksum("80x24,0,0{40x24,0,0,1,39x24,41,0,2}x"), Case::invalidSyntax},
    {"MissingPaneNumber", withChecksum("80x24,0,0"), Case::invalidSyntax},
    {"UnclosedSplit", withChecksum("80x24,0,0{40x24,0,0,1,39x24,41,0,2"), Case::invalidSyntax},
    {"WrongClosingBracket", withChecksum("80x24,0,0{40x24,0,0,1,39x24,41,0,2]"), Case::invalidSyntax},
    {"WhiteSpace", withChecksum("80x24, 0,0,0"), Case::invalidSyntax},
    // The first fault in parse order wins: a cell's geometry before a later cell's syntax.
    {"GeometryBeforeLaterSyntax", withChecksum("80x24,0,0{0x24,0,0,1,x}"), Case::invalidGeometry},
    {"TrailingBytesBeforeRootOrigin", withChecksum("80x24,1,0,0x"), Case::invalidSyntax},
};

// The name generator reads the row's own name, so a failure points at the string's purpose and not
// at its index.
INSTANTIATE_TEST_SUITE_P(Table, LayoutStrings, testing::ValuesIn(layoutCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
