// Archived tabs and windows restored as windows and tab groups, on panes without programs:
// order and selection, grouping refusals, failures that leave nothing open, and positions
// outside the archived layout.
#include <gtest/gtest.h>

#include "app/tabgroup/TabGroupWindow.h"
#include "app/tabs/TabContentView.h"
#include "app/tests/support/AllTerminalWindows.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/RecordingWindowRegistry.h"
#include "app/tests/support/StubPaneSession.h"
#include "app/tests/support/TestPanes.h"
#include "app/tests/support/TestWorkspace.h"
#include "app/window/SavedLayouts.h"
#include "app/window/TerminalWindow.h"

using namespace Ombry;
using OmbryLibrary::LayoutAxis;
using Shape = OmbryLibrary::LayoutShape<PaneSpec>;

namespace {

// Builds a chain in which the second side of each split holds the rest: panes(3) is a leaf beside
// a split of two leaves. A count of 1 or less gives a single leaf.
Shape panes(int count) {
    Shape shape = Shape::leaf(PaneSpec{});
    for (int i = 1; i < count; ++i)
        shape = Shape::split(LayoutAxis::horizontal, 0.5, Shape::leaf(PaneSpec{}), shape);
    return shape;
}

struct ArchivedLayoutsTest : ::testing::Test {
    void SetUp() override {
        Ombry::Testing::qtApp();
        // Windows that already exist are counted first, so tests compare against before + n rather
        // than an absolute number.
        before = Ombry::Testing::allTerminalWindows().size();
        useStubs();
    }
    void TearDown() override {
        for (auto* window : Ombry::Testing::allTerminalWindows()) window->close();
        Ombry::Testing::spinFor(std::chrono::milliseconds(0));
    }
    // failAt: the pane count at which making a pane throws instead.
    void useStubs(std::optional<int> failAt = std::nullopt) {
        // Replaces the pane factory, so a test can call useStubs() again to override the one from
        // SetUp. The factory captures the fixture and must not be used after it is gone.
        Ombry::Testing::useSessionPanes([this, failAt](const PaneLaunchRequest&) {
            // The counter moves only when failAt is set. With failAt 3, two panes are made and the
            // third call throws before a session is stored.
            if (failAt && ++made == *failAt)
                throw TabContentView::Failure(TabContentView::FailureCase::rendererUnavailable);
            auto session = std::make_shared<Ombry::Testing::StubPaneSession>();
            sessions.push_back(session);
            return session;
        });
    }
    // Opens a window without passing it to the registry. The first pane comes with the tab, so
    // count - 1 splits are made.
    static TerminalWindow* lone(int count = 1) {
        auto* window = TerminalWindow::make(TabContentView::open(
            Ombry::Testing::testTabServices(), Ombry::Testing::testWorkspace(), {}, {800, 600}));
        for (int i = 1; i < count; ++i) window->content()->splitFocusedPane(LayoutAxis::vertical);
        return window;
    }

