// The terminal window's panel items open the panels of the delegate's services, over the window
// that sent them: "Saved Layouts…" and "Connect to Tailnet Host…".
#include <gtest/gtest.h>

#include <QApplication>
#include <functional>
#include <memory>

#include "app/entry/AppDelegate.h"
#include "app/menu/MenuDispatcher.h"
#include "app/remote/TailnetPanel.h"
#include "app/remote/TailnetView.h"
#include "app/tabs/TabContentView.h"
#include "app/tests/support/AllTerminalWindows.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/StubPaneSession.h"
#include "app/tests/support/TestPanes.h"
#include "app/tests/support/TestWorkspace.h"
#include "app/tests/support/WindowRemoteConnector.h"
#include "app/window/LayoutsPanel.h"
#include "app/window/TerminalWindow.h"

using namespace Ombry;
using Ombry::Testing::spinUntil;

namespace {

// The delegate's services: this test's panels alone.
struct PanelServices final : AbsentAppServices {
    // The panels stay owned by the fixture. This struct keeps plain pointers to them, so they have
    // to outlive the delegate that owns the services.
    PanelServices(LayoutsPanel* layouts, TailnetPanel* tailnet)
        : AbsentAppServices(nullptr, &Ombry::Testing::testTabServices()),
          layouts(layouts),
          tailnet(tailnet) {}
    LayoutsPanel* layoutsPanel() override { return layouts; }
    TailnetPanel* tailnetPanel() override { return tailnet; }
    LayoutsPanel* layouts;
    TailnetPanel* tailnet;
};

struct WindowPanelActionsTest : ::testing::Test {
    void SetUp() override {
        Ombry::Testing::useSessionPanes([](const PaneLaunchRequest&) {
            return std::make_shared<Ombry::Testing::StubPaneSession>();
        });
        // The test sends its items by action name through the shared dispatcher, so the window's
        // actions have to be registered there first.
        MenuDispatcher::shared().registerChainActions(TerminalWindow::menuActions());
    }
    void TearDown() override {
        layouts.hide();
        // The tailnet view is a child of the window's top-level widget, so it is closed while that
        // widget still exists.
        tailnet.close(false);
        for (auto* window : Ombry::Testing::allTerminalWindows()) window->close();
        // Gives work queued by the closing a chance to run while the panels, members of this
        // fixture, are still alive.
        Ombry::Testing::spinFor(std::chrono::milliseconds(50));
    }
    // The delegate's first window, once it is key.
    TerminalWindow* launch(AppDelegate& delegate) {
        delegate.applicationDidFinishLaunching();
        // Null when the launch made no window. A fatal assertion cannot be used in a function that
        // returns a value, so the caller asserts on the result.
        if (delegate.windows().empty()) return nullptr;
        TerminalWindow* window = delegate.windows().front();
        EXPECT_TRUE(spinUntil(
            [&] { return TerminalWindow::keyTerminalWindow(*window->workspace()) == window; }));
        return window;
    }

    QApplication& application = Ombry::Testing::qtApp();  // before the panels
    Ombry::Testing::WindowRemoteConnector remote;
    // Both panels are built from parts of `remote`, which is why it is declared above them and
    // destroyed after them.
    LayoutsPanel layouts{remote.panes};
    TailnetPanel tailnet{remote.connector, remote.panes};
};

// An action name and the test of whether its panel is open. The saved layouts case looks at
// visibility alone, the tailnet case also at which window carries the view.
struct PanelCase {
    const char* action;
    std::function<bool(WindowPanelActionsTest&, TerminalWindow&)> openOver;
};

const PanelCase panelCases[] = {
    {"showSavedLayouts:",
     [](WindowPanelActionsTest& test, TerminalWindow&) { return test.layouts.isVisible(); }},
    {"showTailnet:",
     [](WindowPanelActionsTest& test, TerminalWindow& window) {
         // The view is checked for null first, since this also runs before the panel has been
         // opened.
         return test.tailnet.view() &&
                test.tailnet.view()->parentWidget() == window.contentWidget()->window();
     }},
};

TEST_F(WindowPanelActionsTest, ItemsOpenTheDelegatesPanelsOverTheWindow) {
    AppDelegate delegate(std::make_unique<PanelServices>(&layouts, &tailnet));
    TerminalWindow* window = launch(delegate);
    ASSERT_NE(window, nullptr);
    for (const auto& c : panelCases) {
        SCOPED_TRACE(c.action);
        // Must be false before the item is sent, or a panel that was already open would pass for
        // one the item opened. The first panel stays open during the second round, which does no
        // harm because each case looks at its own panel only.
        EXPECT_FALSE(c.openOver(*this, *window));
        EXPECT_TRUE(MenuDispatcher::shared().send(c.action, 0, window->tabGroup()));
        EXPECT_TRUE(spinUntil([&] { return c.openOver(*this, *window); }));
    }
}

}  // namespace
