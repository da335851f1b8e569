#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "TermRender/frame/RedrawRegion.h"

namespace TermRender {
namespace {

using Band = RedrawRegion::Band;

// Bands merge when they overlap or touch, stay apart otherwise, and an empty range adds nothing.
TEST(RedrawRegionTest, BandsMergeWhenTheyOverlapOrTouch) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> added;
        std::vector<Band> expected;
    };
    const Case cases[] = {
        {"apart", {{10, 20}, {30, 40}}, {{10, 20}, {30, 40}}},
        {"out of order", {{30, 40}, {10, 20}}, {{10, 20}, {30, 40}}},
        {"touching", {{10, 20}, {20, 30}}, {{10, 30}}},
        {"overlapping", {{10, 25}, {20, 30}}, {{10, 30}}},
        {"bridging two", {{10, 20}, {30, 40}, {15, 35}}, {{10, 40}}},
        {"inside", {{10, 40}, {20, 30}}, {{10, 40}}},
        {"empty range", {{10, 10}, {20, 15}}, {}},
    };
    for (const Case& c : cases) {
        RedrawRegion region;
        for (const auto& [top, bottom] : c.added) region.add(top, bottom);
        EXPECT_EQ(region.bands(), c.expected) << c.name;
        EXPECT_FALSE(region.full()) << c.name;
    }
}

// Past the band limit the bands become one, from the first top to the last bottom.
TEST(RedrawRegionTest, TooManyBandsBecomeOne) {
    RedrawRegion region;
    for (std::size_t i = 0; i < RedrawRegion::bandLimit; ++i)
        region.add(static_cast<int>(i) * 10, static_cast<int>(i) * 10 + 5);
    EXPECT_EQ(region.bands().size(), RedrawRegion::bandLimit);
    region.add(500, 505);
    EXPECT_EQ(region.bands(), (std::vector<Band>{{0, 505}}));
}

// Quads add the rows around their edges; a full region ignores additions; clipping keeps bands
// inside the drawable.
TEST(RedrawRegionTest, QuadsFullRegionsAndClipping) {
    RedrawRegion region;
    const Quad quads[] = {Quad::solidRect({0, 10.5f}, {5, 4}, {}),
                          Quad::solidRect({0, 12}, {5, 6.2f}, {})};
    region.add(quads);
    EXPECT_EQ(region.bands(), (std::vector<Band>{{9, 20}}));
    region.add(-8, 3);
    region.add(95, 130);
    EXPECT_EQ(region.clipped(100), (std::vector<Band>{{0, 3}, {9, 20}, {95, 100}}));

    RedrawRegion other;
    other.setFull();
    region.add(other);
    EXPECT_TRUE(region.full());
    EXPECT_TRUE(region.bands().empty());
    region.add(1, 2);
    EXPECT_TRUE(region.bands().empty());
    region.clear();
    EXPECT_TRUE(region.empty());
}

}  // namespace
}  // namespace TermRender
