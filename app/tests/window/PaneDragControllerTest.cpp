// The pane drag's size rule as a table, and its targets, overlays, sentences and drops on panes
// without programs in two windows, driven through the controller's pointer entry points.
#include <gtest/gtest.h>

#include "app/arrange/DropZoneOverlay.h"
#include "app/profile/AppDefaults.h"
#include "app/tabgroup/TabGroupWindow.h"
#include "app/tests/support/AllTerminalWindows.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/StubPaneSession.h"
#include "app/tests/support/TestPanes.h"
#include "app/tests/support/TestWorkspace.h"
#include "app/widgets/AccessibilityAnnouncer.h"
#include "app/window/PaneDragController.h"
#include "app/window/TerminalWindowPanes.h"

using namespace Ombry;

TEST(PaneDragControllerFitsTest, EveryLeafKeepsTwentyColumnsAndFiveRows) {
    const QSizeF cell{8, 16};
    // 20 columns need 28 + 160 points; 5 rows need 20 + 80 (+ 26 with title bars).
    const struct {
        std::vector<QSizeF> leaves;
        double titleBar;
        bool fits;
    } cases[] = {
        {{{188, 100}}, 0, true},
        {{{187.9, 100}}, 0, false},
        {{{188, 99.9}}, 0, false},
        {{{188, 126}}, 26, true},
        {{{188, 125}}, 26, false},
        {{{400, 300}, {100, 300}}, 0, false},  // one narrow leaf decides
        {{}, 0, true},
    };
    // The limits are inclusive: a leaf of exactly 188 by 100 fits, while a tenth of a point less
    // in either direction does not. A title bar adds to the height needed, 100 + 26 = 126. An
    // empty list fits because no leaf can fail.
    for (const auto& c : cases)
        EXPECT_EQ(PaneDragController::fits(c.leaves, cell, c.titleBar), c.fits);
    // A leaf of 1 by 1 would fail with any real cell, so this passes only because the zero width
    // switches the rule off, even though the height is given.
    EXPECT_TRUE(PaneDragController::fits({{1, 1}}, {0, 16}, 0));  // no cell size: allowed
}

namespace {

// Window 1 holds panes A and B side by side, and window 2 holds C alone. The tests steer a
// controller with screen points and read the result from the overlays, the spoken sentences and
// the pane order of both tabs.
struct PaneDragControllerTest : ::testing::Test {
    void SetUp() override {
        Ombry::Testing::qtApp();
        AppDefaults::shared().set("pane.titleBar", "never");
        // The stub sessions must be in place before the first tab opens, since opening a tab
        // already makes a pane.
        Ombry::Testing::useSessionPanes([](const PaneLaunchRequest&) {
            return std::make_shared<Ombry::Testing::StubPaneSession>();
        });
        // The observer is global and captures this fixture, so TearDown has to clear it before the
        // fixture is gone.
        AccessibilityAnnouncer::observer() = [this](const Announcement& announcement) {
            spoken.push_back(announcement.sentence);
        };
        tab1 = TabContentView::open(Ombry::Testing::testTabServices(),
                                    Ombry::Testing::testWorkspace(), {}, {960, 600});
        tab1->splitFocusedPane(OmbryLibrary::LayoutAxis::horizontal);
        a = tab1->panes()[0];
        b = tab1->panes()[1];
        a->model().customName = "A";
        b->model().customName = "B";
        window1 = TerminalWindow::make(tab1, QSize(960, 600));
        window1->makeKeyAndOrderFront();
        window1->tabGroup()->move(0, 0);
        tab2 = TabContentView::open(Ombry::Testing::testTabServices(),
                                    Ombry::Testing::testWorkspace(), {}, {600, 400});
        c = tab2->focused();
        c->model().customName = "C";
        window2 = TerminalWindow::make(tab2, QSize(600, 400));
        window2->makeKeyAndOrderFront();
        // Window 1 spans x from 0 to 960 and this one starts at 1300, so they do not overlap and a
        // point belongs to one window at most. The point (5000, 5000) used below lies outside
        // both.
        window2->tabGroup()->move(1300, 0);
        Ombry::Testing::spinFor(std::chrono::milliseconds(20));
    }
    void TearDown() override {
        // A test that stopped early may leave its drag running; it is ended while the panes and
        // windows it refers to still exist.
        if (auto* drag = drags.current()) drag->cancel();
        AccessibilityAnnouncer::observer() = nullptr;
        // Goes through every terminal window rather than the two made in SetUp, because a drop can
        // open another.
        for (auto* window : Ombry::Testing::allTerminalWindows()) window->close();
        Ombry::Testing::spinFor(std::chrono::milliseconds(0));
    }
    // A point in a pane's slot, as a fraction of its width and height, on the screen.
    QPoint at(TabContentView* tab, PaneView* pane, double fx, double fy) {
        // The slot is in the tab's coordinates and is mapped to the screen afterwards. With a slot
        // starting at x = 100 and 200 wide, fx = 0.9 gives 100 + 180 = 280 before the mapping.
        const QRectF slot = PaneDragController::frame(pane, tab);
        return tab->mapToGlobal(
            QPoint(int(slot.x() + fx * slot.width()), int(slot.y() + fy * slot.height())));
    }

