/*
 * Checks that panes are ordered by their frames, top to bottom and then left to right, with one
 * list position optionally moved to the front.
 */
#include <gtest/gtest.h>

#include <string>

#include "OmbryLibrary/layout/PaneReadingOrder.h"

using OmbryLibrary::LayoutRect;
using OmbryLibrary::paneReadingOrder;
using Frames = std::vector<std::pair<std::string, LayoutRect>>;

TEST(PaneReadingOrderTest, RowsWithinHalfAPointReadLeftToRight) {
    struct Case {
        double topOfRight;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {0.4, {"L", "R"}}, {-0.4, {"L", "R"}}, {-0.6, {"R", "L"}}, {0.6, {"L", "R"}}};
    // R comes first in the input, so L before R must come from the ordering. At -0.4 both count as
    // one row and x decides; at -0.6 R is higher by more than half a point and leads.
    for (const auto& c : cases) {
        Frames frames{{"R", {100, c.topOfRight, 100, 100}}, {"L", {0, 0, 100, 100}}};
        EXPECT_EQ(paneReadingOrder(frames), c.expected) << c.topOfRight;
    }
}

TEST(PaneReadingOrderTest, GivenFirstMovesToTheFrontOnlyWhenInTheList) {
    Frames grid{{"A", {0, 0, 50, 50}},
                {"C", {0, 50, 50, 50}},
                {"B", {50, 0, 50, 50}},
                {"D", {50, 50, 50, 50}}};
    EXPECT_EQ(paneReadingOrder(grid), (std::vector<std::string>{"A", "B", "C", "D"}));
    // The second argument is a position in the input list: 3 is D, while 9 is past the end and
    // changes nothing.
    EXPECT_EQ(paneReadingOrder(grid, 3), (std::vector<std::string>{"D", "A", "B", "C"}));
    EXPECT_EQ(paneReadingOrder(grid, 9), (std::vector<std::string>{"A", "B", "C", "D"}));
    // Equal frames keep their input order.
    Frames same{{"x", {0, 0, 1, 1}}, {"y", {0, 0, 1, 1}}};
    EXPECT_EQ(paneReadingOrder(same), (std::vector<std::string>{"x", "y"}));
}
