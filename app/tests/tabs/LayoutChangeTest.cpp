// Recorded layout changes on bash panes: summaries, announcements, the undo banner, history
// limits, and panes that went away meanwhile.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>

#include "app/profile/AppDefaults.h"
#include "app/tabs/LayoutCommands.h"
#include "app/tabs/LayoutUndoBanner.h"
#include "app/tabs/TabContentView.h"
#include "app/tests/support/BashPane.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/TestWorkspace.h"
#include "app/widgets/AccessibilityAnnouncer.h"

using OmbryLibrary::LayoutAxis;
using TermMux::SplitDirection;

using namespace Ombry;
using Ombry::Testing::spinUntil;
using OmbryLibrary::LayoutTemplate;

namespace {

struct LayoutChangeTest : ::testing::Test {
    void SetUp() override {
        Ombry::Testing::qtApp();
        Ombry::Testing::useBashPanes();
        AppDefaults::shared().set("pane.titleBar", "never");
        // The lambda holds a pointer to this fixture, and the observer outlives a single test, so
        // TearDown has to clear it. The check on the priority runs for every sentence spoken
        // during a test.
        AccessibilityAnnouncer::observer() = [this](const Announcement& announcement) {
            spoken.push_back(announcement.sentence);
            EXPECT_EQ(announcement.priority, 50);
        };
        tab = TabContentView::open(Ombry::Testing::testTabServices(),
                                                Ombry::Testing::testWorkspace(), {}, {800, 600});
        tab->show();
        a = tab->focused();
    }
    void TearDown() override {
        // Cleared before the tab is deleted, so nothing spoken during that deletion, or by a later
        // test, reaches this fixture's vector.
        AccessibilityAnnouncer::observer() = nullptr;
        delete tab;
    }
    // Three panes: [A | [B / C]].
    void threePanes() {
        // Each split focuses the pane it makes, so the second split divides B and not A. These
        // splits leave the undo history empty, so a test's first recorded change is its first undo
        // step.
        tab->splitFocusedPane(LayoutAxis::horizontal);
        b = tab->focused();
        tab->splitFocusedPane(LayoutAxis::vertical);
        c = tab->focused();
        // The announcements use these names, as in "A swapped with B".
        a->model().customName = "A";
        b->model().customName = "B";
        c->model().customName = "C";
    }
    std::vector<PaneView*> panes() const { return tab->panes(); }

    TabContentView* tab = nullptr;
    PaneView *a = nullptr, *b = nullptr, *c = nullptr;
    // Sentences in the order they were spoken; the tests mostly read the last one.
    std::vector<QString> spoken;
};

}  // namespace

TEST_F(LayoutChangeTest, TemplateSummaryBannerAndUndoOfAPaneThatStays) {
    tab->applyTemplate(LayoutTemplate::twoColumns);
    ASSERT_EQ(panes().size(), 2u);
    EXPECT_EQ(panes()[0], a);
    ASSERT_FALSE(spoken.empty());
    EXPECT_EQ(spoken.back(), "2 Columns layout. 2 panes.");
    ASSERT_TRUE(tab->layoutChanges().undoBanner());
    EXPECT_EQ(tab->layoutChanges().undoBanner()->label()->text(), "Layout changed");
    EXPECT_TRUE(tab->layoutChanges().undoBanner()->timer()->isActive());
    EXPECT_EQ(tab->layoutChanges().undoBanner()->timer()->interval(), 6000);
    EXPECT_EQ(tab->layoutChanges().templateSpawned().count(1), 1u);
    // A bash pane without shell integration is never ended by undo: it stays below.
    PaneView* made = panes()[1];
    tab->layoutChanges().undoBanner()->undoButton()->click();
    EXPECT_EQ(spoken.back(), "Layout change undone. 2 panes.");
    EXPECT_EQ(panes(), (std::vector<PaneView*>{a, made}));
    // The pane list is the same before and after the undo, so the axis is what shows that
    // something happened: the two columns stood side by side, while the kept pane now stands below
    // A.
    EXPECT_EQ(tab->tree().root()->axis, LayoutAxis::vertical);
    EXPECT_FALSE(tab->layoutChanges().undoBanner());
    EXPECT_TRUE(tab->layoutChanges().templateSpawned().empty());
    EXPECT_FALSE(Ombry::Testing::bashOf(made).terminated);
}

