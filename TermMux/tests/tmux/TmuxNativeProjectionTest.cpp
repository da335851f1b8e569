/*
 * Checks how tmux windows become a projection: layouts turn into binary shapes, windows into tabs,
 * and panes into identifiers that carry the attachment as well as the tmux number. The helpers
 * build small layouts by hand and derive each window's grids from its pane frames. The later tests
 * compare whole projections, first for identity across attachments and then for the panes that two
 * projections share.
 */
#include <gtest/gtest.h>

#include "TermMux/tmux/TmuxNativeProjection.h"

namespace {

using OmbryLibrary::LayoutAxis;
using TermMux::TmuxNativeProjection;
using PaneID = TmuxNativeProjection::PaneID;
using Shape = OmbryLibrary::LayoutShape<PaneID>;
using GridSize = TermMux::TmuxNativeProjection::GridSize;
using TermPTY::TmuxInventory;
using TermPTY::TmuxLayout;
using TermPTY::TmuxLayoutAxis;

TmuxLayout pane(std::uint32_t id, std::int64_t x, std::int64_t y, std::int64_t width,
                std::int64_t height) {
    return TmuxLayout(TmuxLayout::Pane{id, {x, y, width, height}});
}

// Derives the parent's frame from its first and last child, so the children must be non-empty and
// given in order. Panes at x 0 with width 40 and at x 41 with width 39 give 41 + 39 - 0 = 80,
// which counts the separator column between them.
TmuxLayout split(TmuxLayoutAxis axis, std::vector<TmuxLayout> children) {
    const auto& first = children.front().frame();
    const auto& last = children.back().frame();
    const TmuxLayout::Frame frame{first.x, first.y, last.x + last.width - first.x,
                                  last.y + last.height - first.y};
    // The frame was computed beforehand because first and last refer into the vector that is moved
    // here.
    return TmuxLayout(TmuxLayout::Split{axis, frame, std::move(children)});
}

// A window whose panes all have the grids of their frames.
TmuxInventory::Window window(std::uint32_t id, TmuxLayout layout, std::uint32_t active,
                             std::optional<TmuxLayout> visible = std::nullopt) {
    TmuxInventory::Window w{id, layout, visible.value_or(layout), active, {}};
    // Grids come from the full layout, not the visible one, so a zoomed window still lists its
    // hidden panes and the zoomed pane keeps its unzoomed size. Frame sizes must fit 16 bits, or
    // the casts would cut them.
    layout.forEachPane([&](const TmuxLayout::Pane& p) {
        w.grids[p.id] = GridSize{static_cast<std::uint16_t>(p.frame.width),
                                 static_cast<std::uint16_t>(p.frame.height), 0, 0};
    });
    return w;
}

// Shared by the helpers and the tests in this file, so identifiers built in different places
// compare equal.
const auto attachment = VarekAICore::UUID::random();
PaneID paneID(std::uint32_t number) {
    return {attachment, number};
}
Shape leaf(std::uint32_t number) {
    return Shape::leaf(paneID(number));
}

// Ratios leave out the separator cell at the cut, so 40 and 39 columns give 40/79 and not 40/80.
// Four panes are cut in the middle: the left pair spans 19 + 1 + 19 = 39 and the right pair 19 + 1
// + 20 = 40, hence 39/79 outside, with 19/38 and 19/39 inside. Of three panes the first stands
// alone: 7 against 7 + 1 + 8 = 16 gives 7/23.
TEST(TmuxNativeProjection, ConvertsLayoutsToBalancedBinaryShapesWithExactRatios) {
    const struct {
        const char* name;
        TmuxLayout layout;
        Shape expected;
    } cases[] = {
        {"one pane", pane(4, 0, 0, 80, 24), leaf(4)},
        {"side by side",
         split(TmuxLayoutAxis::leftRight, {pane(0, 0, 0, 40, 24), pane(1, 41, 0, 39, 24)}),
         Shape::split(LayoutAxis::horizontal, 40.0 / 79.0, leaf(0), leaf(1))},
        {"three stacked",
         split(TmuxLayoutAxis::topBottom,
               {pane(0, 0, 0, 80, 7), pane(1, 0, 8, 80, 7), pane(2, 0, 16, 80, 8)}),
         Shape::split(LayoutAxis::vertical, 7.0 / 23.0, leaf(0),
                      Shape::split(LayoutAxis::vertical, 7.0 / 15.0, leaf(1), leaf(2)))},
        {"four side by side",
         split(TmuxLayoutAxis::leftRight, {pane(0, 0, 0, 19, 24), pane(1, 20, 0, 19, 24),
                                           pane(2, 40, 0, 19, 24), pane(3, 60, 0, 20, 24)}),
         Shape::split(LayoutAxis::horizontal, 39.0 / 79.0,
                      Shape::split(LayoutAxis::horizontal, 19.0 / 38.0, leaf(0), leaf(1)),
                      Shape::split(LayoutAxis::horizontal, 19.0 / 39.0, leaf(2), leaf(3)))},
        {"nested",
         split(TmuxLayoutAxis::leftRight,
               {pane(0, 0, 0, 40, 24), split(TmuxLayoutAxis::topBottom,
                                             {pane(1, 41, 0, 39, 12), pane(2, 41, 13, 39, 11)})}),
         Shape::split(LayoutAxis::horizontal, 40.0 / 79.0, leaf(0),
                      Shape::split(LayoutAxis::vertical, 12.0 / 23.0, leaf(1), leaf(2)))},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TmuxNativeProjection::shape(c.layout, attachment), c.expected) << c.name;
    }
}

