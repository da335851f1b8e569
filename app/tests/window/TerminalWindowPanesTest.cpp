#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "app/session/WeakPane.h"
#include "app/tests/support/EngineWindowFixture.h"
#include "app/tests/support/RecordingWindowRegistry.h"
#include "app/window/TerminalWindowOpening.h"
#include "app/window/TerminalWindowPanes.h"

using namespace Ombry;
using Ombry::Testing::spinUntil;

namespace {

// A key window whose tab has two panes (the second focused), and a second tab behind it in the
// same group with one pane.
struct TerminalWindowPanesTest : Ombry::Testing::EngineWindowFixture {
    void SetUp() override {
        EngineWindowFixture::SetUp();
        first = pane;
        tab->splitFocusedPane(LayoutAxis::horizontal);
        second = tab->focused();
        behindTab = TabContentView::makeWithFirstPane({}, {640, 400});
        behind = TerminalWindow::make(behindTab, QSize{640, 400});
        window->addTabbedWindow(behind, TabbedWindow::Order::above);
        window->makeKeyAndOrderFront();
    }
    void TearDown() override {
        behind->close();
        EngineWindowFixture::TearDown();
    }

    TerminalWindowPanes panes;
    PaneView *first = nullptr, *second = nullptr;
    TabContentView* behindTab = nullptr;
    TerminalWindow* behind = nullptr;
};

TEST_F(TerminalWindowPanesTest, EveryWindowsPanesInTheirTabsOrder) {
    const auto all = panes.all();
    PaneControls* hidden = behindTab->focused();
    ASSERT_EQ(all.size(), 3u);
    for (PaneControls* expected :
         {static_cast<PaneControls*>(first), static_cast<PaneControls*>(second), hidden})
        EXPECT_EQ(std::count(all.begin(), all.end(), expected), 1);
    EXPECT_LT(std::find(all.begin(), all.end(), first), std::find(all.begin(), all.end(), second));
    EXPECT_EQ(panes.windowOf(*first), window);
    EXPECT_EQ(panes.windowOf(*hidden), behind);
}

// The focused pane follows the key window; revealing a pane behind selects its tab and focuses
// it, and revealing one in the first tab again selects that tab with that pane focused.
TEST_F(TerminalWindowPanesTest, RevealBringsAPaneInFrontAndFocusedFollows) {
    ASSERT_TRUE(spinUntil([&] { return panes.keyWindow() == window; }));
    EXPECT_EQ(panes.focused(), second);
    PaneControls* hidden = behindTab->focused();
    panes.reveal(*hidden);
    ASSERT_TRUE(spinUntil([&] { return panes.keyWindow() == behind; }));
    EXPECT_EQ(panes.focused(), hidden);
    panes.reveal(*first);
    ASSERT_TRUE(spinUntil([&] { return panes.keyWindow() == window; }));
    EXPECT_EQ(panes.focused(), first);
    EXPECT_EQ(tab->focused(), first);
}

// Each terminal window answers its own tab's focused pane, key or not; a window (tab) that
// holds no terminal answers none.
TEST_F(TerminalWindowPanesTest, FocusedInIsEachWindowsOwnFocusedPane) {
    ASSERT_TRUE(spinUntil([&] { return panes.keyWindow() == window; }));
    EXPECT_EQ(panes.focusedIn(*window), second);
    EXPECT_EQ(panes.focusedIn(*behind), behindTab->focused());
    tab->focus(first, true);
    EXPECT_EQ(panes.focusedIn(*window), first);
    TabbedWindow other(new QWidget);
    EXPECT_EQ(panes.focusedIn(other), nullptr);
}

// A pane knows whether a tab lays it out, and only one in a tab opens an editor split; a weak
// hold on a pane lets go when the pane goes.
TEST_F(TerminalWindowPanesTest, APaneOutsideATabOpensNoSplitAndAWeakHoldLetsGo) {
    EXPECT_TRUE(first->isInTab());
    PaneView* loose = TabContentView::paneFactory()(PaneLaunchRequest{});
    ASSERT_NE(loose, nullptr);
    EXPECT_FALSE(loose->isInTab());
    // Runs when the editor ends or its pane closes, so it holds no reference into the test.
    const auto status = std::make_shared<std::optional<std::int32_t>>();
    const auto record = [status](std::int32_t code) { *status = code; };
    EXPECT_FALSE(loose->openEditorSplit("/dev/null", "/bin/true", record));
    WeakPane weak(loose);
    EXPECT_EQ(weak.get(), loose);
    delete loose;
    EXPECT_FALSE(weak);
    EXPECT_EQ(weak.get(), nullptr);
    const auto before = tab->panes().size();
    ASSERT_TRUE(first->openEditorSplit("/dev/null", "/bin/true", record));
    EXPECT_FALSE(first->openEditorSplit("/dev/null", "/bin/true", {}));
    EXPECT_EQ(tab->panes().size(), before + 1);
    ASSERT_TRUE(spinUntil([&] { return status->has_value(); }));
    EXPECT_EQ(**status, 0);
}

// A pane knows whether its tab focuses it and the tab's focus revision, which every focus change
// bumps; a pane in no tab is focused in none.
TEST_F(TerminalWindowPanesTest, APaneKnowsItsFocusInItsTab) {
    EXPECT_FALSE(first->isFocusedInTab());
    EXPECT_TRUE(second->isFocusedInTab());
    const auto before = second->tabFocusRevision();
    EXPECT_EQ(first->tabFocusRevision(), before);
    tab->focus(first, true);
    EXPECT_TRUE(first->isFocusedInTab());
    EXPECT_FALSE(second->isFocusedInTab());
    EXPECT_GT(first->tabFocusRevision(), before);
    EXPECT_EQ(second->tabFocusRevision(), first->tabFocusRevision());
    std::unique_ptr<PaneView> loose(TabContentView::paneFactory()(PaneLaunchRequest{}));
    ASSERT_TRUE(loose);
    EXPECT_FALSE(loose->isFocusedInTab());
    EXPECT_EQ(loose->tabFocusRevision(), 0u);
}

// A window opened on admission: the admission sees the new pane and its window before either is
// shown or kept; a refused window closes unseen, an admitted one is kept, key, its pane focused.
TEST_F(TerminalWindowPanesTest, AWindowOpensOnlyOnceAdmitted) {
    Testing::RecordingWindowRegistry registry;
    TerminalWindowOpening opening;
    opening.setRegistry(&registry);
    for (const bool admitted : {false, true}) {
        SCOPED_TRACE(admitted ? "admitted" : "refused");
        const auto windowsBefore = TerminalWindow::allTerminalWindows().size();
        PaneControls* seen = nullptr;
        TabbedWindow* seenWindow = nullptr;
        bool shownWhenAsked = true;
        PaneControls* opened = opening.openInWindowIf(
            PaneLaunchRequest{}, [&](PaneControls* pane, TabbedWindow& window) {
                seen = pane;
                seenWindow = &window;
                shownWhenAsked = window.tabGroup() || !registry.added.empty() ||
                                 (pane && panes.windowOf(*pane) != nullptr);
                return admitted;
            });
        ASSERT_TRUE(seen);
        EXPECT_FALSE(shownWhenAsked);
        if (!admitted) {
            EXPECT_EQ(opened, nullptr);
            EXPECT_TRUE(registry.added.empty());
            EXPECT_EQ(TerminalWindow::allTerminalWindows().size(), windowsBefore);
            continue;
        }
        ASSERT_EQ(opened, seen);
        ASSERT_EQ(registry.added.size(), 1u);
        EXPECT_EQ(registry.added.front(), seenWindow);
        EXPECT_EQ(panes.windowOf(*opened), seenWindow);
        EXPECT_TRUE(opened->isFocusedInTab());
        ASSERT_TRUE(spinUntil([&] { return panes.keyWindow() == seenWindow; }));
        seenWindow->close();
    }
}

}  // namespace
