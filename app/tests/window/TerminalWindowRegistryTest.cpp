// A terminal window's registry: the one that added the window keeps the tabs the window makes
// and the windows its panes move to, hears the window close, and is held weakly.
#include <gtest/gtest.h>

#include <QPointer>
#include <algorithm>
#include <vector>

#include "app/tabs/TabContentView.h"
#include "app/tests/support/BashPane.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/RecordingWindowRegistry.h"
#include "app/window/TerminalWindow.h"
#include "app/window/TerminalWindowRegistry.h"
#include "app/window/WindowLayoutActions.h"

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
        std::vector<QPointer<TerminalWindow>> open;
        for (auto* window : TerminalWindow::allTerminalWindows()) open.emplace_back(window);
        for (const auto& window : open)
            if (window) window->close();
        spinUntil([&] {
            return std::all_of(open.begin(), open.end(), [](const auto& each) { return !each; });
        });
    }
    TerminalWindow* shownWindow() {
        TerminalWindow* window = TerminalWindow::make(TermMux::PaneLaunchRequest{});
        if (window) window->makeKeyAndOrderFront();
        return window;
    }
};

}  // namespace

TEST_F(TerminalWindowRegistryTest, TabsAndMovedPanesGoToTheRegistryOfTheirWindow) {
    RecordingRegistry registry;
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

    tab->close();
    EXPECT_EQ(registry.removed, std::vector<TerminalWindow*>{tab});
}

TEST_F(TerminalWindowRegistryTest, AWindowNoRegistryKeepsAddsItsTabsNowhere) {
    TerminalWindow* alone = shownWindow();
    ASSERT_TRUE(alone);
    EXPECT_EQ(alone->registry(), nullptr);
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
