/*
 * Checks that layouts survive the trip through JSON under fixed field names, and that split ratios
 * and nodes are validated on the way back in.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "OmbryLibrary/layout/LayoutKeyedCoding.h"
#include "OmbryLibrary/tests/layout/LayoutTestSpecs.h"

using namespace OmbryLibrary;
using nlohmann::json;
using OmbryLibrary::Testing::workLayout;

TEST(LayoutKeyedCodingTest, SpecsRoundTripUnderTheirFieldNames) {
    const json stored = workLayout();
    EXPECT_EQ(stored["openIn"], "new-tab");
    EXPECT_EQ(stored["root"]["axis"], "horizontal");
    EXPECT_EQ(stored["root"]["first"]["pane"]["runCommand"], true);
    // Fields without a value are left out, not stored as null.
    EXPECT_FALSE(stored["root"]["second"]["pane"].contains("name"));
    EXPECT_FALSE(stored["root"].contains("pane"));
    EXPECT_EQ(stored.get<LayoutSpec>(), workLayout());
    // A layout built in code starts at version 1.
    EXPECT_EQ(LayoutSpec("n", std::nullopt, LayoutSpec::OpenTarget::newTab,
                         LayoutShape<PaneSpec>::leaf({}))
                  .version,
              1);
}

TEST(LayoutKeyedCodingTest, RatiosOutsideTheOpenRangeAreRefused) {
    // Puts plain integers in the leaves, so the shape's own rules are tested without pane fields.
    const auto split = [](double ratio) {
        return json{{"axis", "vertical"},
                    {"ratio", ratio},
                    {"first", {{"pane", 1}}},
                    {"second", {{"pane", 2}}}};
    };
    // Both ends are excluded. NaN compares false with everything, so it needs a check that fails
    // unless the ratio is proved inside.
    for (double ratio : {0.0, 1.0, std::nan("")}) {
        try {
            split(ratio).get<LayoutShape<int>>();
            ADD_FAILURE() << ratio;
        } catch (const LayoutCodingFailure& failure) {
            EXPECT_STREQ(failure.what(), "ratio must be between 0 and 1");
            EXPECT_EQ(failure.payload(), "ratio");
        }
    }
    EXPECT_NO_THROW(split(0.5).get<LayoutShape<int>>());
    // The smallest positive double passes and is kept unrounded.
    EXPECT_EQ(split(std::numeric_limits<double>::denorm_min()).get<LayoutShape<int>>().ratio(),
              std::numeric_limits<double>::denorm_min());
    // A null pane counts as absent, so the node is still read as a split.
    auto nullPane = split(0.5);
    nullPane["pane"] = nullptr;
    EXPECT_FALSE(nullPane.get<LayoutShape<int>>().isLeaf());
    // Missing children raise the JSON library's own error. The extra parentheses keep the commas
    // in the braces from splitting the macro's arguments.
    EXPECT_THROW((json{{"ratio", 0.5}, {"axis", "vertical"}}.get<LayoutShape<int>>()),
                 json::exception);
}