// The layout runs [A | [B / C]], then [B | [A / C]] after the swap, then [[B / C] | A] after the
// placing. Descriptions multiply the shares on the way down: B has half of a half, a quarter of
// the tab.
TEST_F(LayoutChangeTest, SwapsPlacingDividersAndDescriptions) {
    threePanes();
    EXPECT_EQ(tab->rearranger().placeDescription(a), "left, half of the tab");
    EXPECT_EQ(tab->rearranger().placeDescription(b), "top right, a quarter of the tab");
    // A request without a neighbour on that side is announced but not recorded.
    tab->rearranger().swapPane(a, SplitDirection::left);
    EXPECT_EQ(spoken.back(), "No pane to the left of A");
    EXPECT_TRUE(tab->layoutHistory().undoStack().empty());
    // Both B and C lie to the right of A; the upper one, B, is the one swapped.
    tab->rearranger().swapPane(a, SplitDirection::right);
    EXPECT_EQ(spoken.back(), "A swapped with B");
    EXPECT_EQ(panes(), (std::vector<PaneView*>{b, a, c}));
    EXPECT_EQ(tab->focused(), a);
    tab->rearranger().placePane(c, b, SplitDirection::down);
    EXPECT_EQ(spoken.back(), "C placed below B. 3 panes.");
    EXPECT_EQ(panes(), (std::vector<PaneView*>{b, c, a}));
    const auto depth = tab->layoutHistory().undoStack().size();
    tab->rearranger().placePane(c, c, SplitDirection::down);  // beside itself: refused
    EXPECT_EQ(tab->layoutHistory().undoStack().size(), depth);
    EXPECT_TRUE(tab->rearranger().moveDivider(a, SplitDirection::left, "Divider moved to the left."));
    // With C taken out and set below B, the root split is even again at 0.5, and one step to the
    // left takes 0.05 from it.
    EXPECT_DOUBLE_EQ(tab->tree().root()->ratio, 0.45);
    tab->rearranger().equalizePanes("Panes equalized.");
    tab->rearranger().equalizePanes("Panes equalized.");
    // Equalizing weighs a split by the panes on each side: two of the three are on the left, so
    // the root gets 2/3 and A keeps a third.
    EXPECT_DOUBLE_EQ(tab->tree().root()->ratio, 2.0 / 3.0);
    // The divider move and both equalizings count, though the second equalizing changes no ratio:
    // a step is recorded even when the layout comes out the same.
    EXPECT_EQ(tab->layoutHistory().undoStack().size(), depth + 3);
    EXPECT_EQ(tab->rearranger().placeDescription(a), "right, a third of the tab");
    // Runs until undo returns false. Five steps are taken back: the swap, the placing and the
    // three after it. The redo below then brings back the oldest of them, the swap, and no more.
    while (tab->layoutChanges().undo()) {
    }
    EXPECT_EQ(panes(), (std::vector<PaneView*>{a, b, c}));
    EXPECT_TRUE(tab->layoutChanges().redo());
    EXPECT_EQ(spoken.back(), "Layout change redone. 3 panes.");
    EXPECT_EQ(panes(), (std::vector<PaneView*>{b, a, c}));
}

TEST_F(LayoutChangeTest, HistoryLimitRedoClearingAndZoom) {
    threePanes();
    // One more change than the history holds, so the oldest is dropped and the count stays at 50.
    for (int i = 0; i < 51; ++i) tab->rearranger().equalizePanes("Panes equalized.");
    EXPECT_EQ(tab->layoutHistory().undoStack().size(), 50u);
    EXPECT_TRUE(tab->layoutChanges().undo());
    EXPECT_EQ(tab->layoutHistory().redoStack().size(), 1u);
    // Both a recorded change and an undo end the zoom. The swap also clears the redo step left by
    // the undo above, so there is nothing to redo afterwards.
    tab->toggleZoom();
    tab->rearranger().swapPane(a, SplitDirection::right);
    EXPECT_EQ(tab->zoomed(), nullptr);
    EXPECT_TRUE(tab->layoutHistory().redoStack().empty());
    EXPECT_FALSE(tab->layoutChanges().redo());
    tab->toggleZoom();
    EXPECT_TRUE(tab->layoutChanges().undo());
    EXPECT_EQ(tab->zoomed(), nullptr);
    EXPECT_EQ(tab->focused(), a);
}

TEST_F(LayoutChangeTest, ClosedPanesCollapseTheirSplitsOnUndo) {
    threePanes();
    // The entry recorded here is the layout before the swap, [A | [B / C]].
    tab->rearranger().swapPane(a, SplitDirection::right);  // [B | [A / C]]
    // Closing a pane is not recorded, so the undo below goes back over the swap. With C gone the
    // split [B / C] collapses to B, which leaves [A | B].
    tab->closePane(c);
    // The condition never holds, so this just runs the event loop for 50 ms, giving work left over
    // from the close time to finish.
    spinUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_TRUE(tab->layoutChanges().undo());
    EXPECT_EQ(panes(), (std::vector<PaneView*>{a, b}));
    EXPECT_EQ(tab->tree().root()->axis, LayoutAxis::horizontal);
    EXPECT_EQ(spoken.back(), "Layout change undone. 2 panes.");
    // Every pane of an entry gone: the layout stays, the step is used up, and redo is offered.
    tab->splitFocusedPane(LayoutAxis::horizontal);
    PaneView* extra = tab->focused();
    // This swap clears the earlier redo step, so the single redo step counted at the end comes
    // from the undo below.
    tab->rearranger().swapPane(extra, SplitDirection::left);
    tab->closePane(a);
    tab->closePane(b);
    spinUntil([] { return false; }, std::chrono::milliseconds(50));
    const auto before = panes();
    // What is left of the entry is the extra pane alone, which is already the whole layout. Undo
    // still returns true and moves the step over to redo.
    EXPECT_TRUE(tab->layoutChanges().undo());
    EXPECT_EQ(panes(), before);
    EXPECT_EQ(tab->layoutHistory().redoStack().size(), 1u);
}

