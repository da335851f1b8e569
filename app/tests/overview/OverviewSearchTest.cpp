// The overview's search over pane descriptions: trimming, fuzzy and contained matches in each
// field, queries of spaces only, control characters and great length, and the counts sentence.
#include <gtest/gtest.h>

#include "app/overview/OverviewPaneInfo.h"

using Ombry::OverviewPaneInfo;
using Ombry::OverviewSearch;

namespace {

const OverviewPaneInfo build{"build", QString("~/src/ombry"), QString("main"), std::nullopt,
                             QString("make -j8")};
const OverviewPaneInfo remote{"prod", std::nullopt, std::nullopt, QString("db.example"),
                              std::nullopt};

}  // namespace

TEST(OverviewSearchTest, MatchesEachFieldFuzzyOrContained) {
    const struct {
        const char* query;
        bool build, remote;
    } cases[] = {
        {"", true, true},
        {"   \t ", true, true},  // spaces only: everything
        {"bld", true, false},
        {"OMBRY", true, false},  // fuzzy; case ignored
        {"main", true, false},
        {"make -j", true, false},
        {"db.ex", false, true},
        {"prd", false, true},
        {"zzz", false, false},
        {"  build ", true, false},
        {"\x01\x1b[", false, false},  // control characters are ordinary text
    };
    for (const auto& c : cases) {
        const OverviewSearch search{QString::fromUtf8(c.query)};
        EXPECT_EQ(search.matches(build), c.build) << c.query;
        EXPECT_EQ(search.matches(remote), c.remote) << c.query;
    }
}

TEST(OverviewSearchTest, TrimsSpaceSeparatorsAndTabsButNotLineBreaks) {
    EXPECT_EQ(OverviewSearch::trimmed(QString::fromUtf8("\u00A0\t build \u2003")), "build");
    EXPECT_EQ(OverviewSearch::trimmed("\nbuild\n"), "\nbuild\n");
    EXPECT_TRUE(OverviewSearch("\u3000").isEmpty());
}

TEST(OverviewSearchTest, AVeryLongQueryFiltersWithoutHanging) {
    // A hang would end in the test runner's time-out.
    EXPECT_FALSE(OverviewSearch(QString(200000, QLatin1Char('a'))).matches(build));
    EXPECT_TRUE(OverviewSearch(QString(200000, QLatin1Char(' ')) + "main").matches(build));
}

TEST(OverviewSearchTest, CountsSentence) {
    EXPECT_EQ(OverviewSearch::countsSentence(3, 1), "3 panes in 1 tab");
    EXPECT_EQ(OverviewSearch::countsSentence(1, 2), "1 pane in 2 tabs");
    EXPECT_EQ(OverviewSearch::countsSentence(0, 0), "0 panes in 0 tabs");
}
