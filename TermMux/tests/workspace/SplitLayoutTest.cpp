/*
 * Checks the split tree's structure and its geometry: splitting, removing, replacing, equalizing,
 * building from a shape, and the frames, dividers and neighbours that follow from the ratios.
 * Trees are made from one pane and grown by splits, or built whole from a shape, and are then read
 * through their leaf order, nodes and revision. The revision rises by one for a call that changes
 * the tree and stays for one that does not, so its expected values depend on the exact sequence of
 * calls before them. Some tests write a node's ratio directly, which leaves the revision as it
 * was.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "TermMux/workspace/SplitLayout.h"

using TermMux::LayoutAxis;
using TermMux::LayoutRect;
using TermMux::LayoutShape;
using TermMux::SplitDirection;

namespace {

struct Pane {
    char name;
};
using Layout = TermMux::SplitLayout<Pane>;
using Node = Layout::Node;

// Four panes told apart by address. Tests declare them before the tree that points to them, so
// they are destroyed after it.
struct Panes {
    Pane a{'A'}, b{'B'}, c{'C'}, d{'D'};
};

// [A | [B / C]] made by splitting: A right into B, then B down into C.
void makeRightThenDown(Layout& tree, Panes& p) {
    // The order matters: B must be in the tree before it can be the target of the second split. A
    // one-pane tree is at revision 2 afterwards, which later expectations count from.
    tree.split(&p.a, &p.b, LayoutAxis::horizontal, false);
    tree.split(&p.b, &p.c, LayoutAxis::vertical, false);
}

// Checks the parent links and the leaf/split rule over the whole tree.
void expectWellFormed(const Layout& tree) {
    // A std::function, since the lambda has to call itself by name; it is captured by reference
    // and used only within this call.
    std::function<void(const std::shared_ptr<Node>&)> walk = [&](const std::shared_ptr<Node>& n) {
        if (n->isLeaf()) {
            EXPECT_NE(n->pane, nullptr);
            return;
        }
        // In a lambda ASSERT_EQ returns from that one call only: the children of a malformed node
        // are skipped, while the walk goes on with the other nodes.
        ASSERT_EQ(n->children.size(), 2u);
        EXPECT_EQ(n->pane, nullptr);
        for (auto& child : n->children) {
            EXPECT_EQ(child->parent.lock(), n);
            walk(child);
        }
    };
    // The root has no parent; the walk compares links from each child upwards and would not notice
    // a stale one here.
    EXPECT_TRUE(tree.root()->parent.expired());
    walk(tree.root());
}

}  // namespace

TEST(SplitLayoutTest, OnePaneTree) {
    Panes p;
    Layout tree(&p.a);
    EXPECT_EQ(tree.revision(), 0u);
    EXPECT_EQ(tree.panes(), std::vector<Pane*>{&p.a});
    std::vector<LayoutRect> frames;
    // Without a split the gap of 1 takes nothing away, and the leaf gets the whole rectangle.
    tree.root()->forEachLeafFrame({0, 0, 300, 200}, 1,
                                  [&](Pane*, const LayoutRect& r) { frames.push_back(r); });
    EXPECT_EQ(frames, (std::vector<LayoutRect>{{0, 0, 300, 200}}));
    std::vector<Node::Divider> dividers;
    tree.root()->collectDividers({0, 0, 300, 200}, 1, dividers);
    EXPECT_TRUE(dividers.empty());
    for (auto direction : TermMux::allSplitDirections)
        EXPECT_EQ(tree.neighbor(&p.a, direction, {0, 0, 300, 200}), nullptr);
    // The last pane cannot be removed: false is returned, and the tree keeps its pane and its
    // revision.
    EXPECT_FALSE(tree.remove(&p.a));
    EXPECT_EQ(tree.panes(), std::vector<Pane*>{&p.a});
    EXPECT_EQ(tree.revision(), 0u);
}

// Along the axis, the space is the extent less the gap, but not below zero. The first child gets
// space times ratio, rounded, the divider follows it, and the second child gets what is left. The
// rounding therefore never opens a hole: with a space of 99, the children get 50 and 49.
TEST(SplitLayoutTest, ChildFramesTable) {
    struct Case {
        LayoutAxis axis;
        double ratio;
        LayoutRect rect;
        double gap;
        LayoutRect first, divider, second;
    };
    const Case cases[] = {
        // 101 wide, gap 1: space 100, 50 | 1 | 50.
        {LayoutAxis::horizontal,
         0.5,
         {0, 0, 101, 40},
         1,
         {0, 0, 50, 40},
         {50, 0, 1, 40},
         {51, 0, 50, 40}},
        // 100 wide: space 99, 49.5 rounds up to 50, the second takes 49.
        {LayoutAxis::horizontal,
         0.5,
         {0, 0, 100, 40},
         1,
         {0, 0, 50, 40},
         {50, 0, 1, 40},
         {51, 0, 49, 40}},
        // Ratio 0.25 of 401 wide: first 100, divider at 100, second from 101, 300 wide.
        {LayoutAxis::horizontal,
         0.25,
         {0, 0, 401, 10},
         1,
         {0, 0, 100, 10},
         {100, 0, 1, 10},
         {101, 0, 300, 10}},
        // Narrower than the gap: both children empty, the divider keeps the gap.
        {LayoutAxis::horizontal,
         0.5,
         {5, 5, 0.5, 10},
         1,
         {5, 5, 0, 10},
         {5, 5, 1, 10},
         {6, 5, 0, 10}},
        // Vertical, offset origin: the first child on top (smaller y).
        {LayoutAxis::vertical,
         0.5,
         {10, 20, 30, 101},
         1,
         {10, 20, 30, 50},
         {10, 70, 30, 1},
         {10, 71, 30, 50}},
        // Ratios outside 0...1 are applied as they stand.
        {LayoutAxis::horizontal,
         1.5,
         {0, 0, 11, 1},
         1,
         {0, 0, 15, 1},
         {15, 0, 1, 1},
         {16, 0, -5, 1}},
    };
    Panes p;
    for (const auto& c : cases) {
        // The node is made directly and not through a tree, which would clamp its ratio. So 1.5
        // reaches the frames: of a space of 10 the first child takes 15, leaving -5 for the
        // second.
        auto node = Node::split(c.axis, Node::leaf(&p.a), Node::leaf(&p.b), c.ratio);
        auto frames = node->childFrames(c.rect, c.gap);
        EXPECT_EQ(frames.first, c.first);
        EXPECT_EQ(frames.divider, c.divider);
        EXPECT_EQ(frames.second, c.second);
    }
}

TEST(SplitLayoutTest, SplitsPutTheNewPaneBesideTheTarget) {
    Panes p;
    Layout tree(&p.a);
    auto root = tree.root();
    tree.split(&p.a, &p.b, LayoutAxis::horizontal, false);
    EXPECT_EQ(tree.root(), root);  // the target's leaf turned into the split in place
    EXPECT_EQ(tree.revision(), 1u);
    // A node has two children at most, so splitting along the same axis nests a second split in
    // B's place instead of adding a third child.
    tree.split(&p.b, &p.c, LayoutAxis::horizontal, false);
    EXPECT_EQ(tree.panes(), (std::vector<Pane*>{&p.a, &p.b, &p.c}));
    // The last argument puts the new pane before the target, so D comes ahead of A.
    tree.split(&p.a, &p.d, LayoutAxis::vertical, true);
    EXPECT_EQ(tree.panes(), (std::vector<Pane*>{&p.d, &p.a, &p.b, &p.c}));
    EXPECT_EQ(tree.revision(), 3u);
    expectWellFormed(tree);

    // [A | [B | C]] over 401 points with gap 1: A keeps half, B and C a quarter each.
    Panes q;
    Layout three(&q.a);
    three.split(&q.a, &q.b, LayoutAxis::horizontal, false);
    three.split(&q.b, &q.c, LayoutAxis::horizontal, false);
    std::vector<LayoutRect> frames;
    three.root()->forEachLeafFrame({0, 0, 401, 100}, 1,
                                   [&](Pane*, const LayoutRect& r) { frames.push_back(r); });
    // Of 401, a space of 400 gives A 200 and leaves 200 from 201 on. There the space is 199: 99.5
    // rounds up to 100 for B, and C gets 99 from 302 on.
    EXPECT_EQ(frames,
              (std::vector<LayoutRect>{{0, 0, 200, 100}, {201, 0, 100, 100}, {302, 0, 99, 100}}));

    // A pane that is not in the tree changes nothing.
    Pane stranger{'X'};
    three.split(&stranger, &p.a, LayoutAxis::vertical, false);
    EXPECT_EQ(three.revision(), 2u);
}

TEST(SplitLayoutTest, RemovingCollapsesTheParent) {
    Panes p;
    Layout pair(&p.a);
    pair.split(&p.a, &p.b, LayoutAxis::horizontal, false);
    auto root = pair.root();
    // The root node itself turns back into a leaf, so a pointer held to it stays the tree's root.
    // One split and one removal make revision 2.
    EXPECT_TRUE(pair.remove(&p.b));
    EXPECT_EQ(pair.root(), root);
    EXPECT_TRUE(root->isLeaf());
    EXPECT_EQ(root->pane, &p.a);
    EXPECT_EQ(pair.revision(), 2u);

    Layout tree(&p.a);
    makeRightThenDown(tree, p);
    // Set on the outer split, which the removal of B must not touch: only the inner split
    // collapses, into C.
    tree.root()->ratio = 0.3;
    EXPECT_TRUE(tree.remove(&p.b));
    EXPECT_EQ(tree.panes(), (std::vector<Pane*>{&p.a, &p.c}));
    EXPECT_EQ(tree.root()->ratio, 0.3);
    expectWellFormed(tree);

    // The removed pane's sibling subtree moves up with its own ratios.
    Layout deep(&p.a);
    deep.split(&p.a, &p.b, LayoutAxis::horizontal, false);
    deep.split(&p.b, &p.c, LayoutAxis::vertical, false);
    deep.root()->children[1]->ratio = 0.7;
    // With A gone, the root takes over the axis and the ratio of [B / C], so 0.7 now stands at the
    // top.
    EXPECT_TRUE(deep.remove(&p.a));
    EXPECT_EQ(deep.root()->axis, LayoutAxis::vertical);
    EXPECT_EQ(deep.root()->ratio, 0.7);
    EXPECT_EQ(deep.panes(), (std::vector<Pane*>{&p.b, &p.c}));
    expectWellFormed(deep);

    auto before = deep.revision();
    Pane stranger{'X'};
    // A pane that is not in the tree also yields true. The result tells whether the tree still has
    // a pane, not whether one was removed.
    EXPECT_TRUE(deep.remove(&stranger));
    EXPECT_EQ(deep.revision(), before);
}

TEST(SplitLayoutTest, ReplaceKeepsGeometry) {
    Panes p;
    Layout tree(&p.a);
    makeRightThenDown(tree, p);
    tree.replace(&p.b, &p.d);
    EXPECT_EQ(tree.panes(), (std::vector<Pane*>{&p.a, &p.d, &p.c}));
    // Two splits and one replacement. Replacing D by itself below does not count.
    EXPECT_EQ(tree.revision(), 3u);
    tree.replace(&p.d, &p.d);
    tree.replace(&p.b, &p.a);  // B is gone: nothing happens
    EXPECT_EQ(tree.revision(), 3u);
}

TEST(SplitLayoutTest, NeighboursPreferTheNearestThenTheEarlier) {
    Panes p;
    Layout tree(&p.a);
    makeRightThenDown(tree, p);
    const LayoutRect bounds{0, 0, 400, 300};
    // B and C are equally far from A: the earlier in leaf order wins.
    EXPECT_EQ(tree.neighbor(&p.a, SplitDirection::right, bounds), &p.b);
    // A spans the full height, so it is the left neighbour of both B and C.
    EXPECT_EQ(tree.neighbor(&p.b, SplitDirection::left, bounds), &p.a);
    EXPECT_EQ(tree.neighbor(&p.c, SplitDirection::left, bounds), &p.a);
    EXPECT_EQ(tree.neighbor(&p.b, SplitDirection::down, bounds), &p.c);
    EXPECT_EQ(tree.neighbor(&p.c, SplitDirection::up, bounds), &p.b);
    // A touches the left and the top edge of the bounds, so nothing lies that way.
    EXPECT_EQ(tree.neighbor(&p.a, SplitDirection::left, bounds), nullptr);
    EXPECT_EQ(tree.neighbor(&p.a, SplitDirection::up, bounds), nullptr);
    Pane stranger{'X'};
    EXPECT_EQ(tree.neighbor(&stranger, SplitDirection::right, bounds), nullptr);

    // A 2×2 grid: panes that touch only at a corner are not neighbours.
    Panes g;
    // The left column is A over C, the right one B over D. A and D meet only at the corner, as do
    // B and C.
    auto grid = LayoutShape<Pane*>::split(
        LayoutAxis::horizontal, 0.5,
        LayoutShape<Pane*>::split(LayoutAxis::vertical, 0.5, LayoutShape<Pane*>::leaf(&g.a),
                                  LayoutShape<Pane*>::leaf(&g.c)),
        LayoutShape<Pane*>::split(LayoutAxis::vertical, 0.5, LayoutShape<Pane*>::leaf(&g.b),
                                  LayoutShape<Pane*>::leaf(&g.d)));
    Layout gridTree(grid);
    EXPECT_EQ(gridTree.neighbor(&g.a, SplitDirection::right, bounds), &g.b);
    EXPECT_EQ(gridTree.neighbor(&g.a, SplitDirection::down, bounds), &g.c);
    EXPECT_EQ(gridTree.neighbor(&g.c, SplitDirection::right, bounds), &g.d);
    EXPECT_EQ(gridTree.neighbor(&g.d, SplitDirection::up, bounds), &g.b);
}

TEST(SplitLayoutTest, EqualizeSharesByLeafCount) {
    Panes p;
    Layout tree(&p.a);
    tree.split(&p.a, &p.b, LayoutAxis::horizontal, false);
    tree.split(&p.b, &p.c, LayoutAxis::horizontal, false);
    auto before = tree.revision();
    // Returns the number of leaves. The root has one leaf on its first side and two on the second,
    // so its ratio becomes 1/3; the inner split has one on each and stays at 0.5.
    EXPECT_EQ(tree.equalize(), 3);
    EXPECT_DOUBLE_EQ(tree.root()->ratio, 1.0 / 3.0);
    EXPECT_EQ(tree.root()->children[1]->ratio, 0.5);
    EXPECT_EQ(tree.revision(), before + 1);  // only the outer ratio changed
    EXPECT_EQ(tree.equalize(), 3);
    EXPECT_EQ(tree.revision(), before + 1);

    // NaN compares unequal to everything and makes any "difference greater than" test false, so a
    // change check written that way would leave it in place. It has to be replaced by 0.5 and
    // counted as a change.
    tree.root()->children[1]->ratio = std::nan("");
    // Given a node, only the subtree below it is equalized and counted, here B and C.
    EXPECT_EQ(tree.equalize(*tree.root()->children[1]), 2);
    EXPECT_EQ(tree.root()->children[1]->ratio, 0.5);
    EXPECT_EQ(tree.revision(), before + 2);
}

TEST(SplitLayoutTest, BuildingFromAShapeClampsRatios) {
    Panes p;
    auto shape = LayoutShape<Pane*>::split(
        LayoutAxis::horizontal, 0.99, LayoutShape<Pane*>::leaf(&p.a),
        LayoutShape<Pane*>::split(LayoutAxis::vertical, 0.01, LayoutShape<Pane*>::leaf(&p.b),
                                  LayoutShape<Pane*>::leaf(&p.c)));
    Layout tree(shape);
    // Building from a shape counts as a change, even for a single leaf, whereas a tree made from a
    // pane starts at 0.
    EXPECT_EQ(tree.revision(), 1u);
    // The limits are 0.05 and 0.95: 0.99 falls to the upper one and 0.01 rises to the lower one,
    // in nested splits as well as at the root.
    EXPECT_EQ(tree.root()->ratio, 0.95);
    EXPECT_EQ(tree.root()->children[1]->ratio, 0.05);
    EXPECT_EQ(tree.root()->children[1]->axis, LayoutAxis::vertical);
    EXPECT_EQ(tree.panes(), (std::vector<Pane*>{&p.a, &p.b, &p.c}));
    expectWellFormed(tree);
    // Its shape is the one it was built from, with the ratios it clamped.
    EXPECT_EQ(tree.shape(), LayoutShape<Pane*>::split(
                                LayoutAxis::horizontal, 0.95, LayoutShape<Pane*>::leaf(&p.a),
                                LayoutShape<Pane*>::split(LayoutAxis::vertical, 0.05,
                                                          LayoutShape<Pane*>::leaf(&p.b),
                                                          LayoutShape<Pane*>::leaf(&p.c))));

    Layout single(LayoutShape<Pane*>::leaf(&p.d));
    EXPECT_EQ(single.revision(), 1u);
    EXPECT_EQ(single.panes(), std::vector<Pane*>{&p.d});
    EXPECT_EQ(single.shape(), LayoutShape<Pane*>::leaf(&p.d));
}

TEST(SplitLayoutTest, DividersComeInPreOrderWithTheirSplits) {
    Panes p;
    Layout tree(&p.a);
    makeRightThenDown(tree, p);
    std::vector<Node::Divider> dividers;
    tree.root()->collectDividers({0, 0, 401, 301}, 1, dividers);
    ASSERT_EQ(dividers.size(), 2u);
    // The outer split comes before the one nested in it. Each entry holds the node, the divider's
    // own strip and the whole frame the split divides.
    EXPECT_EQ(dividers[0].node, tree.root());
    EXPECT_EQ(dividers[0].divider, (LayoutRect{200, 0, 1, 301}));
    EXPECT_EQ(dividers[0].frame, (LayoutRect{0, 0, 401, 301}));
    EXPECT_EQ(dividers[1].node, tree.root()->children[1]);
    // The inner split starts at 201, behind the root's divider, and is 200 wide. Of its height of
    // 301 the gap leaves 300, which puts the divider at 150.
    EXPECT_EQ(dividers[1].divider, (LayoutRect{201, 150, 200, 1}));
    EXPECT_EQ(dividers[1].frame, (LayoutRect{201, 0, 200, 301}));

    // Setting a ratio the node already has returns false and leaves the revision, so after two
    // splits these two calls add just one.
    EXPECT_TRUE(tree.setRatio(*dividers[1].node, 0.25));
    EXPECT_FALSE(tree.setRatio(*dividers[1].node, 0.25));
    EXPECT_EQ(tree.revision(), 3u);
}

// EXPECT_DEATH runs its statement in a child process and matches the text against what that prints
// to stderr, so the stop does not end the test run. GoogleTest runs suites named with the ending
// DeathTest before the others.
TEST(SplitLayoutDeathTest, ASplitWithoutTwoChildrenStops) {
    Panes p;
    auto node = Node::split(LayoutAxis::horizontal, Node::leaf(&p.a), Node::leaf(&p.b), 0.5);
    // Taken off the node directly, to break the rule that a split has exactly two children.
    node->children.pop_back();
    EXPECT_DEATH(node->childFrames({0, 0, 10, 10}, 1), "two children");
}