TEST_F(LayoutChangeTest, AMoveToAnotherTabAndBackKeepsThePaneAndMovesFocus) {
    threePanes();
    tab->focus(b, false);
    int emptied = 0;
    tab->onEmpty = [&] { ++emptied; };
    auto* other = TabContentView::open(Ombry::Testing::testTabServices(),
                                       Ombry::Testing::testWorkspace(), {}, {400, 300});
    int otherEmptied = 0;
    other->onEmpty = [&] { ++otherEmptied; };
    PaneView* stranger = other->focused();
    LayoutCommands::movePaneToTab(b, other, stranger, SplitDirection::right);
    // Searched for in the whole list, since the sentence need not be the last one spoken.
    EXPECT_NE(std::find(spoken.begin(), spoken.end(), "B moved to another tab."), spoken.end());
    EXPECT_EQ(b->parentWidget(), other);
    EXPECT_EQ(other->panes(), (std::vector<PaneView*>{stranger, b}));
    EXPECT_EQ(tab->focused(), a);  // the left neighbour first
    EXPECT_EQ(other->focused(), b);
    EXPECT_FALSE(Ombry::Testing::bashOf(b).terminated);
    // The tab the pane leaves records the move; the tab it enters does not. Moving B back below
    // therefore adds a step to the other tab.
    EXPECT_EQ(tab->layoutHistory().undoStack().size(), 1u);
    EXPECT_TRUE(other->layoutHistory().undoStack().empty());
    // The first tab is [A | C] by now, so placing B above C restores [A | [B / C]].
    LayoutCommands::movePaneToTab(b, tab, c, SplitDirection::up);
    EXPECT_EQ(panes(), (std::vector<PaneView*>{a, b, c}));
    EXPECT_EQ(tab->focused(), b);
    EXPECT_EQ(other->panes(), std::vector<PaneView*>{stranger});
    LayoutCommands::movePaneToTab(b, tab, c, SplitDirection::up);  // already here: nothing
    EXPECT_EQ(panes().size(), 3u);

    // A tab's last pane moves unrecorded, and its tab is left for its window to close.
    ASSERT_EQ(other->layoutHistory().undoStack().size(), 1u);  // b leaving it
    LayoutCommands::movePaneToTab(stranger, tab, c, SplitDirection::down);
    EXPECT_EQ(otherEmptied, 1);
    EXPECT_EQ(other->layoutHistory().undoStack().size(), 1u);
    EXPECT_EQ(stranger->parentWidget(), tab);
    EXPECT_EQ(panes().size(), 4u);
    // The stranger belongs to the first tab by now, so deleting the tab it came from must not end
    // its shell.
    delete other;
    EXPECT_FALSE(Ombry::Testing::bashOf(stranger).terminated);
    EXPECT_EQ(emptied, 0);
}

TEST_F(LayoutChangeTest, TheBannerTakesTheUndoKeyOnlyWhileItShows) {
    threePanes();
    tab->rearranger().swapPane(a, SplitDirection::right);
    ASSERT_TRUE(tab->layoutChanges().undoBanner());
    // sendEvent delivers the event before it returns, so an event on the stack will do.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QApplication::sendEvent(a->surface(), &press);
    EXPECT_EQ(panes(), (std::vector<PaneView*>{a, b, c}));
    EXPECT_EQ(spoken.back(), "Layout change undone. 3 panes.");
    EXPECT_FALSE(tab->layoutChanges().undoBanner());
    // Without a banner the key is not taken.
    QKeyEvent again(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QApplication::sendEvent(a->surface(), &again);
    EXPECT_EQ(tab->layoutHistory().redoStack().size(), 1u);
    // A second change reuses the banner and restarts its six seconds.
    tab->rearranger().swapPane(a, SplitDirection::right);
    auto* shown = tab->layoutChanges().undoBanner();
    // After this second about five of the six seconds remain. A restarted timer shows more than
    // that, while one left running could only show less.
    spinUntil([] { return false; }, std::chrono::milliseconds(1000));
    const int remaining = shown->timer()->remainingTime();
    tab->rearranger().swapPane(a, SplitDirection::left);
    EXPECT_EQ(tab->layoutChanges().undoBanner(), shown);
    EXPECT_GT(shown->timer()->remainingTime(), remaining);
    // Arrange mode: a recorded change removes the banner and shows none.
    tab->isArranging = true;
    // The swap before put A back on the left, so there is a neighbour to the right and the change
    // really is recorded.
    tab->rearranger().swapPane(a, SplitDirection::right);
    EXPECT_FALSE(tab->layoutChanges().undoBanner());
}