    // Keeps the restored windows, as the application's delegate does.
    Ombry::Testing::RecordingWindowRegistry windows;
    qsizetype before = 0;
    int made = 0;
    // Weak pointers let a test see when a session has been released, without keeping it alive.
    std::vector<std::weak_ptr<Ombry::Testing::StubPaneSession>> sessions;
};

TEST_F(ArchivedLayoutsTest, TabLayoutOpensAsAWindowWithItsPaneFocused) {
    // Pane positions start at 0, so 2 names the last of three panes.
    TerminalWindow* window = SavedLayouts::openTabLayoutWindow(
        panes(3), 2, Ombry::Testing::testTabServices(), Ombry::Testing::testWorkspace(), &windows);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(windows.added, std::vector<TerminalWindow*>{window});
    const auto shown = window->content()->panes();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(window->content()->focused(), shown[2]);
    EXPECT_EQ(window->tabbedWindows().size(), 1);
}

TEST_F(ArchivedLayoutsTest, WindowLayoutKeepsTabOrderAndSelection) {
    // The tabs have one, two and three panes, so each can be recognised by its pane count when the
    // order is checked. Selecting 1 picks the middle tab, which neither a default to the first nor
    // to the last would satisfy.
    SavedLayouts::openWindowLayout({panes(1), panes(2), panes(3)}, 1,
                                   Ombry::Testing::testTabServices(),
                                   Ombry::Testing::testWorkspace(), &windows);
    const auto open = Ombry::Testing::allTerminalWindows();
    ASSERT_EQ(open.size(), before + 3);
    TabGroupWindow* group = open.front()->tabGroup();
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->windows().size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(qobject_cast<TerminalWindow*>(group->windows()[i])->content()->panes().size(),
                  std::size_t(i + 1));
    EXPECT_EQ(group->selectedWindow(), group->windows()[1]);
    // The registry keeps them in tab order.
    ASSERT_EQ(windows.added.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(windows.added[std::size_t(i)], group->windows()[i]);

    // One tab: one window, no grouping.
    SavedLayouts::openWindowLayout({panes(2)}, 0, Ombry::Testing::testTabServices(),
                                   Ombry::Testing::testWorkspace(), &windows);
    // The three windows from above are still open, so the fourth makes before + 4.
    EXPECT_EQ(Ombry::Testing::allTerminalWindows().size(), before + 4);
    EXPECT_EQ(windows.added.size(), 4u);
}

TEST_F(ArchivedLayoutsTest, GroupingRefusesForeignGroupsAndAbsentSelection) {
    TerminalWindow* first = lone();
    TerminalWindow* stranger = lone();
    // first now shares a group with a window that is not in the list passed below, which is the
    // reason for the refusal.
    first->addTabbedWindow(stranger, TabbedWindow::Order::above);
    TerminalWindow* second = lone();
    try {
        SavedLayouts::groupWindows({first, second}, first);
        FAIL() << "grouped into a group holding another window";
    } catch (const WindowLayoutFailure& failure) {
        EXPECT_EQ(failure.failureCase(), WindowLayoutFailureCase::unavailableTabGroup);
        EXPECT_STREQ(failure.what(), "The new window could not be restored.");
    }
    // The window to select must be in the list: first is not among {second}, and an empty list
    // cannot contain any selection. A single window that selects itself is accepted.
    EXPECT_THROW(SavedLayouts::groupWindows({second}, first), WindowLayoutFailure);
    EXPECT_THROW(SavedLayouts::groupWindows({}, nullptr), WindowLayoutFailure);
    EXPECT_NO_THROW(SavedLayouts::groupWindows({second}, second));
    second->close();
}

TEST_F(ArchivedLayoutsTest, SecondTabFailingLeavesNoWindowAndEndsTheFirst) {
    // The first tab uses up two panes, so the third call, the second tab's first pane, is the one
    // that throws.
    useStubs(3);
    EXPECT_THROW(
        SavedLayouts::openWindowLayout({panes(2), panes(2)}, 0, Ombry::Testing::testTabServices(),
                                       Ombry::Testing::testWorkspace(), &windows),
        TabContentView::Failure);
    EXPECT_EQ(Ombry::Testing::allTerminalWindows().size(), before);
    // The first tab had been built in full, yet it must not reach the registry: windows are handed
    // over only when all tabs succeed.
    EXPECT_TRUE(windows.added.empty());
    ASSERT_EQ(sessions.size(), 2u);
    // Both of the first tab's sessions must be released. This is polled because the release may
    // come after the exception.
    EXPECT_TRUE(
        Ombry::Testing::spinUntil([&] { return sessions[0].expired() && sessions[1].expired(); }));
}

TEST_F(ArchivedLayoutsTest, PositionsOutsideTheLayoutFailBeforeAnythingIsMade) {
    struct Case {
        const char* what;
        std::function<void()> open;
    };
    // Valid positions run from 0 to count - 1, so 2 is just past the end for two panes or two
    // tabs. An empty layout has no valid position, not even 0.
    const Case cases[] = {
        {"pane past the end",
         [this] {
             SavedLayouts::openTabLayoutWindow(panes(2), 2, Ombry::Testing::testTabServices(),
                                               Ombry::Testing::testWorkspace(), &windows);
         }},
        {"negative pane",
         [this] {
             SavedLayouts::openTabLayoutWindow(panes(2), -1, Ombry::Testing::testTabServices(),
                                               Ombry::Testing::testWorkspace(), &windows);
         }},
        {"tab past the end",
         [this] {
             SavedLayouts::openWindowLayout({panes(1), panes(1)}, 2,
                                            Ombry::Testing::testTabServices(),
                                            Ombry::Testing::testWorkspace(), &windows);
         }},
        {"negative tab",
         [this] {
             SavedLayouts::openWindowLayout({panes(1)}, -1, Ombry::Testing::testTabServices(),
                                            Ombry::Testing::testWorkspace(), &windows);
         }},
        {"no tabs",
         [this] {
             SavedLayouts::openWindowLayout({}, 0, Ombry::Testing::testTabServices(),
                                            Ombry::Testing::testWorkspace(), &windows);
         }},
    };
    for (const Case& c : cases) {
        try {
            c.open();
            ADD_FAILURE() << c.what << ": opened";
        } catch (const WindowLayoutFailure& failure) {
            EXPECT_EQ(failure.failureCase(), WindowLayoutFailureCase::unavailableTabGroup)
                << c.what;
        }
        // The sessions list is not cleared between cases. Staying empty shows that the position is
        // checked before the first pane is made, not undone afterwards.
        EXPECT_TRUE(sessions.empty()) << c.what;
        EXPECT_EQ(Ombry::Testing::allTerminalWindows().size(), before) << c.what;
    }
}

TEST_F(ArchivedLayoutsTest, BlankPaneSpecsHaveFreshIds) {
    const PaneSpec a = SavedLayouts::blankPaneSpec();
    const PaneSpec b = SavedLayouts::blankPaneSpec();
    EXPECT_NE(a.id, b.id);
    // The fields are tested together, so a single one that is set fails the check.
    EXPECT_FALSE(a.name || a.color || a.directory || a.command || a.host || a.profile);
    EXPECT_FALSE(a.runCommand);
}

}  // namespace
