// Arrange mode on real bash panes, driven by keys: entry and exit, grab, swap, place, divider,
// template and cancel back to the entry layout (also with a full history), the undo bound, the
// accessibility tree with its custom actions, and panes or tabs that go away meanwhile.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QTest>

#include "app/arrange/ArrangeModeView.h"
#include "app/arrange/DisplayAccessibility.h"
#include "app/arrange/LayoutCardView.h"
#include "app/profile/AppDefaults.h"
#include "app/tabs/TabAccessibility.h"
#include "app/tabs/TabContentView.h"
#include "app/tests/support/BashPane.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/TestWorkspace.h"
#include "app/widgets/AccessibilityAnnouncer.h"

using OmbryLibrary::LayoutAxis;
using TermMux::SplitDirection;

using namespace Ombry;

namespace {

struct ArrangeModeViewTest : ::testing::Test {
    void SetUp() override {
        Ombry::Testing::qtApp();
        Ombry::Testing::useBashPanes();
        AppDefaults::shared().set("pane.titleBar", "never");
        AccessibilityAnnouncer::observer() = [this](const Announcement& announcement) {
            spoken.push_back(announcement.sentence);
        };
        tab = TabContentView::open(Ombry::Testing::testTabServices(),
                                   Ombry::Testing::testWorkspace(), {}, {900, 700});
        tab->show();
        a = tab->focused();
        a->model().customName = "A";
    }
    void TearDown() override {
        AccessibilityAnnouncer::observer() = nullptr;
        delete tab;
    }
    // Three panes: [A | [B / C]], A focused.
    void threePanes() {
        tab->splitFocusedPane(LayoutAxis::horizontal);
        b = tab->focused();
        tab->splitFocusedPane(LayoutAxis::vertical);
        c = tab->focused();
        b->model().customName = "B";
        c->model().customName = "C";
        tab->focus(a, false);
    }
    ArrangeModeView* enter() {
        ArrangeModeView::toggle(*tab, DisplayAccessibility{});
        return ArrangeModeView::of(*tab);
    }
    void key(ArrangeModeView* view, int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
             const QString& text = {}) {
        QKeyEvent press(QEvent::KeyPress, code, modifiers, text);
        QApplication::sendEvent(view, &press);
    }
    TabContentView::LayoutSnapshot shape() const { return tab->layoutSnapshot(); }

    TabContentView* tab = nullptr;
    PaneView *a = nullptr, *b = nullptr, *c = nullptr;
    std::vector<QString> spoken;
};

}  // namespace

TEST_F(ArrangeModeViewTest, EntryShowsACardPerPaneAndReturnKeepsTheArrangement) {
    threePanes();
    int outsideHook = 0;
    tab->onLayoutChange = [&] { ++outsideHook; };
    ArrangeModeView* view = enter();
    ASSERT_TRUE(view);
    EXPECT_TRUE(tab->isArranging);
    EXPECT_EQ(spoken.back(),
              "Arrange mode. 3 panes. Arrows select, Space grabs, Return "
              "finishes, Escape cancels. Shells keep running.");
    const auto cards = view->cardsInLeafOrder();
    ASSERT_EQ(cards.size(), 3u);
    EXPECT_EQ(view->selected(), a);
    EXPECT_TRUE(cards[0]->isSelected);
    EXPECT_EQ(cards[0]->appearance().borderWidth, 3);
    EXPECT_EQ(cards[1]->appearance().borderWidth, 1);
    // Cards sit in the card area like the tree's leaves, 8 points in.
    EXPECT_EQ(cards[0]->geometry(), QRect(36, 68, 422 - 16, 700 - 152 - 16));
    EXPECT_EQ(view->thumbnailTimer()->interval(), 250);
    EXPECT_EQ(cards[0]->placeDescription, "left, half of the tab");
    // Down selects B's neighbour below: none from A; Right selects B and says where it is.
    key(view, Qt::Key_Right);
    EXPECT_EQ(view->selected(), b);
    EXPECT_EQ(spoken.back(), "B, top right, a quarter of the tab.");
    key(view, Qt::Key_Return);
    EXPECT_FALSE(ArrangeModeView::of(*tab));
    EXPECT_FALSE(tab->isArranging);
    EXPECT_EQ(spoken.back(), "Arrange done. 3 panes.");
    EXPECT_EQ(tab->focused(), b);
    // The tab's own hook is back and arrange mode no longer follows it.
    tab->rearranger().equalizePanes("Panes equalized.");
    EXPECT_EQ(outsideHook, 1);
}

