// The overview's panel places and card grid, with the examples a person can check by hand, and
// overlays too small for their panels.
#include <gtest/gtest.h>

#include <cmath>

#include "app/overview/OverviewGrid.h"

using Ombry::OverviewGrid;
using OmbryLibrary::LayoutRect;

TEST(OverviewGridTest, ColumnsRowsAndCardSizes) {
    const struct {
        LayoutRect area;
        int count;
        int columns;
        LayoutRect first, last;
    } cases[] = {
        // The column count is not bounded by the number of cards.
        {{24, 80, 1600, 500}, 1, 2, {24, 80, 793, 500}, {24, 80, 793, 500}},
        {{24, 80, 800, 600}, 1, 1, {24, 80, 800, 528}, {24, 80, 800, 528}},
        // Never more than four columns; a card is never taller than 0.66 of its width.
        {{24, 80, 3000, 100}, 6, 4, {24, 80, 739.5, 43}, {777.5, 137, 739.5, 43}},
        // Five cards in 1000 x 700: √(1000·5/700/1.6) = 2.11 → 3 columns, 2 rows.
        {{24, 80, 1000, 700}, 5, 3, {24, 80, 324, 213.84}, {362, 307.84, 324, 213.84}},
    };
    for (const auto& c : cases) {
        const auto grid = OverviewGrid::cards(c.area, c.count);
        ASSERT_TRUE(grid) << c.count;
        EXPECT_EQ(grid->columns, c.columns);
        ASSERT_EQ(grid->frames.size(), std::size_t(c.count));
        for (const auto& [got, want] :
             {std::pair{grid->frames.front(), c.first}, std::pair{grid->frames.back(), c.last}}) {
            EXPECT_NEAR(got.x, want.x, 1e-9);
            EXPECT_NEAR(got.y, want.y, 1e-9);
            EXPECT_NEAR(got.width, want.width, 1e-9);
            EXPECT_NEAR(got.height, want.height, 1e-9);
        }
    }
}

TEST(OverviewGridTest, NoCardsOrAnEmptyAreaLayNothingOut) {
    EXPECT_FALSE(OverviewGrid::cards({24, 80, 800, 600}, 0));
    EXPECT_FALSE(OverviewGrid::cards({24, 80, 0, 600}, 3));
    EXPECT_FALSE(OverviewGrid::cards({24, 80, 800, 0}, 3));
}

TEST(OverviewGridTest, PanelsAndTheGridAreaBetweenThem) {
    const auto panels =
        OverviewGrid::panels({1200, 800}, {444, 40}, {600, 28}, OverviewGrid::Size{150, 300});
    EXPECT_EQ(panels.search, (LayoutRect{378, 16, 444, 40}));
    EXPECT_EQ(panels.help, (LayoutRect{300, 758, 600, 28}));
    // A saved-layout panel under 200 points wide is laid out 200 wide, beside the grid.
    EXPECT_EQ(panels.savedList, (LayoutRect{976, 74, 200, 300}));
    EXPECT_EQ(panels.area, (LayoutRect{24, 74, 1200 - 48 - 216, 758 - 56 - 30}));
    // A list taller than the grid area gets the area's height.
    const auto tall =
        OverviewGrid::panels({1200, 400}, {444, 40}, {600, 28}, OverviewGrid::Size{260, 900});
    EXPECT_EQ(tall.savedList->height, tall.area.height);
    EXPECT_EQ(tall.savedList->width, 260);
}

TEST(OverviewGridTest, AnOverlayTooSmallForItsPanelsHasAnEmptyAreaAndNoGrid) {
    const OverviewGrid::Size sizes[] = {{10, 10}, {40, 90}, {0, 0}, {47, 800}, {1200, 100}};
    for (const auto& overlay : sizes) {
        for (const bool withList : {false, true}) {
            const auto panels = OverviewGrid::panels(
                overlay, {444, 40}, {600, 28},
                withList ? std::optional{OverviewGrid::Size{150, 300}} : std::nullopt);
            EXPECT_GE(panels.area.width, 0);
            EXPECT_GE(panels.area.height, 0);
            EXPECT_FALSE(std::isnan(panels.area.width));
            const auto grid = OverviewGrid::cards(panels.area, 16);
            if (panels.area.width == 0 || panels.area.height == 0) {
                EXPECT_FALSE(grid) << overlay.width << "x" << overlay.height;
            } else {
                for (const auto& frame : grid->frames) {
                    EXPECT_GE(frame.width, 0);
                    EXPECT_GE(frame.height, 0);
                }
            }
        }
    }
}
