/*
 * Checks each layout template two ways: by the fixed strings and numbers tied to it, and by the
 * split tree it builds for a pane count. Trees are compared whole, through their leaf order and
 * ratios, or through the frames they give when laid out in a rectangle. A split's ratio is the
 * share of its first child, so the shares of nested splits multiply down the tree.
 */
#include <gtest/gtest.h>

#include "OmbryLibrary/layout/LayoutTemplate.h"
#include "OmbryLibrary/layout/PaneReadingOrder.h"

using namespace OmbryLibrary;
using Shape = LayoutShape<int>;

TEST(LayoutTemplateTest, NamesNumbersAndMinimums) {
    struct Case {
        LayoutTemplate t;
        const char* raw;
        const char* title;
        const char* symbol;
        int minimum;
        int number;
    };
    const Case cases[] = {
        {LayoutTemplate::twoColumns, "twoColumns", "2 Columns", "rectangle.split.2x1", 2, 1},
        {LayoutTemplate::threeColumns, "threeColumns", "3 Columns", "rectangle.split.3x1", 3, 2},
        {LayoutTemplate::grid, "grid", "2 \u00D7 2 Grid", "rectangle.split.2x2", 4, 3},
        {LayoutTemplate::mainSidebar, "mainSidebar", "Main + Sidebar", "sidebar.right", 2, 4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(layoutTemplateRawValue(c.t), c.raw);
        EXPECT_EQ(layoutTemplateFromRawValue(c.raw), c.t);
        EXPECT_EQ(layoutTemplateTitle(c.t), c.title);
        EXPECT_EQ(layoutTemplateSymbolName(c.t), c.symbol);
        EXPECT_EQ(layoutTemplateMinimumPaneCount(c.t), c.minimum);
        EXPECT_EQ(layoutTemplateNumber(c.t), c.number);
    }
    // Raw values match by exact case: "grid" is found above, "Grid" is not.
    EXPECT_FALSE(layoutTemplateFromRawValue("Grid"));
}

TEST(LayoutTemplateTest, ShapesForTheirPaneCounts) {
    const auto H = LayoutAxis::horizontal, V = LayoutAxis::vertical;
    EXPECT_EQ(layoutTemplateShape(LayoutTemplate::twoColumns, 2),
              Shape::split(H, 0.5, Shape::leaf(0), Shape::leaf(1)));
    EXPECT_EQ(
        layoutTemplateShape(LayoutTemplate::twoColumns, 3),
        Shape::split(H, 0.5, Shape::leaf(0), Shape::split(V, 0.5, Shape::leaf(1), Shape::leaf(2))));
    // Panes past the second stack in the right column at equal heights: pane 1 takes 1/3, then 0.5
    // of the remaining 2/3 leaves panes 2 and 3 a third each.
    EXPECT_EQ(layoutTemplateShape(LayoutTemplate::twoColumns, 4),
              Shape::split(H, 0.5, Shape::leaf(0),
                           Shape::split(V, 1.0 / 3.0, Shape::leaf(1),
                                        Shape::split(V, 0.5, Shape::leaf(2), Shape::leaf(3)))));
    // One pane is below this template's minimum of 3, yet the shape still has three leaves.
    EXPECT_EQ(layoutTemplateShape(LayoutTemplate::threeColumns, 1).leaves(),
              (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(layoutTemplateShape(LayoutTemplate::threeColumns, 3).ratio(), 0.3333333333333333);
    const auto grid = layoutTemplateShape(LayoutTemplate::grid, 4);
    // The tree splits into columns first, so the leaves run 0 over 2, then 1 over 3, while the
    // frames read row by row.
    EXPECT_EQ(grid.leaves(), (std::vector<int>{0, 2, 1, 3}));
    EXPECT_EQ(paneReadingOrder(grid.frames({0, 0, 100, 100})), (std::vector<int>{0, 1, 2, 3}));
    // Panes 4 and 5 have no cell of their own and stack below pane 3 in the lower right one.
    const auto six = layoutTemplateShape(LayoutTemplate::grid, 6);
    const auto& lowerRight = six.second().second();
    EXPECT_EQ(lowerRight.leaves(), (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(lowerRight.ratio(), 1.0 / 3.0);
    EXPECT_EQ(lowerRight.second().ratio(), 0.5);
    const auto sidebar =
        layoutTemplateShape(LayoutTemplate::mainSidebar, 2).frames({0, 0, 900, 500});
    // 900 × 2/3 = 600 for the main pane, which leaves 300 for the sidebar.
    EXPECT_DOUBLE_EQ(sidebar[0].second.width, 600);
    EXPECT_DOUBLE_EQ(sidebar[1].second.width, 300);
    EXPECT_EQ(layoutTemplateShape(LayoutTemplate::mainSidebar, 2).ratio(), 0.6666666666666666);
}
