// The terminal windows' tabs in the workspace, with real shells: each tab's model is the
// workspace's, a tab group's terminal tabs are one workspace window in the group's order with its
// selected tab, a tab moved to another group or out on its own keeps its panes, a closed tab
// leaves the workspace with its panes, and a workspace that goes before its views takes their
// panes with it and leaves the views empty.
#include <gtest/gtest.h>

#include <QPointer>
#include <QTabBar>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TermMux/workspace/Workspace.h"
#include "app/pane/PaneView.h"
#include "app/tabgroup/TabGroupWindow.h"
#include "app/tabs/QtMainThreadPost.h"
#include "app/tabs/TabContentView.h"
#include "app/tests/support/BashPane.h"
#include "app/tests/support/CloseTerminalWindows.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/TestWorkspace.h"
#include "app/window/TerminalWindow.h"

using namespace Ombry;
using Ombry::Testing::spinUntil;
using TermMux::TabModel;

namespace {

struct TerminalWindowWorkspaceTest : ::testing::Test {
    void SetUp() override {
        Testing::qtApp();
        Testing::useBashPanes();
        workspace.emplace(qtMainThreadPost(), &Ombry::Testing::testTabServices());
    }
    void TearDown() override {
        Testing::closeTerminalWindows();
        workspace.reset();
    }
    TerminalWindow* shownWindow() {
        TerminalWindow* window = TerminalWindow::make(Testing::testTabServices(), *workspace,
                                                      TermMux::PaneLaunchRequest{});
        if (window) window->makeKeyAndOrderFront();
        return window;
    }
    static TabModel* modelOf(TerminalWindow* window) { return &window->content()->model(); }
    // The workspace window of the tab, as its tabs' windows.
    std::vector<TabModel*> tabsBeside(TerminalWindow* window) const {
        return workspace->tabs(*workspace->windowOf(*modelOf(window)));
    }

    std::optional<TermMux::Workspace> workspace;
};

// The workspace pane of the tab's only pane, held weakly: it expires when the pane ends.
std::weak_ptr<TermMux::WorkspacePane> paneOf(TerminalWindow* window) {
    return window->content()->focused()->model().weak_from_this();
}

}  // namespace

TEST_F(TerminalWindowWorkspaceTest, AGroupsTerminalTabsAreOneWorkspaceWindowInItsOrder) {
    TerminalWindow* a = shownWindow();
    ASSERT_TRUE(a);
    TerminalWindow* b = a->addTab(TermMux::PaneLaunchRequest{});
    ASSERT_TRUE(b);
    TerminalWindow* d = b->addTab(TermMux::PaneLaunchRequest{});
    ASSERT_TRUE(d);
    TerminalWindow* c = shownWindow();
    ASSERT_TRUE(c);
    ASSERT_EQ(a->tabGroup()->windows(), (QList<TabbedWindow*>{a, b, d}));

    EXPECT_EQ(workspace->windows().size(), 2u);
    EXPECT_EQ(tabsBeside(a), (std::vector<TabModel*>{modelOf(a), modelOf(b), modelOf(d)}));
    EXPECT_EQ(tabsBeside(c), std::vector<TabModel*>{modelOf(c)});
    // The newest tab was made key, so its group selected it.
    const TermMux::WindowId window = *workspace->windowOf(*modelOf(a));
    EXPECT_EQ(workspace->selected(window), modelOf(d));
    a->tabGroup()->select(a);
    EXPECT_EQ(workspace->selected(window), modelOf(a));
    // The user drags the last tab along the bar, the selected one staying where it is.
    a->tabGroup()->tabBar()->moveTab(2, 1);
    ASSERT_EQ(a->tabGroup()->windows(), (QList<TabbedWindow*>{a, d, b}));
    EXPECT_EQ(tabsBeside(a), (std::vector<TabModel*>{modelOf(a), modelOf(d), modelOf(b)}));
    EXPECT_EQ(workspace->selected(window), modelOf(a));
}