TEST(TmuxNativeProjection, MakesOneTabPerWindowWithEveryPaneAndGrid) {
    const auto sideBySide =
        split(TmuxLayoutAxis::leftRight, {pane(0, 0, 0, 40, 24), pane(1, 41, 0, 39, 24)});
    // Pane 1 alone is visible at 80 columns, while the full layout still gives it 39 beside pane
    // 0.
    const auto zoomed = window(3, sideBySide, 1, pane(1, 0, 0, 80, 24));
    const TmuxNativeProjection projection(3, {window(2, pane(5, 0, 0, 80, 24), 5), zoomed},
                                          attachment);
    // An assertion rather than an expectation, because the tabs are indexed below.
    ASSERT_EQ(projection.tabs.size(), 2u);
    EXPECT_EQ(projection.focusedTabID, (TmuxNativeProjection::TabID{attachment, 3}));
    const auto& single = projection.tabs[0];
    EXPECT_EQ(single.id.rawValue, 2u);
    EXPECT_EQ(single.visibleLayout, leaf(5));
    EXPECT_EQ(single.orderedPaneIDs, std::vector<PaneID>{paneID(5)});
    EXPECT_EQ(single.focusedPaneID, paneID(5));
    const auto& zoomedTab = projection.tabs[1];
    EXPECT_EQ(zoomedTab.visibleLayout, leaf(1));
    EXPECT_EQ(zoomedTab.orderedPaneIDs, (std::vector<PaneID>{paneID(0), paneID(1)}));
    EXPECT_EQ(zoomedTab.focusedPaneID, paneID(1));
    // Pane 1 is expected at 39 columns, its size in the full layout, and hidden pane 0 has an
    // entry too.
    EXPECT_EQ(projection.grids, (std::map<PaneID, GridSize>{{paneID(5), {80, 24, 0, 0}},
                                                            {paneID(0), {40, 24, 0, 0}},
                                                            {paneID(1), {39, 24, 0, 0}}}));
}

TEST(TmuxNativeProjection, IdentifiersOfTwoAttachmentsNeverMeet) {
    const std::vector<TmuxInventory::Window> windows = {window(0, pane(0, 0, 0, 80, 24), 0)};
    const auto other = VarekAICore::UUID::random();
    const TmuxNativeProjection a(0, windows, attachment);
    const TmuxNativeProjection b(0, windows, other);
    EXPECT_NE(a, b);
    EXPECT_NE(a.focusedTabID, b.focusedTabID);
    EXPECT_NE(a.tabs[0].focusedPaneID, b.tabs[0].focusedPaneID);
    // Unequal identifiers may legally share a hash, so this asks for more than the inequality
    // above: the attachment has to enter the hash as well as the comparison.
    EXPECT_NE(std::hash<PaneID>{}(a.tabs[0].focusedPaneID),
              std::hash<PaneID>{}(b.tabs[0].focusedPaneID));
    EXPECT_EQ(a, TmuxNativeProjection(0, windows, attachment));
}

TEST(TmuxNativeProjection, PaneChangesCompareAgainstTheOtherProjectionsGrids) {
    // Keeps the window 80 columns wide whatever the left width: 30 gives panes of 30 and 49
    // columns with one separator between them.
    const auto two = [](std::int64_t leftWidth) {
        return split(TmuxLayoutAxis::leftRight,
                     {pane(0, 0, 0, leftWidth, 24), pane(1, leftWidth + 1, 0, 79 - leftWidth, 24)});
    };
    const TmuxNativeProjection first(
        0, {window(0, two(40), 0), window(1, pane(2, 0, 0, 80, 24), 2)}, attachment);
    // Pane 0 resized, pane 2's window gone, pane 3 new.
    const TmuxNativeProjection second(
        0, {window(0, two(30), 0), window(4, pane(3, 0, 0, 80, 24), 3)}, attachment);
    using Changes = TmuxNativeProjection::PaneChanges;
    // With nothing to compare against, every pane is new and lands in the second list.
    EXPECT_EQ(first.paneChanges(std::nullopt),
              (Changes{{}, {paneID(0), paneID(1), paneID(2)}, {}}));
    EXPECT_EQ(first.paneChanges(first), (Changes{{paneID(0), paneID(1), paneID(2)}, {}, {}}));
    // Pane 0 went from 40 to 30 columns and pane 1 from 39 to 49, yet both count as retained: the
    // lists compare identifiers, not sizes. The third list names panes found only in the argument.
    EXPECT_EQ(second.paneChanges(first),
              (Changes{{paneID(0), paneID(1)}, {paneID(3)}, {paneID(2)}}));
    // Membership is the other's grids: a projection of another attachment shares nothing.
    const TmuxNativeProjection foreign(0, {window(0, two(40), 0)}, VarekAICore::UUID::random());
    // The foreign projection also has panes numbered 0 and 1, so only the attachment keeps them
    // apart.
    EXPECT_EQ(first.paneChanges(foreign).retained, std::vector<PaneID>{});
}

}  // namespace
