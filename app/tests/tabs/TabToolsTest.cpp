// The tab's tools on engine panes (no drawing): where the find bar sits, Find Next with no bar,
// the bar closing when another pane takes the focus, broadcast indicators, and the tab's
// accessibility label.
#include <gtest/gtest.h>

#include <QAccessible>

#include "app/pane/FindBar.h"
#include "app/tabs/BroadcastIndicator.h"
#include "app/tabs/PaneAccessibilityGroup.h"
#include "app/tabs/TabAccessibility.h"
#include "app/tests/support/EngineWindowFixture.h"

using OmbryLibrary::LayoutAxis;

using namespace Ombry;
using Ombry::Testing::spinUntil;

namespace {

struct TabToolsTest : Ombry::Testing::EngineWindowFixture {};

}  // namespace

TEST_F(TabToolsTest, FindBarSitsInTheFocusedPanesTopRightCorner) {
    window->perform("showFind:", 0);
    FindBar* bar = tab->findBar();
    ASSERT_NE(bar, nullptr);
    const QRect pane = tab->focused()->geometry();
    EXPECT_EQ(bar->geometry().top(), pane.top() + 8);
    EXPECT_EQ(bar->geometry().left() + bar->width(), pane.left() + pane.width() - 12);

    // A narrow pane: at most its width less 16, never closer than 8 to its left edge.
    tab->resize(100, 300);
    tab->layoutPanes();
    const QRect narrow = tab->focused()->geometry();
    EXPECT_LE(bar->width(), 84);
    EXPECT_GE(bar->geometry().left(), narrow.left() + 8);
}

TEST_F(TabToolsTest, FindNextWithoutABarOpensIt) {
    EXPECT_EQ(tab->findBar(), nullptr);
    window->perform("findNextMatch:", 0);
    ASSERT_NE(tab->findBar(), nullptr);
    EXPECT_EQ(tab->findBar()->countText(), "");
    tab->closeFindBar(true);
    EXPECT_EQ(tab->findBar(), nullptr);
}

TEST_F(TabToolsTest, FocusingAnotherPaneClosesTheBar) {
    tab->splitFocusedPane(LayoutAxis::horizontal);
    PaneView* second = tab->focused();
    PaneView* first = tab->panes().front();
    window->perform("showFind:", 0);
    ASSERT_NE(tab->findBar(), nullptr);
    ASSERT_NE(first, second);
    tab->focus(first, false);
    EXPECT_EQ(tab->findBar(), nullptr);
}

TEST_F(TabToolsTest, BroadcastIndicatorsFollowThePanes) {
    window->perform("toggleBroadcast:", 0);
    EXPECT_TRUE(tab->broadcasts());
    EXPECT_TRUE(window->validate("toggleBroadcast:").checked);
    // One pane: no border or badge.
    EXPECT_EQ(BroadcastIndicator::of(tab->focused()), nullptr);
    tab->splitFocusedPane(LayoutAxis::horizontal);
    for (PaneView* pane : tab->panes()) {
        ASSERT_NE(BroadcastIndicator::of(pane), nullptr);
        EXPECT_EQ(BroadcastIndicator::of(pane)->geometry(), pane->rect());
    }
    window->perform("toggleBroadcast:", 0);
    for (PaneView* pane : tab->panes()) EXPECT_EQ(BroadcastIndicator::of(pane), nullptr);
}

TEST_F(TabToolsTest, TheTabReadsAsAGroupOfItsPanes) {
    QAccessibleInterface* group = QAccessible::queryAccessibleInterface(tab);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->role(), QAccessible::Grouping);
    EXPECT_EQ(group->text(QAccessible::Name), "Tab, 1 pane");
    tab->splitFocusedPane(LayoutAxis::horizontal);
    EXPECT_EQ(group->text(QAccessible::Name), "Tab, 2 panes");
    window->perform("showFind:", 0);
    const auto panes = tab->panes();
    ASSERT_EQ(group->childCount(), 3);
    // Each pane reads as its accessibility group, which holds the pane.
    for (int i = 0; i < 2; ++i) {
        auto* paneGroup = qobject_cast<PaneAccessibilityGroup*>(group->child(i)->object());
        ASSERT_NE(paneGroup, nullptr);
        EXPECT_EQ(paneGroup->pane(), panes[std::size_t(i)]);
        EXPECT_EQ(group->child(i)->child(group->child(i)->childCount() - 1)->object(),
                  panes[std::size_t(i)]);
    }
    EXPECT_EQ(group->child(2)->object(), tab->findBar());
}
