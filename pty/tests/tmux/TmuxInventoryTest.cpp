/*
 * Builds an inventory from two listings, one row per window and one row per pane, and checks
 * either its contents or the failure it ends in. Small builders write the rows, with correct
 * layout checksums, so that a case can break one rule and leave the others intact. The table pairs
 * a window list with a pane list, and failureOf turns the thrown failure into a value to compare.
 * Many cases also fix the order of the checks, by holding two faults and naming the one that must
 * win.
 */
#include "pty/tmux/TmuxInventory.h"

#include <gtest/gtest.h>

#include "pty/tests/support/TmuxTestSupport.h"

namespace {

using TermPTY::TmuxInventory;
using TermPTY::TmuxLayout;
using Case = TermPTY::TmuxInventoryFailureCase;
using LayoutCase = TermPTY::TmuxLayoutFailureCase;
using namespace TermPTY::Testing::Tmux;

// Rows as tmux 3.3a wrote them for a session with a zoomed window of three panes and a window of
// two stacked panes, with pane-border-status on (captured in fixtures/lines-session.bin).
const std::string realWindows =
    "@0 d67e,80x24,0,0{40x24,0,0,0,39x24,41,0[39x12,41,0,1,39x11,41,13,2]} b25d,80x24,0,0,0 -Z\n"
    "@1 41a3,80x24,0,0[80x12,0,0,3,80x11,0,13,4] 41a3,80x24,0,0[80x12,0,0,3,80x11,0,13,4] *\n";
// Each row holds the window, the pane, the columns, the rows and whether the pane is active in its
// window. Pane %1 has 11 rows in a frame 12 high, where the border status takes one, while %2 has
// 11 rows in a frame of 11.
const std::string realPanes =
    "@0 %0 80 23 1\n@0 %1 39 11 0\n@0 %2 39 11 0\n@1 %3 80 11 0\n@1 %4 80 11 1\n";

// A window row whose layouts are the given tree texts.
std::string windowRow(const std::string& id, const std::string& tree, const std::string& flags,
                      const std::string& visibleTree = "") {
    // The fields are the ID, the full layout, the visible layout and the flags. An empty
    // visibleTree repeats the full layout, as for a window that is not zoomed. With empty flags
    // the space before them remains, so the row still has four fields, the last one empty.
    return id + " " + withChecksum(tree) + " " + withChecksum(visibleTree.empty() ? tree : visibleTree) +
           " " + flags + "\n";
}

// A window of one pane with the pane's number equal to the window's.
std::string singleWindow(int id, const std::string& flags, int width = 80, int height = 24) {
    return windowRow("@" + std::to_string(id),
                     std::to_string(width) + "x" + std::to_string(height) + ",0,0," + std::to_string(id),
                     flags);
}

// The pane that goes with singleWindow of the same number: it is active, and its grid equals the
// window's frame when both get the same size.
std::string singlePane(int id, int width = 80, int height = 24) {
    return "@" + std::to_string(id) + " %" + std::to_string(id) + " " + std::to_string(width) + " " +
           std::to_string(height) + " 1\n";
}

// Window @0 split into `panes` one-column panes of five rows.
std::string manyPanesWindow(int panes) {
    // Each pane takes one column and each gap between two panes another, so n panes need 2n - 1
    // columns. For 64 panes that is 127, with the last pane at column 126.
    std::string tree = std::to_string(2 * panes - 1) + "x5,0,0{";
    for (int index = 0; index < panes; ++index) {
        // The std::string is needed because two character pointers cannot be added. Pane numbers
        // equal their index, matching the rows that manyPanes writes.
        tree += (index ? "," : "") + std::string("1x5,") + std::to_string(2 * index) + ",0," +
                std::to_string(index);
    }
    return windowRow("@0", tree + "}", "*");
}

std::string manyPanes(int panes) {
    std::string rows;
    // Only pane 0 is active, since a window must have exactly one active pane.
    for (int index = 0; index < panes; ++index) {
        rows += "@0 %" + std::to_string(index) + " 1 5 " + (index == 0 ? "1" : "0") + "\n";
    }
    return rows;
}

template <typename Make>
std::string repeated(int count, Make make) {
    std::string rows;
    // The index is passed on so that each row can have its own ID; equal rows would fail as
    // repeated windows and hide the limit under test.
    for (int index = 0; index < count; ++index) rows += make(index);
    return rows;
}

// Returns the whole failure and not just its case, so a layout error is compared together with the
// layout's own case. An empty result means that the inventory was built. Exceptions of other types
// pass through and fail the test.
std::optional<TmuxInventory::Failure> failureOf(const std::string& windows, const std::string& panes) {
    try {
        TmuxInventory::make(bytes(windows), bytes(panes));
    } catch (const TmuxInventory::Failure& failure) {
        return failure;
    }
    return std::nullopt;
}

TEST(TmuxInventory, ReadsTmuxRowsWithZoomAndBorderStatus) {
    const auto inventory = TmuxInventory::make(bytes(realWindows), bytes(realPanes));
    // The "*" flag marks the active window, and it stands on @1. Window @0 carries "-Z", so it is
    // zoomed without being active.
    EXPECT_EQ(inventory.activeWindowID, 1u);
    ASSERT_EQ(inventory.windows.size(), 2u);
    const auto& zoomed = inventory.windows[0];
    EXPECT_EQ(zoomed.id, 0u);
    EXPECT_EQ(zoomed.activePaneID, 0u);
    EXPECT_EQ(zoomed.visibleLayout, TmuxLayout(TmuxLayout::Pane{0, {0, 0, 80, 24}}));
    // The grids cover all three panes of the window, though the visible layout shows only pane 0.
    // That pane reports the zoomed size of 80 columns and not the 40 it has in the full layout.
    const std::map<std::uint32_t, TermPTY::SessionTransportSize> zoomedGrids = {
        {0, {80, 23, 0, 0}}, {1, {39, 11, 0, 0}}, {2, {39, 11, 0, 0}}};
    EXPECT_EQ(zoomed.grids, zoomedGrids);
    const auto& stacked = inventory.windows[1];
    EXPECT_EQ(stacked.activePaneID, 4u);
    EXPECT_EQ(stacked.layout, stacked.visibleLayout);
    EXPECT_EQ(stacked.grids.size(), 2u);
}

// Two listings and the failure they must end in; an empty failure means that they must be
// accepted.
struct InventoryCase {
    const char* name;
    std::string windows;
    std::string panes;
    std::optional<TmuxInventory::Failure> failure;
};

void PrintTo(const InventoryCase& c, std::ostream* out) { *out << c.name; }

class InventoryRows : public testing::TestWithParam<InventoryCase> {};

TEST_P(InventoryRows, BuildOrFailWithTheirCase) {
    EXPECT_EQ(failureOf(GetParam().windows, GetParam().panes), GetParam().failure);
}

// These shared values must stay above the table, which copies them while it is being built. This
// one stands for a window row that cannot be read on its own, whatever the pane list says.
const TmuxInventory::Failure malformedWindow(Case::malformedWindowRow);
// Reading a pane row comes before judging its size: "0 999" has a zero width and too many rows,
// and the zero decides. An empty pane list is malformed as well.
const TmuxInventory::Failure malformedPane(Case::malformedPaneRow);
// For rows that can be read but contradict each other: a pane whose window is not listed, a layout
// naming other panes than the rows do, or a count of active windows or panes other than one.
const TmuxInventory::Failure inconsistent(Case::inconsistentTopology);
// The cases put the limits at 12 windows, 64 panes and a frame of 512x256. Two full panes use up
// the cell budget of 262,144, so a third pane of a single cell is one too many.
const TmuxInventory::Failure overLimit(Case::limitExceeded);

// Byte size is judged before the rows, so a list swollen by 65,536 "x" is over the limit and not
// malformed. The 65th pane has no place in the layout, yet the count decides first. A missing
// active window is reported only after all rows are read, so the unknown flag "?" in a later row
// wins. A grid may be one row or one column smaller than its frame: 23 rows in 24 pass, 22 do not,
// and 81 columns in 80 do not. When zoomed, the active pane is measured against the visible frame.
const InventoryCase inventoryCases[] = {
    {"EmptyWindowList", "", singlePane(0), malformedWindow},
    {"WindowListUnended", singleWindow(0, "*").substr(0, singleWindow(0, "*").size() - 1), singlePane(0),
     malformedWindow},
    {"WindowListOnlyLineFeed", "\n", singlePane(0), malformedWindow},
    {"EmptyRowBetween", singleWindow(0, "*") + "\n" + singleWindow(1, ""), singlePane(0) + singlePane(1),
     malformedWindow},
    {"TwelveWindows", repeated(12, [](int i) { return singleWindow(i, i ? "" : "*", 10, 10); }),
     repeated(12, [](int i) { return singlePane(i, 10, 10); }), std::nullopt},
    {"ThirteenWindows", repeated(13, [](int i) { return singleWindow(i, i ? "" : "*", 10, 10); }),
     repeated(13, [](int i) { return singlePane(i, 10, 10); }), overLimit},
    {"WindowListOverBytes", singleWindow(0, "*") + std::string(65536, 'x') + "\n", singlePane(0), overLimit},
    {"PaneListOverBytes", singleWindow(0, "*"), singlePane(0) + std::string(8192, 'x') + "\n", overLimit},
    {"SixtyFourPanes", manyPanesWindow(64), manyPanes(64), std::nullopt},
    {"SixtyFivePanes", manyPanesWindow(64), manyPanes(65), overLimit},
    {"EmptyFlagsValid", singleWindow(0, "*") + singleWindow(1, ""), singlePane(0) + singlePane(1),
     std::nullopt},
    {"AllFlagsOnce", singleWindow(0, "*") + singleWindow(1, "#!~-MO"), singlePane(0) + singlePane(1),
     std::nullopt},
    {"RepeatedFlag", singleWindow(0, "**"), singlePane(0), malformedWindow},
    {"UnknownFlag", singleWindow(0, "*x"), singlePane(0), malformedWindow},
    {"FifthField", "@0 b25d,80x24,0,0,0 b25d,80x24,0,0,0 * extra\n", singlePane(0), malformedWindow},
    {"ThreeFields", "@0 b25d,80x24,0,0,0 *\n", singlePane(0), malformedWindow},
    {"WindowLeadingZeros", windowRow("@007", "80x24,0,0,7", "*"), singlePane(7), std::nullopt},
    {"WindowNoDigits", windowRow("@", "80x24,0,0,0", "*"), singlePane(0), malformedWindow},
    {"WindowSigned", windowRow("@-1", "80x24,0,0,0", "*"), singlePane(0), malformedWindow},
    {"WindowPast32Bits", windowRow("@4294967296", "80x24,0,0,0", "*"), singlePane(0), malformedWindow},
    {"WindowElevenDigits", windowRow("@00000000001", "80x24,0,0,1", "*"), singlePane(1), malformedWindow},
    {"TwoActiveWindows", singleWindow(0, "*") + singleWindow(1, "*"), singlePane(0) + singlePane(1),
     inconsistent},
    {"NoActiveWindow", singleWindow(0, "") + singleWindow(1, ""), singlePane(0) + singlePane(1), inconsistent},
    {"NoActiveCheckedAfterEveryRow", singleWindow(0, "") + singleWindow(1, "?"), singlePane(0),
     malformedWindow},
    {"RepeatedWindow", singleWindow(0, "*") + singleWindow(0, ""), singlePane(0), inconsistent},
    {"LayoutChecksumWrong", "@0 b25d,80x24,0,0,1 b25d,80x24,0,0,1 *\n", singlePane(1),
     TmuxInventory::Failure(TmuxLayout::Failure(LayoutCase::checksumMismatch))},
    {"VisibleLayoutFails", "@0 b25d,80x24,0,0,0 {x *\n", singlePane(0),
     TmuxInventory::Failure(TmuxLayout::Failure(LayoutCase::unsupportedFormat))},
    {"RootTooWide", singleWindow(0, "*", 513, 10), singlePane(0, 513, 10), overLimit},
    {"RootTooHigh", singleWindow(0, "*", 10, 257), singlePane(0, 10, 257), overLimit},
    {"TwoFullPanesFillTheBudget", singleWindow(0, "*", 512, 256) + singleWindow(1, "", 512, 256),
     singlePane(0, 512, 256) + singlePane(1, 512, 256), std::nullopt},
    {"ThirdPanePastTheBudget",
     singleWindow(0, "*", 512, 256) + singleWindow(1, "", 512, 256) + singleWindow(2, "", 1, 1),
     singlePane(0, 512, 256) + singlePane(1, 512, 256) + singlePane(2, 1, 1), overLimit},
    {"PaneOfUnknownWindow", singleWindow(0, "*"), singlePane(0) + "@9 %9 80 24 1\n", inconsistent},
    {"PaneRepeatedInOtherWindow", singleWindow(0, "*") + singleWindow(1, ""),
     singlePane(0) + "@1 %0 80 24 1\n", inconsistent},
    {"ZeroWidthBeforeLimits", singleWindow(0, "*"), "@0 %0 0 999 1\n", malformedPane},
    {"ZeroHeight", singleWindow(0, "*"), "@0 %0 80 0 1\n", malformedPane},
    {"PaneTooWide", singleWindow(0, "*"), "@0 %0 513 24 1\n", overLimit},
    {"PaneActiveNotBinary", singleWindow(0, "*"), "@0 %0 80 24 2\n", malformedPane},
    {"PaneActiveTwoBytes", singleWindow(0, "*"), "@0 %0 80 24 10\n", malformedPane},
    {"PaneSixFields", singleWindow(0, "*"), "@0 %0 80 24 1 x\n", malformedPane},
    {"PaneIDWithoutPercent", singleWindow(0, "*"), "@0 0 80 24 1\n", malformedPane},
    {"EmptyPaneList", singleWindow(0, "*"), "", malformedPane},
    {"FrameOneRowTaller", singleWindow(0, "*"), singlePane(0, 80, 23), std::nullopt},
    {"FrameTwoRowsTaller", singleWindow(0, "*"), singlePane(0, 80, 22), inconsistent},
    {"FrameWider", singleWindow(0, "*"), singlePane(0, 79, 24), std::nullopt},
    {"FrameNarrower", singleWindow(0, "*"), singlePane(0, 81, 24), inconsistent},
    {"WindowWithoutPanes", singleWindow(0, "*") + singleWindow(1, ""), singlePane(0), inconsistent},
    {"TwoActivePanes", windowRow("@0", "80x24,0,0{40x24,0,0,1,39x24,41,0,2}", "*"),
     "@0 %1 40 24 1\n@0 %2 39 24 1\n", inconsistent},
    {"NoActivePane", singleWindow(0, "*"), "@0 %0 80 24 0\n", inconsistent},
    {"UnzoomedVisibleDiffers",
     windowRow("@0", "80x24,0,0{40x24,0,0,1,39x24,41,0,2}", "*", "80x24,0,0,1"),
     "@0 %1 40 24 1\n@0 %2 39 24 0\n", inconsistent},
    {"ZoomedSinglePane", singleWindow(0, "*Z"), singlePane(0), inconsistent},
    {"ZoomedOnInactivePane",
     windowRow("@0", "80x24,0,0{40x24,0,0,1,39x24,41,0,2}", "*Z", "80x24,0,0,2"),
     "@0 %1 80 24 1\n@0 %2 39 24 0\n", inconsistent},
    {"ZoomedNotFullFrame",
     windowRow("@0", "80x24,0,0{40x24,0,0,1,39x24,41,0,2}", "*Z", "40x24,0,0,1"),
     "@0 %1 40 24 1\n@0 %2 39 24 0\n", inconsistent},
    {"ZoomedActiveReportsFullSize",
     windowRow("@0", "80x24,0,0{40x24,0,0,1,39x24,41,0,2}", "*Z", "80x24,0,0,1"),
     "@0 %1 80 24 1\n@0 %2 39 24 0\n", std::nullopt},
    {"LayoutOmitsPaneRow", singleWindow(0, "*"), singlePane(0) + "@0 %5 80 24 0\n", inconsistent},
    {"LayoutNamesMissingPane", windowRow("@0", "80x24,0,0{40x24,0,0,1,39x24,41,0,2}", "*"),
     "@0 %1 40 24 1\n", inconsistent},
};

// The copied rows become one test each, so a broken row fails by itself and under its own name.
INSTANTIATE_TEST_SUITE_P(Table, InventoryRows, testing::ValuesIn(inventoryCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
