#include <gtest/gtest.h>

#include <QPointer>
#include <memory>
#include <vector>

#include "app/tabgroup/TabGroupWindow.h"
#include "app/tabgroup/WorkspaceWindows.h"
#include "app/tabs/QtMainThreadPost.h"
#include "app/tabs/TabContentView.h"
#include "app/tests/support/EnginePane.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/TestWorkspace.h"
#include "app/window/TerminalWindow.h"

using namespace Ombry;
using Ombry::Testing::spinUntil;

namespace {

// Terminal windows of a workspace of the test's own, each a tab with a bash pane; closed, and
// gone, before the workspace goes.
struct WorkspaceWindowsTest : ::testing::Test {
    void SetUp() override {
        Ombry::Testing::qtApp();
        Ombry::Testing::useEnginePanes();
    }
    void TearDown() override {
        for (const auto& window : made)
            if (window) window->close();
        ASSERT_TRUE(spinUntil([&] {
            for (const auto& window : made)
                if (window) return false;
            return true;
        }));
    }
    TerminalWindow* make(const QString& title) {
        auto* tab =
            TabContentView::open(Ombry::Testing::testTabServices(), workspace, {}, {640, 400});
        auto* window = TerminalWindow::make(tab, {640, 400});
        window->setTitle(title);
        made.emplace_back(window);
        return window;
    }
    bool becomesKey(TabbedWindow* window) {
        return spinUntil([&] { return WorkspaceWindows::keyWindow(workspace) == window; },
                         std::chrono::seconds(2));
    }

    TermMux::Workspace workspace{qtMainThreadPost(), &Ombry::Testing::testTabServices()};
    std::vector<QPointer<TerminalWindow>> made;
};

// Each group's selected tab first, the last made or activated group in front.
TEST_F(WorkspaceWindowsTest, TabsAndGroupsRunFrontToBack) {
    TerminalWindow* a = make("A");
    TerminalWindow* b = make("B");
    TerminalWindow* c = make("C");
    a->makeKeyAndOrderFront();
    a->addTabbedWindow(b, TabbedWindow::Order::above);
    c->makeKeyAndOrderFront();
    EXPECT_EQ(WorkspaceWindows::tabs(workspace), (QList<TabbedWindow*>{c, a, b}));
    EXPECT_EQ(WorkspaceWindows::groups(workspace),
              (QList<TabGroupWindow*>{c->tabGroup(), a->tabGroup()}));
    ASSERT_TRUE(becomesKey(c));

    // A tab moved out to a window of its own comes in front, in a group of its own.
    b->moveTabToNewWindow();
    ASSERT_NE(b->tabGroup(), a->tabGroup());
    EXPECT_EQ(WorkspaceWindows::groups(workspace).front(), b->tabGroup());
    EXPECT_EQ(WorkspaceWindows::tabs(workspace), (QList<TabbedWindow*>{b, c, a}));
}

// Two windows: activating the back one makes it key and brings it in front; the selected tab of
// the active group is the key window, another tab of it is not.
TEST_F(WorkspaceWindowsTest, ActivatingTheBackWindowMakesItKeyAndFront) {
    TerminalWindow* back = make("Back");
    TerminalWindow* behind = make("Behind");
    back->makeKeyAndOrderFront();
    back->addTabbedWindow(behind, TabbedWindow::Order::above);
    back->makeKeyAndOrderFront();
    TerminalWindow* front = make("Front");
    front->makeKeyAndOrderFront();
    ASSERT_TRUE(becomesKey(front));
    EXPECT_EQ(WorkspaceWindows::groups(workspace).front(), front->tabGroup());

    back->tabGroup()->activateWindow();
    ASSERT_TRUE(becomesKey(back));
    EXPECT_EQ(WorkspaceWindows::groups(workspace),
              (QList<TabGroupWindow*>{back->tabGroup(), front->tabGroup()}));
    EXPECT_EQ(WorkspaceWindows::tabs(workspace), (QList<TabbedWindow*>{back, behind, front}));
    EXPECT_TRUE(back->isKeyWindow());
    EXPECT_FALSE(behind->isKeyWindow());
    EXPECT_FALSE(front->isKeyWindow());
}

// A group that shows none of the workspace's tabs is none of its windows, nor its key window.
TEST_F(WorkspaceWindowsTest, AGroupOutsideTheWorkspaceIsNotListed) {
    TerminalWindow* own = make("Own");
    own->makeKeyAndOrderFront();
    ASSERT_TRUE(becomesKey(own));
    auto stranger = std::make_unique<TabbedWindow>(new QWidget);
    stranger->makeKeyAndOrderFront();
    ASSERT_TRUE(spinUntil([&] { return stranger->isKeyWindow(); }, std::chrono::seconds(2)));
    EXPECT_EQ(WorkspaceWindows::keyWindow(workspace), nullptr);
    EXPECT_EQ(WorkspaceWindows::groups(workspace), QList<TabGroupWindow*>{own->tabGroup()});
    EXPECT_EQ(WorkspaceWindows::tabs(workspace), QList<TabbedWindow*>{own});
}

}  // namespace
