/*
 * Pins down the texts that stand in for folded output: a line count, a duration, and the label
 * that joins them with an exit status. Each test calls FoldSummary directly with a locale and,
 * where words are needed, a set of templates, so no engine or shared state is involved.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "TermEngine/folds/FoldSummary.h"

using namespace TermEngine;

namespace {

TEST(FoldSummary, CountsUseTheLocaleGroupingAndTheSingularForOne) {
    const FoldSummary::Templates templates;
    EXPECT_EQ(FoldSummary::countText(0, "en_US", templates), "0 lines");
    EXPECT_EQ(FoldSummary::countText(1, "en_US", templates), "1 line");
    EXPECT_EQ(FoldSummary::countText(1204, "en_US", templates), "1,204 lines");
    // The locale picks only the digit grouping; the words come from the templates, so de_DE with
    // the default templates still says "lines".
    EXPECT_EQ(FoldSummary::countText(1204, "de_DE", templates), "1.204 lines");
    const FoldSummary::Templates german{"%@ Zeile", "%@ Zeilen", "%@ eingeklappt", "Status %@"};
    EXPECT_EQ(FoldSummary::countText(2, "de_DE", german), "2 Zeilen");
}

TEST(FoldSummary, DurationTexts) {
    // Rounding comes before the choice of unit: 59.96 becomes 60.0 at one decimal and moves to the
    // minute form, while 59.94 stays at 59.9 s. Likewise 3599.5 rounds up to a full hour. Negative
    // and NaN input count as zero.
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {0, "0.0 s"},
        {3, "3.0 s"},
        {42.5, "42.5 s"},
        {59.94, "59.9 s"},
        {59.96, "1 min 00 s"},
        {60, "1 min 00 s"},
        {125.4, "2 min 05 s"},
        {3599.4, "59 min 59 s"},
        {3599.5, "1 h 00 min"},
        {3900, "1 h 05 min"},
        {86400, "24 h 00 min"},
        {-4, "0.0 s"},
        {std::numeric_limits<double>::quiet_NaN(), "0.0 s"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FoldSummary::durationText(c.seconds, "en_US"), c.text) << c.seconds;
    EXPECT_EQ(FoldSummary::durationText(42.5, "de_DE"), "42,5 s");
}

TEST(FoldSummary, LabelsAndTheirFailureRanges) {
    const FoldSummary::Templates templates;
    using Label = FoldSummary::Label;
    const auto failed =
        FoldSummary::label(1204, CommandOutcome{1, 125.4, false, false}, "en_US", templates);
    // The range is half-open and counts characters, not UTF-8 bytes: the arrow, a space, the 11
    // characters of "1,204 lines" and the separator fill 0 to 15, so "exit 1" spans 16 to 22.
    EXPECT_EQ(failed, (Label{"▸ 1,204 lines · exit 1 · 2 min 05 s",
                             std::pair<std::int64_t, std::int64_t>{16, 22}}));
    EXPECT_EQ(FoldSummary::label(1, CommandOutcome{0, 0.36, false, false}, "en_US", templates),
              (Label{"▸ 1 line · exit 0 · 0.4 s", std::nullopt}));
    EXPECT_EQ(FoldSummary::label(80, std::nullopt, "en_US", templates),
              (Label{"▸ 80 lines folded — click to unfold", std::nullopt}));
    // A default outcome gives the same text as no outcome.
    EXPECT_EQ(FoldSummary::label(80, CommandOutcome{}, "en_US", templates).text,
              "▸ 80 lines folded — click to unfold");
    EXPECT_EQ(
        FoldSummary::label(3, CommandOutcome{0, std::nullopt, false, false}, "en_US", templates),
        (Label{"▸ 3 lines · exit 0", std::nullopt}));
    EXPECT_EQ(
        FoldSummary::label(3, CommandOutcome{std::nullopt, 2.0, false, false}, "en_US", templates)
            .text,
        "▸ 3 lines · 2.0 s");
    const auto negative =
        FoldSummary::label(3, CommandOutcome{-9, std::nullopt, false, false}, "en_US", templates);
    EXPECT_EQ(negative.text, "▸ 3 lines · exit -9");
    EXPECT_EQ(negative.failureRange, (std::pair<std::int64_t, std::int64_t>{12, 19}));
}

}  // namespace
