/*
 * Checks the split tree behind a layout, using integers as leaf values. A shape is either a leaf
 * or a split with an axis, a ratio and two children, and the operations walk it first child first.
 * The tests build small trees, often the shared sample, and compare whole results, so structure,
 * ratios and order are checked together.
 */
#include "OmbryLibrary/layout/LayoutShape.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <stdexcept>
#include <string>

using OmbryLibrary::LayoutAxis;
using Shape = OmbryLibrary::LayoutShape<int>;

namespace {

// [1 | [2 / 3]] with the outer ratio 0.25 and the inner 0.5.
Shape sample() {
    return Shape::split(LayoutAxis::horizontal, 0.25, Shape::leaf(1),
                        Shape::split(LayoutAxis::vertical, 0.5, Shape::leaf(2), Shape::leaf(3)));
}

}  // namespace

TEST(LayoutShapeTest, LeavesComeFirstChildFirst) {
    EXPECT_EQ(sample().leaves(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(Shape::leaf(7).leaves(), std::vector<int>{7});
}

TEST(LayoutShapeTest, MapKeepsAxesAndRatiosAndVisitsInLeafOrder) {
    // The callback records its calls, because the order of visits matters as much as the order of
    // the results.
    std::vector<int> seen;
    auto mapped = sample().map([&](int v) {
        seen.push_back(v);
        return std::to_string(v * 10);
    });
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(mapped.leaves(), (std::vector<std::string>{"10", "20", "30"}));
    EXPECT_EQ(mapped.axis(), LayoutAxis::horizontal);
    EXPECT_EQ(mapped.ratio(), 0.25);
    EXPECT_EQ(mapped.second().axis(), LayoutAxis::vertical);
}

TEST(LayoutShapeTest, MapStopsAtTheFirstError) {
    int calls = 0;
    EXPECT_THROW(sample().map([&](int v) {
        ++calls;
        if (v == 2) throw std::runtime_error("no");
        return v;
    }),
                 std::runtime_error);
    // Leaf 1 and leaf 2 were visited; the error from 2 leaves before leaf 3 is reached.
    EXPECT_EQ(calls, 2);
}

TEST(LayoutShapeTest, EqualityComparesStructureRatiosAndValues) {
    EXPECT_EQ(sample(), sample());
    auto otherRatio = Shape::split(LayoutAxis::horizontal, 0.5, Shape::leaf(1),
                                   Shape::split(LayoutAxis::vertical, 0.5, Shape::leaf(2),
                                                Shape::leaf(3)));
    // Same structure and values, but 0.25 against 0.5: the ratio is part of equality.
    EXPECT_NE(sample(), otherRatio);
    EXPECT_NE(Shape::leaf(1), Shape::leaf(2));
    EXPECT_NE(Shape::leaf(1), sample());
    // Asking a leaf for its axis, or a split for its value, is a logic error and gives no default.
    EXPECT_THROW((void)Shape::leaf(1).axis(), std::logic_error);
    EXPECT_THROW((void)sample().value(), std::logic_error);
}

TEST(LayoutShapeTest, FramesDivideTheRectangleWithoutRounding) {
    using OmbryLibrary::LayoutRect;
    EXPECT_EQ(Shape::leaf(1).frames({0, 0, 800, 600}),
              (std::vector<std::pair<int, LayoutRect>>{{1, {0, 0, 800, 600}}}));
    // The ratio is the first child's share: 0.25 of 800 is 200, and the second child starts at x
    // 200 with the remaining 600. A horizontal split leaves the height alone.
    auto quarter = Shape::split(LayoutAxis::horizontal, 0.25, Shape::leaf(1), Shape::leaf(2));
    EXPECT_EQ(quarter.frames({0, 0, 800, 600}),
              (std::vector<std::pair<int, LayoutRect>>{{1, {0, 0, 200, 600}},
                                                       {2, {200, 0, 600, 600}}}));
    // The vertical split cuts the height, 50 and 50, and the lower half is then cut in width, so
    // leaf 3 starts at 50, 50.
    auto stacked = Shape::split(LayoutAxis::vertical, 0.5, Shape::leaf(1),
                                Shape::split(LayoutAxis::horizontal, 0.5, Shape::leaf(2),
                                             Shape::leaf(3)));
    EXPECT_EQ(stacked.frames({0, 0, 100, 100}),
              (std::vector<std::pair<int, LayoutRect>>{
                  {1, {0, 0, 100, 50}}, {2, {0, 50, 50, 50}}, {3, {50, 50, 50, 50}}}));
}

TEST(LayoutShapeTest, EvenChainGivesEveryLeafAnEqualShare) {
    // No leaves means no shape, so the result is empty.
    EXPECT_FALSE(Shape::evenChain({}, LayoutAxis::vertical));
    EXPECT_EQ(*Shape::evenChain({4}, LayoutAxis::vertical), Shape::leaf(4));
    auto chain = *Shape::evenChain({1, 2, 3, 4}, LayoutAxis::vertical);
    // Each split gives its first leaf one part of what is left: 1/4, then 1/3, then 1/2. With
    // height 400 that is 100 of 400, 100 of 300 and 100 of 200, leaving 100.
    EXPECT_EQ(chain.ratio(), 0.25);
    EXPECT_EQ(chain.second().ratio(), 1.0 / 3.0);
    EXPECT_EQ(chain.second().second().ratio(), 0.5);
    for (const auto& [leaf, frame] : chain.frames({0, 0, 10, 400}))
        EXPECT_NEAR(frame.height, 100, 1e-9) << leaf;
}

TEST(LayoutShapeTest, CompactMapCollapsesSplitsOfDroppedLeaves) {
    auto keep = [](const std::set<int>& kept) {
        return [kept](int v) { return kept.contains(v) ? std::optional<int>(v) : std::nullopt; };
    };
    EXPECT_EQ(*sample().compactMap(keep({1, 2, 3})), sample());
    // Without leaf 2 the inner split has one child left, and leaf 3 takes its place. The outer
    // split keeps its ratio of 0.25.
    EXPECT_EQ(*sample().compactMap(keep({1, 3})),
              Shape::split(LayoutAxis::horizontal, 0.25, Shape::leaf(1), Shape::leaf(3)));
    // Without leaf 1 the root itself collapses, and the inner split moves up unchanged.
    EXPECT_EQ(*sample().compactMap(keep({2, 3})), sample().second());
    EXPECT_EQ(*sample().compactMap(keep({3})), Shape::leaf(3));
    // With no leaf kept there is nothing to return, so the result is empty.
    EXPECT_FALSE(sample().compactMap(keep({})));
}
