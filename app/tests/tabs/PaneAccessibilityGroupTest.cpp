// The panes' accessibility groups on panes without programs: labels with position, place and
// zoom, the actions offered for one, two and three panes, actions performed, and the groups
// following panes that close.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QMenu>

#include "app/profile/AppDefaults.h"
#include "app/tabs/PaneAccessibilityGroup.h"
#include "app/tabs/TabAccessibility.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/StubPaneSession.h"
#include "app/tests/support/TestPanes.h"
#include "app/tests/support/TestWorkspace.h"
#include "app/widgets/AccessibilityAnnouncer.h"

using OmbryLibrary::LayoutAxis;

using namespace Ombry;

namespace {

struct PaneAccessibilityGroupTest : ::testing::Test {
    void SetUp() override {
        Ombry::Testing::qtApp();
        AppDefaults::shared().set("pane.titleBar", "never");
        Ombry::Testing::useSessionPanes([](const PaneLaunchRequest&) {
            return std::make_shared<Ombry::Testing::StubPaneSession>();
        });
        installTabAccessibility();
        AccessibilityAnnouncer::observer() = [this](const Announcement& announcement) {
            spoken.push_back(announcement.sentence);
        };
        tab = TabContentView::open(Ombry::Testing::testTabServices(),
                                   Ombry::Testing::testWorkspace(), {}, {900, 600});
        tab->chrome().menuPresenter = [this](QMenu* menu, QPoint) { shownMenu.reset(menu); };
        tab->show();
        a = tab->focused();
        a->model().customName = "A";
    }
    void TearDown() override {
        AccessibilityAnnouncer::observer() = nullptr;
        shownMenu.reset();
        delete tab;
    }
    QStringList names(PaneView* pane) {
        QStringList out;
        for (const auto& action : PaneAccessibilityGroup::customActions(pane, tab))
            out << action.name;
        return out;
    }
    bool perform(PaneView* pane, const QString& name) {
        for (const auto& action : PaneAccessibilityGroup::customActions(pane, tab))
            if (action.name == name) return action.handler();
        return false;
    }

    TabContentView* tab = nullptr;
    PaneView* a = nullptr;
    std::vector<QString> spoken;
    std::unique_ptr<QMenu> shownMenu;
};

}  // namespace

TEST_F(PaneAccessibilityGroupTest, LabelsAndActionsForOneTwoAndThreePanes) {
    EXPECT_EQ(PaneAccessibilityGroup::label(a, tab), "A");
    EXPECT_EQ(names(a), (QStringList{"Move to new window", "Rename", "Colour", "Pane menu"}));
    tab->splitFocusedPane(LayoutAxis::horizontal);
    PaneView* b = tab->focused();
    b->model().customName = "B";
    EXPECT_EQ(PaneAccessibilityGroup::label(a, tab), "A, pane 1 of 2, left, half of the tab");
    EXPECT_EQ(names(a),
              (QStringList{"Move right", "Place beside\u2026", "Move to new tab",
                           "Move to new window", "Zoom", "Rename", "Colour", "Pane menu"}));
    EXPECT_EQ(names(b).front(), "Move left");
    // Zoom: one group, "zoomed" in its label, "Unzoom" offered.
    EXPECT_TRUE(perform(a, "Zoom"));
    EXPECT_EQ(spoken.back(), "A zoomed.");
    auto groups = PaneAccessibilityGroup::sync(*tab);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups.front()->pane(), a);
    EXPECT_EQ(PaneAccessibilityGroup::label(a, tab),
              "A, pane 1 of 2, left, half of the tab, zoomed");
    EXPECT_TRUE(names(a).contains("Unzoom"));
    EXPECT_TRUE(perform(a, "Unzoom"));
    EXPECT_EQ(spoken.back(), "Zoom off. 2 panes.");
    // Move right swaps with the neighbour.
    EXPECT_TRUE(perform(a, "Move right"));
    EXPECT_EQ(tab->panes(), (std::vector<PaneView*>{b, a}));
}

TEST_F(PaneAccessibilityGroupTest, PlaceBesideMenuAndGroupsFollowThePanes) {
    tab->splitFocusedPane(LayoutAxis::horizontal);
    PaneView* b = tab->focused();
    b->model().customName = "B";
    tab->splitFocusedPane(LayoutAxis::vertical);
    PaneView* c = tab->focused();
    c->model().customName = "C";
    auto groups = PaneAccessibilityGroup::sync(*tab);
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[1]->pane(), b);
    EXPECT_EQ(groups[1]->geometry(), b->geometry());
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(groups[1]);
    EXPECT_EQ(node->role(), QAccessible::Grouping);
    EXPECT_EQ(node->text(QAccessible::Name), "B, pane 2 of 3, top right, a quarter of the tab");
    EXPECT_EQ(node->child(node->childCount() - 1)->object(), b);

    EXPECT_TRUE(perform(c, "Place beside\u2026"));
    ASSERT_TRUE(shownMenu);
    EXPECT_EQ(shownMenu->title(), "Place C beside");
    const auto items = shownMenu->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), "A");
    const auto sides = items[0]->menu()->actions();
    ASSERT_EQ(sides.size(), 4);
    EXPECT_EQ(sides[0]->text(), "To the left of");
    EXPECT_EQ(sides[3]->text(), "Below");
    sides[0]->trigger();  // C to the left of A
    EXPECT_EQ(tab->panes().front(), c);
    EXPECT_EQ(tab->focused(), c);

    tab->closePane(b);
    groups = PaneAccessibilityGroup::sync(*tab);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_TRUE(std::none_of(groups.begin(), groups.end(),
                             [&](PaneAccessibilityGroup* g) { return g->pane() == b; }));
    EXPECT_EQ(
        tab->findChildren<PaneAccessibilityGroup*>(QString(), Qt::FindDirectChildrenOnly).size(),
        2);
}