    TabContentView *tab1 = nullptr, *tab2 = nullptr;
    TerminalWindow *window1 = nullptr, *window2 = nullptr;
    PaneView *a = nullptr, *b = nullptr, *c = nullptr;
    std::vector<QString> spoken;
    TerminalWindowPanes openPanes{Ombry::Testing::testWorkspace()};
    // Shared by all controllers of a test; its current() names the running drag and is null once
    // that drag has ended.
    PaneDragController::Running drags;
};

}  // namespace

TEST_F(PaneDragControllerTest, TargetsOverlaysAndSentencesFollowThePointer) {
    auto* drag = new PaneDragController(a, tab1, drags, openPanes);
    drag->run();
    ASSERT_EQ(drags.current(), drag);
    EXPECT_EQ(spoken.back(), "Dragging A. Escape cancels.");
    DropZoneOverlay* origin = drag->overlay(tab1);
    ASSERT_TRUE(origin);
    // The placeholder covers the slot the dragged pane came from, and is separate from the preview
    // of where it would land.
    EXPECT_EQ(origin->placeholder, PaneDragController::frame(a, tab1));
    ASSERT_TRUE(drag->thumbnail());
    EXPECT_GE(drag->thumbnail()->width(), 140);
    EXPECT_LE(drag->thumbnail()->width(), 260);

    // At 0.9 of the width the pointer is in B's right band, so the preview is the right half of
    // B's slot: it starts at the centre and keeps the full height.
    drag->update(at(tab1, b, 0.9, 0.5));
    const QRectF slotB = PaneDragController::frame(b, tab1);
    EXPECT_EQ(origin->preview,
              QRectF(slotB.center().x(), slotB.y(), slotB.width() / 2, slotB.height()));
    EXPECT_FALSE(origin->refused);
    EXPECT_EQ(origin->label, QString::fromUtf8("Place to the right of \u201CB\u201D"));
    EXPECT_EQ(spoken.back(), QString::fromUtf8("Place to the right of \u201CB\u201D"));
    const auto count = spoken.size();
    drag->update(at(tab1, b, 0.92, 0.5));  // the same target: nothing new is said
    EXPECT_EQ(spoken.size(), count);

    drag->update(at(tab2, c, 0.5, 0.5));
    // Each tab has its own overlay, so moving to the other window must clear the preview on the
    // first. C is alone in its tab, which is why the swap preview fills the whole tab.
    EXPECT_FALSE(origin->preview);
    ASSERT_TRUE(drag->overlay(tab2));
    EXPECT_EQ(drag->overlay(tab2)->preview, QRectF(tab2->rect()));
    EXPECT_EQ(spoken.back(), QString::fromUtf8("Swap with \u201CC\u201D"));

    drag->update(at(tab1, a, 0.5, 0.5));  // over itself: no target, nothing said
    EXPECT_EQ(drag->currentTarget().kind, PaneDragController::Target::Kind::none);
    EXPECT_FALSE(drag->overlay(tab2)->preview);
    drag->update(QPoint(5000, 5000));
    EXPECT_EQ(spoken.back(), "New window");

    // Cancelling gets rid of the overlay, so the plain pointer must not be used after it. The
    // QPointer shows when the overlay is gone, which may take a turn of the event loop.
    QPointer<DropZoneOverlay> weakOverlay(origin);
    drag->cancel();
    EXPECT_EQ(spoken.back(), "Move cancelled.");
    EXPECT_FALSE(drags.current());
    EXPECT_TRUE(Ombry::Testing::spinUntil([&] { return !weakOverlay; }));
    EXPECT_EQ(tab1->panes(), (std::vector<PaneView*>{a, b}));
}

// The three drops build on each other: every block starts from the pane order the one before it
// left. The braces destroy each controller before the next one is made with the same running-drag
// record.
TEST_F(PaneDragControllerTest, DropsPlaceBesideSwapAcrossTabsAndMoveToANewWindow) {
    {
        PaneDragController drag(a, tab1, drags, openPanes);
        drag.drop(at(tab1, b, 0.5, 0.95));  // B's bottom band: A goes below B
    }
    // The drop turns the side-by-side pair A, B into a stack with B on top, so both the order and
    // the axis of the root change. The moved pane has the focus.
    EXPECT_EQ(tab1->panes(), (std::vector<PaneView*>{b, a}));
    EXPECT_EQ(tab1->tree().root()->axis, OmbryLibrary::LayoutAxis::vertical);
    EXPECT_EQ(tab1->focused(), a);
    {
        PaneDragController drag(a, tab1, drags, openPanes);
        drag.drop(at(tab2, c, 0.5, 0.5));  // C's centre in the other window: they swap
    }
    // In a swap each pane takes the other's place: C becomes second in tab 1, where A was, and A
    // is alone in tab 2.
    EXPECT_EQ(tab1->panes(), (std::vector<PaneView*>{b, c}));
    EXPECT_EQ(tab2->panes(), (std::vector<PaneView*>{a}));
    // Counted just before the drop, so the check below measures only the window that this drop
    // adds.
    const auto windows = Ombry::Testing::allTerminalWindows().size();
    {
        PaneDragController drag(c, tab1, drags, openPanes);
        drag.drop(QPoint(5000, 5000));  // outside every window
    }
    EXPECT_EQ(Ombry::Testing::allTerminalWindows().size(), windows + 1);
    EXPECT_EQ(tab1->panes(), (std::vector<PaneView*>{b}));
}
