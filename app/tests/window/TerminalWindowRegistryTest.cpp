// A terminal window's registry: the one that added the window keeps the tabs the window makes
// and the windows its panes move to, hears the window close, and is held weakly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/tabs/TabContentView.h"
#include "app/tests/support/BashPane.h"
#include "app/tests/support/CloseTerminalWindows.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/RecordingWindowRegistry.h"
#include "app/tests/support/TestWorkspace.h"
#include "app/window/TerminalWindow.h"
#include "app/window/TerminalWindowRegistry.h"
#include "app/window/WindowLayoutActions.h"
#include "app/window/WindowMenuActions.h"

using namespace Ombry;
using Ombry::Testing::spinUntil;

namespace {

using RecordingRegistry = Testing::RecordingWindowRegistry;

// Every window the test made closes, and is gone, before the next test looks for windows.
struct TerminalWindowRegistryTest : ::testing::Test {
    void SetUp() override {
        Testing::qtApp();
        Testing::useBashPanes();
    }
    void TearDown() override {
        Testing::closeTerminalWindows();
    }
    TerminalWindow* shownWindow() {
        TerminalWindow* window =
            TerminalWindow::make(Ombry::Testing::testTabServices(), Ombry::Testing::testWorkspace(),
                                 TermMux::PaneLaunchRequest{});
        if (window) window->makeKeyAndOrderFront();
        return window;
    }
};

// Answers one action, disabled, and records what it performed on which window.
struct RecordingMenuActions final : WindowMenuActions {
    std::set<std::string> actions() const override { return {"archiveSomething:"}; }
    bool answers(std::string_view action) const override { return action == "archiveSomething:"; }
    MenuItemState validate(TerminalWindow&, std::string_view) override {
        MenuItemState state;
        state.enabled = false;
        return state;
    }
    void perform(TerminalWindow& window, std::string_view action, int tag) override {
        performed.push_back({&window, std::string(action), tag});
    }
    struct Call {
        TerminalWindow* window;
        std::string action;
        int tag;
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> performed;
};

}  // namespace

// Each window it keeps, its own new tab and the window a moved pane went to, starts the
// registry's pane drag from its chrome.
TEST_F(TerminalWindowRegistryTest, TabsAndMovedPanesGoToTheRegistryOfTheirWindow) {
    RecordingRegistry registry;
    std::vector<PaneView*> dragged;
    registry.dragStarter = [&](TabContentView&, PaneView& pane) { dragged.push_back(&pane); };
    TerminalWindow* first = shownWindow();
    ASSERT_TRUE(first);
    registry.addWindow(first);

    TerminalWindow* tab = first->addTab(TermMux::PaneLaunchRequest{});
    ASSERT_TRUE(tab);
    EXPECT_EQ(tab->registry(), &registry);
    first->makeKeyAndOrderFront();
    first->splitRight();
    ASSERT_EQ(first->content()->tree().panes().size(), 2u);
    WindowLayoutActions::movePaneToNewWindow(first->content()->focused());
    ASSERT_EQ(registry.added.size(), 3u);
    EXPECT_EQ(registry.added[1], tab);
    EXPECT_EQ(registry.added[2]->registry(), &registry);
    EXPECT_EQ(first->content()->tree().panes().size(), 1u);
    for (TerminalWindow* kept : registry.added) {
        const PaneDragStarter& start = kept->content()->chrome().dragStarter;
        ASSERT_TRUE(start);
        start(*kept->content(), *kept->content()->focused());
    }
    EXPECT_EQ(dragged,
              (std::vector<PaneView*>{first->content()->focused(), tab->content()->focused(),
                                      registry.added[2]->content()->focused()}));

    tab->close();
    EXPECT_EQ(registry.removed, std::vector<TerminalWindow*>{tab});
}

TEST_F(TerminalWindowRegistryTest, AWindowNoRegistryKeepsAddsItsTabsNowhere) {
    TerminalWindow* alone = shownWindow();
    ASSERT_TRUE(alone);
    EXPECT_EQ(alone->registry(), nullptr);
    EXPECT_FALSE(alone->content()->chrome().dragStarter);
    {
        RecordingRegistry gone;
        gone.addWindow(alone);
        EXPECT_EQ(alone->registry(), &gone);
    }
    // The registry went first: the window holds none, and its new tab and its closing reach
    // nothing.
    EXPECT_EQ(alone->registry(), nullptr);
    TerminalWindow* tab = alone->addTab(TermMux::PaneLaunchRequest{});
    ASSERT_TRUE(tab);
    EXPECT_EQ(tab->registry(), nullptr);
    alone->close();
}

// The menu actions a registry hands in are answered by each window it keeps, after the window's
// own; a window no registry keeps answers none of them.
TEST_F(TerminalWindowRegistryTest, AWindowAnswersTheMenuActionsOfItsRegistry) {
    RecordingMenuActions extra;
    RecordingRegistry registry;
    registry.menuActions = {&extra};
    TerminalWindow* kept = shownWindow();
    TerminalWindow* alone = shownWindow();
    ASSERT_TRUE(kept && alone);
    registry.addWindow(kept);

    EXPECT_TRUE(kept->respondsTo("archiveSomething:"));
    EXPECT_EQ(kept->validate("archiveSomething:").enabled, false);
    kept->perform("archiveSomething:", 4);
    EXPECT_TRUE(kept->respondsTo("splitRight:"));  // its own actions stay its own
    EXPECT_FALSE(kept->respondsTo("archiveNothing:"));

    EXPECT_FALSE(alone->respondsTo("archiveSomething:"));
    alone->perform("archiveSomething:", 5);
    EXPECT_EQ(extra.performed,
              (std::vector<RecordingMenuActions::Call>{{kept, "archiveSomething:", 4}}));
    EXPECT_FALSE(TerminalWindow::menuActions().contains("archiveSomething:"));
}
