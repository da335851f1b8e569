/*
 * Edits small split trees through insert, move, swap and nudge, then reads back the leaf order,
 * the split axes and the ratios. The panes are locals that the tree refers to by address. Where a
 * call must change nothing, the tree's revision is read beforehand and compared afterwards, as an
 * unchanged order alone would not show it.
 */
#include <gtest/gtest.h>

#include "TermMux/workspace/SplitLayout.h"

using TermMux::LayoutAxis;
using TermMux::SplitDirection;

namespace {

struct Pane {
    char name;
};
using Layout = TermMux::SplitLayout<Pane>;

// Joins the names in leaf order, first child before second, so "BA" has B on the left or on top.
std::string order(const Layout& tree) {
    std::string out;
    for (const Pane* pane : tree.panes()) out += pane->name;
    return out;
}

}  // namespace

TEST(SplitLayoutEditsTest, InsertPutsThePaneOnTheDirectionsSide) {
    struct Case {
        SplitDirection direction;
        const char* order;
        LayoutAxis axis;
    };
    // Left and up make the new pane the first child, right and down the second; the axis follows
    // from the direction.
    const Case cases[] = {{SplitDirection::left, "BA", LayoutAxis::horizontal},
                          {SplitDirection::right, "AB", LayoutAxis::horizontal},
                          {SplitDirection::up, "BA", LayoutAxis::vertical},
                          {SplitDirection::down, "AB", LayoutAxis::vertical}};
    for (const auto& c : cases) {
        Pane a{'A'}, b{'B'}, outsider{'X'};
        Layout tree(&a);
        tree.insert(&b, &a, c.direction);
        EXPECT_EQ(order(tree), c.order);
        EXPECT_EQ(tree.root()->axis, c.axis);
        EXPECT_EQ(tree.root()->ratio, 0.5);
        const auto revision = tree.revision();
        tree.insert(&b, &a, c.direction);                // already in the tree
        tree.insert(&outsider, &outsider, c.direction);  // target not in the tree
        tree.insert(&a, &a, c.direction);                // beside itself
        EXPECT_EQ(tree.revision(), revision);
        EXPECT_EQ(order(tree), c.order);
    }
}

TEST(SplitLayoutEditsTest, MoveBesideTheSiblingSplitsItAgain) {
    Pane a{'A'}, b{'B'}, c{'C'};
    Layout tree(&a);
    EXPECT_FALSE(tree.move(&a, &a, SplitDirection::left));
    tree.insert(&b, &a, SplitDirection::right);
    EXPECT_TRUE(tree.move(&b, &a, SplitDirection::left));
    EXPECT_EQ(order(tree), "BA");
    // The parent link is weak and is not followed by the order check, so it is compared on its own
    // after the move.
    EXPECT_EQ(tree.root()->children[0]->parent.lock(), tree.root());
    EXPECT_FALSE(tree.move(&b, &b, SplitDirection::up));
    EXPECT_FALSE(tree.move(&c, &a, SplitDirection::up));
    // A goes below B, which leaves the order at "BA"; only the axis shows that the move took
    // place.
    EXPECT_TRUE(tree.move(&a, &b, SplitDirection::down));
    EXPECT_EQ(order(tree), "BA");
    EXPECT_EQ(tree.root()->axis, LayoutAxis::vertical);
}

TEST(SplitLayoutEditsTest, SwapKeepsShapeAndRatios) {
    Pane a{'A'}, b{'B'}, c{'C'};
    Layout tree(&a);
    tree.insert(&b, &a, SplitDirection::right);
    tree.insert(&c, &b, SplitDirection::down);
    tree.setRatio(*tree.root(), 0.3);
    // The two panes sit at different depths of [A | [B / C]]; they trade places while the nodes
    // keep their ratios.
    tree.swap(&a, &c);
    EXPECT_EQ(order(tree), "CBA");
    EXPECT_EQ(tree.root()->ratio, 0.3);
    const auto revision = tree.revision();
    tree.swap(&a, &a);
    Pane outsider{'X'};
    tree.swap(&a, &outsider);
    EXPECT_EQ(tree.revision(), revision);
}

TEST(SplitLayoutEditsTest, NudgeMovesTheNearestMatchingDividerWithinLimits) {
    Pane a{'A'}, b{'B'}, c{'C'};
    Layout tree(&a);
    tree.insert(&b, &a, SplitDirection::right);
    tree.insert(&c, &b, SplitDirection::down);  // [A | [B / C]]
    // C's own split is vertical and has no divider to move left, so the root's is used: 0.5 - 0.05
    // = 0.45.
    EXPECT_TRUE(tree.nudge(&c, SplitDirection::left, 0.05));
    EXPECT_DOUBLE_EQ(tree.root()->ratio, 0.45);
    EXPECT_TRUE(tree.nudge(&b, SplitDirection::down, 0.05));
    EXPECT_DOUBLE_EQ(tree.root()->children[1]->ratio, 0.55);
    // Above A there is only the horizontal root, so no divider can move up.
    EXPECT_FALSE(tree.nudge(&a, SplitDirection::up, 0.05));
    tree.setRatio(*tree.root(), 0.9);
    const auto revision = tree.revision();
    // True means a matching divider was found, not that it moved: at 0.9 the ratio stays, and so
    // does the revision.
    EXPECT_TRUE(tree.nudge(&a, SplitDirection::right, 0.05));
    EXPECT_EQ(tree.root()->ratio, 0.9);
    EXPECT_EQ(tree.revision(), revision);
}