// The overlay and its action bar follow the tab when it changes size while arranging (a tab bar
// appearing above it), so the bar is never cut off at the bottom.
TEST_F(ArrangeModeViewTest, TheOverlayFollowsTheTabsSize) {
    threePanes();
    ArrangeModeView* view = enter();
    ASSERT_TRUE(view);
    tab->resize(900, 640);
    EXPECT_EQ(view->geometry(), tab->rect());
    QWidget* bar = nullptr;
    for (auto* child : view->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (!bar || child->geometry().bottom() > bar->geometry().bottom()) bar = child;
    ASSERT_TRUE(bar);
    EXPECT_LE(bar->geometry().bottom(), tab->rect().bottom());
    key(view, Qt::Key_Escape);
}

TEST_F(ArrangeModeViewTest, KeysThroughGrabSwapPlaceDividerTemplateAndCancelRestoreTheEntry) {
    threePanes();
    // A full history: 55 recorded steps, so the undo stack stops growing at 50 entries.
    for (int i = 0; i < 55; ++i)
        tab->rearranger().moveDivider(a, i % 2 ? SplitDirection::left : SplitDirection::right, "d");
    ASSERT_EQ(tab->layoutHistory().undoStack().size(), 50u);
    const auto entry = shape();
    ArrangeModeView* view = enter();
    ASSERT_TRUE(view);
    // Grab A, swap right, place below, Escape: every move since the grab is put back.
    key(view, Qt::Key_Space);
    EXPECT_EQ(view->grabbedPane(), a);
    EXPECT_TRUE(view->card(a)->isGrabbed);
    EXPECT_EQ(view->card(a)->appearance().rotation, LayoutCardView::liftRotation);
    key(view, Qt::Key_Right);
    EXPECT_EQ(tab->panes().front(), b);
    key(view, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_NE(shape(), entry);
    key(view, Qt::Key_Escape);
    EXPECT_EQ(spoken.back(), "A put back.");
    EXPECT_FALSE(view->grabbedPane());
    EXPECT_TRUE(tab->isArranging);
    EXPECT_EQ(shape(), entry);
    // Grab, swap, drop; a divider; a template; equalize; then cancel.
    key(view, Qt::Key_Space);
    key(view, Qt::Key_Right);
    key(view, Qt::Key_Space);
    EXPECT_EQ(spoken.back(), "A dropped, top right, a quarter of the tab. 3 panes.");
    key(view, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(spoken.back(), "Divider moved to the left.");
    key(view, Qt::Key_2, Qt::NoModifier, "2");
    EXPECT_EQ(tab->panes().size(), 3u);
    key(view, Qt::Key_E, Qt::ShiftModifier, "E");
    EXPECT_EQ(spoken.back(), "Panes equalized.");
    EXPECT_NE(shape(), entry);
    key(view, Qt::Key_Escape);
    EXPECT_FALSE(tab->isArranging);
    EXPECT_EQ(spoken.back(), "Arrange cancelled. Layout restored.");
    EXPECT_EQ(shape(), entry);
    EXPECT_EQ(tab->focused(), a);
}

TEST_F(ArrangeModeViewTest, UndoStopsAtTheEntryAndRedoHasNoBound) {
    threePanes();
    tab->rearranger().equalizePanes("Panes equalized.");
    tab->layoutChanges().undo();  // undone before entry: redo may bring it back
    ArrangeModeView* view = enter();
    const auto depth = tab->layoutHistory().depth();
    const auto undoKeys = Qt::ControlModifier | Qt::ShiftModifier;
    key(view, Qt::Key_Z, undoKeys);
    EXPECT_EQ(tab->layoutHistory().depth(), depth);  // refused at the entry
    key(view, Qt::Key_Z, undoKeys | Qt::MetaModifier);
    EXPECT_EQ(tab->layoutHistory().depth(), depth + 1);
    EXPECT_EQ(spoken.back(), "Layout change redone. 3 panes.");
    key(view, Qt::Key_Z, undoKeys);
    EXPECT_EQ(tab->layoutHistory().depth(), depth);
    key(view, Qt::Key_Z, undoKeys);
    EXPECT_EQ(tab->layoutHistory().depth(), depth);
    // A redo above the entry is undone again by cancel.
    key(view, Qt::Key_Z, undoKeys | Qt::MetaModifier);
    key(view, Qt::Key_Escape);
    EXPECT_EQ(tab->layoutHistory().depth(), depth);
}

TEST_F(ArrangeModeViewTest, OnePaneRefusesGrabAndOffersNoAction) {
    ArrangeModeView* view = enter();
    EXPECT_EQ(spoken.back(),
              "Arrange mode. 1 pane. Arrows select, Space grabs, Return finishes, "
              "Escape cancels. Shells keep running.");
    key(view, Qt::Key_Space);
    EXPECT_FALSE(view->grabbedPane());
    key(view, Qt::Key_Left);
    EXPECT_EQ(view->selected(), a);
    EXPECT_TRUE(view->customActions(a).empty());
    const auto spokenBefore = spoken.size();
    key(view, Qt::Key_5, Qt::NoModifier, "5");
    EXPECT_EQ(spoken.size(), spokenBefore);  // a beep only
}

TEST_F(ArrangeModeViewTest, AccessibilityTreeLabelsOrderAndCustomActions) {
    threePanes();
    installTabAccessibility();
    ArrangeModeView* view = enter();
    QAccessibleInterface* tabNode = QAccessible::queryAccessibleInterface(tab);
    ASSERT_TRUE(tabNode);
    ASSERT_EQ(tabNode->childCount(), 1);
    QAccessibleInterface* overlay = tabNode->child(0);
    EXPECT_EQ(overlay->text(QAccessible::Name), "Arrange panes");
    EXPECT_EQ(overlay->role(), QAccessible::Grouping);
    // Reading order: A (left), B (top right), C (bottom right), then the bar.
    ASSERT_EQ(overlay->childCount(), 4);
    EXPECT_EQ(overlay->child(0)->object(), view->card(a));
    EXPECT_EQ(overlay->child(1)->object(), view->card(b));
    EXPECT_EQ(overlay->child(2)->object(), view->card(c));
    EXPECT_EQ(overlay->child(3)->role(), QAccessible::ToolBar);
    EXPECT_EQ(overlay->child(3)->text(QAccessible::Name), "Arrange actions");
    QAccessibleInterface* cardA = overlay->child(0);
    EXPECT_EQ(cardA->role(), QAccessible::Button);
    EXPECT_EQ(cardA->text(QAccessible::Name), "A, left, half of the tab, selected");
    EXPECT_TRUE(cardA->state().selected);
    auto* actions = cardA->actionInterface();
    ASSERT_TRUE(actions);
    EXPECT_EQ(actions->actionNames(),
              (QStringList{QAccessibleActionInterface::pressAction(), "Grab pane"}));
    // A list read before the grab is stale afterwards.
    const auto stale = view->customActions(b);
    actions->doAction("Grab pane");
    EXPECT_EQ(view->grabbedPane(), a);
    EXPECT_EQ(cardA->text(QAccessible::Name), "A, left, half of the tab, grabbed");
    EXPECT_EQ(
        actions->actionNames(),
        (QStringList{QAccessibleActionInterface::pressAction(), "Swap with pane to the right",
                     "Place to the right of neighboring pane", "Drop pane", "Put pane back"}));
    ASSERT_FALSE(stale.empty());
    EXPECT_FALSE(stale.front().handler());
    EXPECT_TRUE(view->customActions(b).empty());  // another pane is grabbed
    actions->doAction("Swap with pane to the right");
    EXPECT_EQ(tab->panes().front(), b);
    actions->doAction("Put pane back");
    EXPECT_EQ(tab->panes().front(), a);
    // A press selects with an announcement.
    overlay->child(2)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(view->selected(), c);
    EXPECT_EQ(spoken.back(), "C, bottom right, a quarter of the tab.");
}

TEST_F(ArrangeModeViewTest, APaneOrTheTabGoingAwayLeavesNoDanglingCard) {
    threePanes();
    ArrangeModeView* view = enter();
    key(view, Qt::Key_Right);  // B selected
    key(view, Qt::Key_Space);  // and grabbed
    const auto revision = view->grabRevision();
    tab->closePane(b);
    view->reload();
    EXPECT_FALSE(view->card(b));
    EXPECT_EQ(view->cardsInLeafOrder().size(), 2u);
    EXPECT_FALSE(view->grabbedPane());
    EXPECT_GT(view->grabRevision(), revision);
    EXPECT_EQ(view->selected(), tab->focused());
    key(view, Qt::Key_Return);
    EXPECT_FALSE(tab->isArranging);
    // The tab goes while arranging: its overlay goes with it.
    enter();
    QPointer<ArrangeModeView> overlay = ArrangeModeView::of(*tab);
    delete tab;
    tab = nullptr;
    EXPECT_FALSE(overlay);
}

TEST(LayoutCardViewTest, AppearanceFromTheFlagsAndReduceMotion) {
    const struct {
        bool selected, grabbed, reduceMotion;
        LayoutCardView::Appearance look;
    } cases[] = {
        {false, false, false, {1, false, 0, 0, 1}},
        {true, false, false, {3, true, 0, 0, 1}},
        {false, true, false, {3, true, 0.6, -0.02, 1.03}},
        {true, true, false, {3, true, 0.6, -0.02, 1.03}},
        {true, true, true, {3, true, 0, 0, 1}},  // reduce motion keeps only the border
    };
    for (const auto& c : cases)
        EXPECT_EQ(LayoutCardView::appearanceFor(c.selected, c.grabbed, c.reduceMotion), c.look);
}

TEST(LayoutCardViewTest, RunningCommandOnlyWithoutAFinishTime) {
    TermSession::CommandLog::Entry entry;
    entry.command = "make";
    EXPECT_EQ(LayoutCardView::runningCommand(entry), QString("make"));
    entry.finished = entry.started;
    EXPECT_FALSE(LayoutCardView::runningCommand(entry));
}
