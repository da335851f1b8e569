#include <gtest/gtest.h>

#include <QPointer>
#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "app/session/TabControls.h"
#include "app/session/WeakPane.h"
#include "app/tabs/LayoutCommands.h"
#include "app/tabs/QtMainThreadPost.h"
#include "app/tests/support/AllTerminalWindows.h"
#include "app/tests/support/EngineWindowFixture.h"
#include "app/tests/support/RecordingWindowRegistry.h"
#include "app/tests/support/TestWorkspace.h"
#include "app/window/TerminalWindowOpening.h"
#include "app/window/TerminalWindowPanes.h"
#include "app/window/WindowLayoutActions.h"

using OmbryLibrary::LayoutAxis;
using TermMux::SplitDirection;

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
        behindTab = TabContentView::open(Ombry::Testing::testTabServices(),
                                         Ombry::Testing::testWorkspace(), {}, {640, 400});
        behind = TerminalWindow::make(behindTab, QSize{640, 400});
        window->addTabbedWindow(behind, TabbedWindow::Order::above);
        window->makeKeyAndOrderFront();
    }
    void TearDown() override {
        if (behind) behind->close();
        EngineWindowFixture::TearDown();
    }

    TerminalWindowPanes panes{Ombry::Testing::testWorkspace()};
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

// The open panes are one workspace's: a terminal window of another workspace is not among them,
// and the open panes of that one list it alone.
TEST_F(TerminalWindowPanesTest, OnlyTheWorkspacesOwnWindowsAreListed) {
    TermMux::Workspace other(qtMainThreadPost(), &Ombry::Testing::testTabServices());
    TabContentView* otherTab =
        TabContentView::open(Ombry::Testing::testTabServices(), other, {}, {640, 400});
    QPointer<TerminalWindow> otherWindow = TerminalWindow::make(otherTab, QSize{640, 400});
    otherWindow->makeKeyAndOrderFront();
    PaneControls* stranger = otherTab->focused();
    const auto all = panes.all();
    EXPECT_EQ(all.size(), 3u);
    EXPECT_EQ(std::count(all.begin(), all.end(), stranger), 0);
    EXPECT_EQ(panes.windowOf(*stranger), nullptr);
    TerminalWindowPanes theirs{other};
    EXPECT_EQ(theirs.all(), std::vector<PaneControls*>{stranger});
    EXPECT_EQ(theirs.windowOf(*stranger), otherWindow);
    EXPECT_EQ(theirs.frontWindow(), otherWindow);
    EXPECT_EQ(theirs.windowOf(*first), nullptr);
    otherWindow->close();
    ASSERT_TRUE(spinUntil([&] { return !otherWindow; }));
}