TEST_F(TerminalWindowWorkspaceTest, ATabMovedToAnotherGroupOrOutOnItsOwnKeepsItsModelAndPanes) {
    TerminalWindow* a = shownWindow();
    TerminalWindow* b = a ? a->addTab(TermMux::PaneLaunchRequest{}) : nullptr;
    TerminalWindow* c = shownWindow();
    ASSERT_TRUE(a && b && c);
    TabModel* movedModel = modelOf(b);
    const auto movedPane = paneOf(b);
    ASSERT_FALSE(movedPane.expired());
    const auto shell = Testing::keptBashOf(b->content()->focused());
    const auto printed = [&shell](const char* text) {
        return shell->output().find(text) != std::string::npos;
    };
    shell->type("echo before-$((2*3))\n");
    ASSERT_TRUE(spinUntil([&] { return printed("before-6"); })) << shell->output();

    c->addTabbedWindow(b, TabbedWindow::Order::above);
    ASSERT_EQ(b->tabGroup(), c->tabGroup());
    EXPECT_EQ(modelOf(b), movedModel);
    EXPECT_EQ(tabsBeside(a), std::vector<TabModel*>{modelOf(a)});
    EXPECT_EQ(tabsBeside(c), (std::vector<TabModel*>{modelOf(c), movedModel}));

    b->moveTabToNewWindow();
    EXPECT_EQ(workspace->windows().size(), 3u);
    EXPECT_EQ(tabsBeside(b), std::vector<TabModel*>{movedModel});
    EXPECT_EQ(tabsBeside(c), std::vector<TabModel*>{modelOf(c)});

    // The same shell answers: nothing restarted on the way.
    EXPECT_FALSE(movedPane.expired());
    EXPECT_EQ(&b->content()->focused()->session(), shell.get());
    shell->type("echo after-$((6*7))\n");
    EXPECT_TRUE(spinUntil([&] { return printed("after-42"); })) << shell->output();
    EXPECT_FALSE(shell->terminated);
}

TEST_F(TerminalWindowWorkspaceTest, AClosedTabLeavesTheWorkspaceAndItsPanesEnd) {
    TerminalWindow* a = shownWindow();
    TerminalWindow* b = a ? a->addTab(TermMux::PaneLaunchRequest{}) : nullptr;
    ASSERT_TRUE(a && b);
    const auto closingPane = paneOf(b);
    QPointer<TerminalWindow> closing(b);
    b->close();
    ASSERT_TRUE(spinUntil([&] { return !closing; }));
    EXPECT_TRUE(closingPane.expired());
    EXPECT_EQ(workspace->tabCount(), 1u);
    EXPECT_EQ(tabsBeside(a), std::vector<TabModel*>{modelOf(a)});
}

TEST_F(TerminalWindowWorkspaceTest, AWorkspaceThatGoesFirstTakesThePanesAndLeavesTheViewsEmpty) {
    TerminalWindow* a = shownWindow();
    ASSERT_TRUE(a);
    a->splitRight();
    ASSERT_EQ(a->content()->panes().size(), 2u);
    const auto first = a->content()->panes().front()->model().weak_from_this();
    QPointer<PaneView> shown(a->content()->panes().front());

    workspace.reset();
    EXPECT_TRUE(first.expired());
    EXPECT_FALSE(shown);  // the pane views went with their panes
    TabContentView* view = a->content();
    EXPECT_EQ(view->workspace(), nullptr);
    EXPECT_EQ(a->workspace(), nullptr);
    EXPECT_TRUE(view->panes().empty());
    EXPECT_EQ(view->focused(), nullptr);
    // The view still takes its events, and its window still closes and goes.
    view->resize(500, 300);
    QPointer<TerminalWindow> closing(a);
    a->close();
    EXPECT_TRUE(spinUntil([&] { return !closing; }));
}
