/*
 * Pins down how the snapshot command line becomes a `SnapshotOptions`. Parsing yields nothing
 * unless `--snapshot` is followed by a path; after that, bad or absent values leave defaults or
 * empty optionals instead of failing the parse. The tests go from the defaults to cell counts, the
 * command after `--`, integer lists and the screenshot options.
 */
#include <gtest/gtest.h>

#include "app/entry/SnapshotOptions.h"

namespace Ombry {
namespace {

using Arguments = std::vector<std::string>;

TEST(SnapshotOptionsTest, OnlyASnapshotWithAPathIsForTheMode) {
    EXPECT_FALSE(SnapshotOptions::parse({"Ombry"}));
    // `--snapshot` is last and so has no path, which gives no options even though `--cols` is well
    // formed.
    EXPECT_FALSE(SnapshotOptions::parse({"Ombry", "--cols", "80", "--snapshot"}));
    const auto options = SnapshotOptions::parse({"Ombry", "--snapshot", "out.png"});
    ASSERT_TRUE(options);
    EXPECT_EQ(options->output, "out.png");
    EXPECT_EQ(options->columns, 100);
    EXPECT_EQ(options->rows, 30);
    EXPECT_EQ(options->command, "echo hello");
    EXPECT_TRUE(options->bidi);
    EXPECT_FALSE(options->screenshotMode);
    EXPECT_EQ(options->style,
              (ScreenshotStyle{false, false, ScreenshotStyle::Background::none, "Ombry"}));
}

// A count is taken only if the whole text is a number that fits 16 bits. 65535 is kept, while
// 65536, "-3" and "7x" give the default of 100 columns or 30 rows. Zero parses, so it is kept and
// not replaced.
TEST(SnapshotOptionsTest, CellCountsThatDoNotParseFallBack) {
    const struct {
        Arguments extra;
        std::uint16_t columns;
        std::uint16_t rows;
    } cases[] = {
        {{"--cols", "abc"}, 100, 30},
        {{"--cols", "0"}, 0, 30},
        {{"--cols", "65535", "--rows", "12"}, 65535, 12},
        {{"--cols", "65536"}, 100, 30},
        {{"--cols", "-3", "--rows", "7x"}, 100, 30},
        {{"--cols", "40", "--cols", "50"}, 40, 30},  // the first one counts
        {{"--rows"}, 100, 30},                       // a value option last is absent
    };
    for (const auto& c : cases) {
        Arguments arguments{"Ombry", "--snapshot", "x.png"};
        // The extra arguments follow the path, so a lone `--rows` really ends the command line.
        arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
        const auto options = SnapshotOptions::parse(arguments);
        ASSERT_TRUE(options);
        EXPECT_EQ(options->columns, c.columns) << c.extra.front() << " " << c.extra.back();
        EXPECT_EQ(options->rows, c.rows) << c.extra.front() << " " << c.extra.back();
    }
}

// Only the first `--` separates. Later ones belong to the command, whose pieces are joined with
// single spaces.
TEST(SnapshotOptionsTest, TheCommandIsEverythingAfterTheFirstDoubleDash) {
    auto options = SnapshotOptions::parse(
        {"Ombry", "--snapshot", "o.png", "--", "ls", "--color=always", "--", "/usr/bin"});
    ASSERT_TRUE(options);
    EXPECT_EQ(options->command, "ls --color=always -- /usr/bin");
    // A separator with nothing after it gives an empty command, unlike a missing separator, which
    // gives "echo hello".
    options = SnapshotOptions::parse({"Ombry", "--snapshot", "o.png", "--"});
    EXPECT_EQ(options->command, "");
}

TEST(SnapshotOptionsTest, SelectAndHoverNeedExactlyTheirIntegers) {
    const auto parse = [](const std::string& select, const std::string& hover) {
        // Dereferenced without a check because the path is always present here, so bad integers
        // can only empty their own field.
        return *SnapshotOptions::parse(
            {"Ombry", "--snapshot", "o.png", "--select", select, "--hover", hover});
    };
    auto options = parse("0,0,4,0", "3,1");
    EXPECT_EQ(options.select, (std::array<std::int64_t, 4>{0, 0, 4, 0}));
    EXPECT_EQ(options.hover, (std::array<std::int64_t, 2>{3, 1}));
    // Three integers are too few for a selection, which takes four, and too many for a hover,
    // which takes two; neither list is padded or cut.
    options = parse("1,2,3", "1,2,3");
    EXPECT_FALSE(options.select);
    EXPECT_FALSE(options.hover);
    options = parse("1,,2,x,3,4", ",5,,6,");  // empty pieces dropped, non-integers skipped
    EXPECT_EQ(options.select, (std::array<std::int64_t, 4>{1, 2, 3, 4}));
    EXPECT_EQ(options.hover, (std::array<std::int64_t, 2>{5, 6}));
}

// Words are split at commas without trimming, so "acme, prod,," gives "acme" and " prod" with its
// space. In the style list unknown names are ignored and the later background wins: "ocean" gives
// way to "forest". The frame stays off because it is not named.
TEST(SnapshotOptionsTest, ScreenshotOptionsKeepTheirPiecesAsWritten) {
    const auto options = *SnapshotOptions::parse(
        {"Ombry", "--snapshot", "o.png", "--screenshot-mode", "--redact-all", "--redact-words",
         "acme, prod,,", "--hide-matching", "secret", "--style", "shadow,ocean,bogus,,forest",
         "--text", "out.txt", "--no-bidi", "--fold-all"});
    EXPECT_TRUE(options.screenshotMode);
    EXPECT_TRUE(options.redactAll);
    EXPECT_EQ(options.redactWords, (std::vector<std::string>{"acme", " prod"}));
    EXPECT_EQ(options.hideMatching, "secret");
    EXPECT_FALSE(options.style.frame);
    EXPECT_TRUE(options.style.shadow);
    EXPECT_EQ(options.style.background, ScreenshotStyle::Background::forest);
    EXPECT_EQ(options.textPath, "out.txt");
    EXPECT_FALSE(options.bidi);
    EXPECT_TRUE(options.foldAll);
}

}  // namespace
}  // namespace Ombry