// The terminal windows run front to back, each group's selected tab first; a tab's window is
// found from the tab or its pane through the workspace, also once the tab moved to another group.
TEST_F(TerminalWindowPanesTest, WindowsFrontToBackAndATabsWindowWhereverItMoved) {
    EXPECT_EQ(panes.terminalWindows(), (std::vector<TerminalWindow*>{window, behind}));
    EXPECT_EQ(WindowLayoutActions::windowOfTab(behindTab), behind);
    EXPECT_EQ(WindowLayoutActions::windowOfPane(second), window);

    TabContentView* frontTab = TabContentView::open(
        Ombry::Testing::testTabServices(), Ombry::Testing::testWorkspace(), {}, {640, 400});
    QPointer<TerminalWindow> front = TerminalWindow::make(frontTab, QSize{640, 400});
    front->makeKeyAndOrderFront();
    EXPECT_EQ(panes.terminalWindows(), (std::vector<TerminalWindow*>{front, window, behind}));
    EXPECT_EQ(panes.frontTerminalWindow(), front);

    front->addTabbedWindow(behind, TabbedWindow::Order::above);
    front->makeKeyAndOrderFront();
    EXPECT_EQ(panes.terminalWindows(), (std::vector<TerminalWindow*>{front, behind, window}));
    EXPECT_EQ(WindowLayoutActions::windowOfTab(behindTab), behind);
    EXPECT_EQ(WindowLayoutActions::windowOfPane(behindTab->focused()), behind);
    EXPECT_EQ(WindowLayoutActions::windowOfTab(frontTab), front);
    front->close();
    ASSERT_TRUE(spinUntil([&] { return !front; }));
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
    PaneView* loose = Ombry::Testing::loosePane();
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

// A terminal window's tab through its controls: its panes in order and the focused one, the
// revisions that move with the layout and with the focus, and the panes it lays out now (not one
// of another tab, not one taken out of its tree); a weak hold lets go once its window is gone.
TEST_F(TerminalWindowPanesTest, AWindowsTabThroughItsControls) {
    TabControls* controls = panes.tabIn(*window);
    ASSERT_EQ(controls, static_cast<TabControls*>(tab));
    EXPECT_EQ(panes.tabIn(*behind), static_cast<TabControls*>(behindTab));
    TabbedWindow other(new QWidget);
    EXPECT_EQ(panes.tabIn(other), nullptr);
    EXPECT_EQ(&controls->widget(), tab);
    EXPECT_EQ(controls->shownPanes(), (std::vector<PaneControls*>{first, second}));
    EXPECT_EQ(controls->focusedPane(), second);

    const auto layout = controls->layoutRevision();
    const auto focus = controls->focusRevision();
    controls->focusPane(*first);
    EXPECT_EQ(controls->focusedPane(), first);
    EXPECT_NE(controls->focusRevision(), focus);
    EXPECT_EQ(controls->layoutRevision(), layout);
    ASSERT_TRUE(spinUntil([&] { return first->surfaceHasFocus(); }));
    tab->splitFocusedPane(LayoutAxis::vertical);
    PaneView* third = tab->focused();
    EXPECT_NE(controls->layoutRevision(), layout);

    EXPECT_TRUE(controls->laysOut(*first));
    EXPECT_TRUE(controls->laysOut(*third));
    EXPECT_FALSE(controls->laysOut(*behindTab->focused()));
    LayoutCommands::movePaneToTab(third, behindTab, nullptr, SplitDirection::right);
    EXPECT_FALSE(controls->laysOut(*third));
    EXPECT_EQ(controls->shownPanes(), (std::vector<PaneControls*>{first, second}));
    LayoutCommands::movePaneToTab(third, tab, first, SplitDirection::down);
    EXPECT_TRUE(controls->laysOut(*third));
    // A pane's widget put in the tab's widget is not in its tree.
    std::unique_ptr<PaneView> loose(Ombry::Testing::loosePane());
    ASSERT_NE(loose, nullptr);
    loose->setParent(tab);
    EXPECT_FALSE(controls->laysOut(*loose));

    WeakTab weak(panes.tabIn(*behind));
    EXPECT_EQ(weak.get(), behindTab);
    behind->close();
    behind = nullptr;  // gone once closed
    ASSERT_TRUE(spinUntil([&] { return !weak; }));
    EXPECT_EQ(weak.get(), nullptr);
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
    std::unique_ptr<PaneView> loose(Ombry::Testing::loosePane());
    ASSERT_TRUE(loose);
    EXPECT_FALSE(loose->isFocusedInTab());
    EXPECT_EQ(loose->tabFocusRevision(), 0u);
}

// A window opened on admission: the admission sees the new pane and its window before either is
// shown or kept; a refused window closes unseen, an admitted one is kept, key, its pane focused.
TEST_F(TerminalWindowPanesTest, AWindowOpensOnlyOnceAdmitted) {
    Testing::RecordingWindowRegistry registry;
    TerminalWindowOpening opening{Ombry::Testing::testTabServices(),
                                  Ombry::Testing::testWorkspace()};
    opening.setRegistry(&registry);
    for (const bool admitted : {false, true}) {
        SCOPED_TRACE(admitted ? "admitted" : "refused");
        const auto windowsBefore = Ombry::Testing::allTerminalWindows().size();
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
            EXPECT_EQ(Ombry::Testing::allTerminalWindows().size(), windowsBefore);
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
