// The layout overview on stub panes in real terminal windows: opening and closing through the
// window command, cards in window and tab order, the search (nothing matching, spaces only,
// hostile queries), the selection keys, go, M and Return (into another tab, refused into its own),
// Escape's three meanings, tab reordering, the saved-layout list, a pane dragged onto another
// card, arrange mode ended by opening, the accessibility tree, and windows that go away.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "OmbryLibrary/layout/LayoutLibrary.h"
#include "app/arrange/ArrangeModeView.h"
#include "app/overview/LayoutOverviewView.h"
#include "app/overview/OverviewTabCard.h"
#include "app/tests/overview/OverviewWindows.h"
#include "app/tests/support/AllTerminalWindows.h"
#include "app/window/WindowLayoutActions.h"

using namespace Ombry;
using OmbryLibrary::LayoutShape;
using OmbryLibrary::LayoutSpec;

namespace {

struct LayoutOverviewViewTest : Ombry::Testing::OverviewWindows {
    // Window "one" with tabs "one" [A | B] and "two" [C]; window "three" [D] in front.
    void threeTabs() {
        one = window("one", {"A", "B"});
        two = window("two", {"C"}, one);
        three = window("three", {"D"});
        // The window activations settle: "three" in front.
        Ombry::Testing::spinFor(std::chrono::milliseconds(50));
    }
    LayoutOverviewView* open(TerminalWindow* host) {
        host->perform("showLayoutOverview:", 0);
        LayoutOverviewView* view = LayoutOverviewView::shown(*host);
        if (view) view->resize(1200, 800);
        return view;
    }
    void key(LayoutOverviewView* view, int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(view->search(), Qt::Key(code), modifiers);
    }
    static std::vector<QString> titles(LayoutOverviewView* view) {
        std::vector<QString> out;
        for (OverviewTabCard* card : view->cards()) out.push_back(card->title());
        return out;
    }
    // Whether the overview went (it deletes itself once control is back in the event loop).
    static bool closed(const QPointer<LayoutOverviewView>& view) {
        return Ombry::Testing::spinUntil([&] { return view.isNull(); }, std::chrono::seconds(2));
    }

    TerminalWindow* one = nullptr;
    TerminalWindow* two = nullptr;
    TerminalWindow* three = nullptr;
};

}  // namespace

TEST_F(LayoutOverviewViewTest, OpensWithCardsByWindowAndClosesOnTheSameCommand) {
    threeTabs();
    LayoutOverviewView* view = open(two);
    ASSERT_TRUE(view);
    EXPECT_EQ(spoken.back(), "Layout overview. 3 tabs. Type to search.");
    // The frontmost window's group first, each group in tab order.
    EXPECT_EQ(titles(view), (std::vector<QString>{"three", "one", "two"}));
    EXPECT_EQ(view->selected(), 2);
    EXPECT_TRUE(view->cards()[2]->isSelected);
    EXPECT_EQ(view->help()->text(), LayoutOverviewView::normalHelp);
    ASSERT_TRUE(view->timer());
    EXPECT_TRUE(view->timer()->isActive());
    // Three cards in an area 1152 wide and about 670 high: two columns.
    EXPECT_EQ(view->gridColumns(), 2);

    QPointer<LayoutOverviewView> weak(view);
    two->perform("showLayoutOverview:", 0);
    EXPECT_TRUE(closed(weak));
    EXPECT_EQ(spoken.back(), "two.");
    EXPECT_EQ(LayoutOverviewView::shown(*two), nullptr);
}

TEST_F(LayoutOverviewViewTest, ReducedMotionDrawsThumbnailsOnceWithoutATimer) {
    windows.accessibility = DisplayAccessibility{true, false};
    threeTabs();
    LayoutOverviewView* view = open(one);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->timer(), nullptr);
}

TEST_F(LayoutOverviewViewTest, SearchFiltersCountsAndKeepsAHiddenSelection) {
    threeTabs();
    LayoutOverviewView* view = open(three);
    QLineEdit* search = view->search();

    search->setText("   ");
    EXPECT_EQ(spoken.back(), "4 panes in 3 tabs");
    for (OverviewTabCard* card : view->cards()) {
        EXPECT_FALSE(card->isHidden());
        for (const auto& cell : card->cells()) EXPECT_EQ(cell.opacity, 1.0);
    }

    search->setText("B");
    EXPECT_EQ(spoken.back(), "1 pane in 1 tab");
    EXPECT_EQ(view->visibleCards(), (std::vector<OverviewTabCard*>{view->cards()[1]}));
    // The selection leaves the hidden card for the first visible one, with its matching pane.
    EXPECT_EQ(view->selected(), 1);
    EXPECT_EQ(view->cards()[1]->selectedPane, pane(one, 1));

    search->setText("no such pane");
    EXPECT_EQ(spoken.back(), "0 panes in 0 tabs");
    EXPECT_TRUE(view->visibleCards().empty());
    key(view, Qt::Key_Down);
    EXPECT_EQ(view->selected(), 1);
    // Hostile queries filter without hanging.
    search->setText(QString(5000, QChar(0x1B)) + QStringLiteral("\x01\x7F\n\t") +
                    QString(20000, QLatin1Char('a')));
    EXPECT_TRUE(view->visibleCards().empty());

    // Return acts on the hidden selected card, whose chosen pane the last query cleared: its
    // window's focused pane.
    one->content()->focus(pane(one, 0), false);
    QPointer<LayoutOverviewView> weak(view);
    key(view, Qt::Key_Return);
    EXPECT_TRUE(closed(weak));
    EXPECT_EQ(one->content()->focused(), pane(one, 0));
    EXPECT_EQ(spoken.back(), "one.");
}

TEST_F(LayoutOverviewViewTest, ArrowsMoveTheSelectionAndWithAQueryLeftAndRightEdit) {
    threeTabs();
    LayoutOverviewView* view = open(three);
    EXPECT_EQ(view->selected(), 0);
    key(view, Qt::Key_Right);
    EXPECT_EQ(view->selected(), 1);
    EXPECT_EQ(spoken.back(), "Tab one, 2 panes: A, B, selected");
    key(view, Qt::Key_Right);
    key(view, Qt::Key_Right);
    EXPECT_EQ(view->selected(), 2);
    // One row of three: Down stays on the last card, Up goes back by a row's width (clamped).
    key(view, Qt::Key_Down);
    EXPECT_EQ(view->selected(), 2);
    key(view, Qt::Key_Up);
    EXPECT_EQ(view->selected(), 0);

    // Space and M with a query are text; Left moves the caret.
    QTest::keyClicks(view->search(), "o");
    key(view, Qt::Key_Space);
    QTest::keyClicks(view->search(), "m");
    EXPECT_EQ(view->search()->text(), "o m");
    EXPECT_EQ(view->moving(), nullptr);
    const int selected = view->selected();
    key(view, Qt::Key_Left);
    EXPECT_EQ(view->search()->cursorPosition(), 2);
    EXPECT_EQ(view->selected(), selected);

    // Escape clears the query and the chosen panes.
    key(view, Qt::Key_Escape);
    EXPECT_TRUE(view->search()->text().isEmpty());
    for (OverviewTabCard* card : view->cards()) EXPECT_EQ(card->selectedPane, nullptr);
}

TEST_F(LayoutOverviewViewTest, MThenReturnMovesAPaneAndRefusesItsOwnTab) {
    threeTabs();
    LayoutOverviewView* view = open(one);
    ASSERT_EQ(view->selected(), 1);
    PaneView* a = pane(one, 0);
    one->content()->focus(a, false);

    // Into its own tab: a beep, and the move ends.
    key(view, Qt::Key_M);
    EXPECT_EQ(view->moving(), a);
    EXPECT_EQ(spoken.back(),
              "Moving A. Arrows choose a tab, Return moves it there, Escape cancels.");
    EXPECT_EQ(view->help()->text(),
              "Moving A: arrows choose a tab \u00B7 \u21A9 move here \u00B7 Esc cancel");
    key(view, Qt::Key_Return);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(view->moving(), nullptr);
    EXPECT_EQ(view->help()->text(), LayoutOverviewView::normalHelp);

    // Into "three": right of D, the overview stays open with fresh cards.
    QPointer<LayoutOverviewView> weak(view);
    key(view, Qt::Key_M);
    key(view, Qt::Key_Left);
    key(view, Qt::Key_Return);
    ASSERT_TRUE(weak);
    EXPECT_EQ(three->content()->panes(), (std::vector<PaneView*>{pane(three, 0), a}));
    EXPECT_EQ(one->content()->panes().size(), 1u);
    EXPECT_EQ(view->cards()[0]->cells().size(), 2u);

    // Escape after M cancels and keeps the overview; Escape again closes it.
    key(view, Qt::Key_M);
    key(view, Qt::Key_Escape);
    EXPECT_EQ(spoken.back(), "Move cancelled.");
    EXPECT_EQ(view->moving(), nullptr);
    Ombry::Testing::spinFor(std::chrono::milliseconds(20));
    EXPECT_TRUE(weak);
    key(view, Qt::Key_Escape);
    EXPECT_TRUE(closed(weak));
}

TEST_F(LayoutOverviewViewTest, MovingATabsLastPaneClosesItsWindowAndTheCardGoes) {
    threeTabs();
    LayoutOverviewView* view = open(one);
    key(view, Qt::Key_Right);  // "two", whose only pane is C
    PaneView* c = pane(two, 0);
    key(view, Qt::Key_M);
    key(view, Qt::Key_Left);
    key(view, Qt::Key_Left);
    key(view, Qt::Key_Return);
    EXPECT_EQ(three->content()->panes().back(), c);
    EXPECT_TRUE(
        Ombry::Testing::spinUntil([] { return Ombry::Testing::allTerminalWindows().size() == 2; }));
    // A card of the closed tab, if still listed, counts nothing; a new rebuild drops it.
    for (OverviewTabCard* card : view->cards()) EXPECT_FALSE(card->accessibilityLabel().isEmpty());
    view->reloadCards();
    // The moved pane is focused in "three", whose window title now follows C's terminal title.
    EXPECT_EQ(three->title(), "two");
    std::vector<TerminalWindow*> windows;
    for (OverviewTabCard* card : view->cards()) windows.push_back(card->tabWindow());
    EXPECT_EQ(windows, (std::vector<TerminalWindow*>{three, one}));
}

TEST_F(LayoutOverviewViewTest, CommandArrowsReorderTabsWithinTheirWindow) {
    threeTabs();
    LayoutOverviewView* view = open(one);
    const Qt::KeyboardModifiers command = Qt::ControlModifier | Qt::ShiftModifier;
    key(view, Qt::Key_Left, command);
    EXPECT_EQ(beeps, 1);
    key(view, Qt::Key_Right, command);
    EXPECT_EQ(spoken.back(), "Tab moved to position 2 of 2.");
    EXPECT_EQ(one->tabbedWindows(), (QList<TabbedWindow*>{two, one}));
    const auto order = titles(view);
    const auto at = [&](const char* title) {
        return std::find(order.begin(), order.end(), title) - order.begin();
    };
    EXPECT_EQ(at("two") + 1, at("one"));
    EXPECT_EQ(view->cards()[std::size_t(view->selected())]->tabWindow(), one);
    // A window of one tab cannot reorder.
    view->cardClicked(*view->cards()[std::size_t(at("three"))], nullptr, 1);
    key(view, Qt::Key_Right, command);
    EXPECT_EQ(beeps, 2);
}

TEST_F(LayoutOverviewViewTest, SavedLayoutListShowsTwelveAndOpensTheChosenOne) {
    const OmbryLibrary::LayoutLibrary library(WindowLayoutActions::layoutsFolder());
    for (int i = 10; i <= 22; ++i)
        library.save(LayoutSpec("layout " + std::to_string(i),
                                i == 13 ? std::optional(3) : std::nullopt,
                                LayoutSpec::OpenTarget::newTab,
                                LayoutShape<PaneSpec>::leaf(SavedLayouts::blankPaneSpec())));
    TerminalWindow* host = window("host", {"A"});
    LayoutOverviewView* view = open(host);
    ASSERT_TRUE(view->savedList());
    ASSERT_EQ(view->savedButtons().size(), 12u);
    EXPECT_EQ(view->savedButtons()[3]->text(), "layout 13  Ctrl+Alt+Super+3");
    EXPECT_GE(view->savedList()->width(), 200);

    QPointer<LayoutOverviewView> weak(view);
    view->savedButtons()[0]->click();
    EXPECT_TRUE(closed(weak));
    EXPECT_EQ(host->tabbedWindows().size(), 2u);

    // A layout removed since the list was made only closes the overview.
    view = open(host);
    weak = view;
    view->openSaved(40);
    EXPECT_TRUE(closed(weak));
    EXPECT_EQ(host->tabbedWindows().size(), 2u);
}

TEST_F(LayoutOverviewViewTest, APaneDraggedOntoAnotherCardMovesThere) {
    threeTabs();
    LayoutOverviewView* view = open(three);
    OverviewTabCard* source = view->cards()[1];
    OverviewTabCard* target = view->cards()[0];
    const QPointF onB = source->cells()[1].frame.center();
    auto send = [](QWidget* to, QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, to->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(to, &event);
    };
    PaneView* b = pane(one, 1);
    send(source, QEvent::MouseButtonPress, onB, Qt::LeftButton);
    send(source, QEvent::MouseMove, onB + QPointF(10, 0), Qt::LeftButton);
    ASSERT_TRUE(view->isDragging());
    const QPointF overTarget = source->mapFromGlobal(target->mapToGlobal(QPointF(40, 40)));
    send(source, QEvent::MouseMove, overTarget, Qt::LeftButton);
    EXPECT_TRUE(target->isDropTarget);
    send(source, QEvent::MouseButtonRelease, overTarget, Qt::NoButton);
    EXPECT_FALSE(view->isDragging());
    EXPECT_EQ(three->content()->panes().back(), b);
    for (OverviewTabCard* card : view->cards()) EXPECT_FALSE(card->isDropTarget);
}

TEST_F(LayoutOverviewViewTest, OpeningEndsArrangeModeKeepingItsArrangement) {
    TerminalWindow* host = window("host", {"A", "B"});
    ArrangeModeView::toggle(*host->content(), DisplayAccessibility{});
    ASSERT_TRUE(host->content()->isArranging);
    LayoutOverviewView* view = open(host);
    ASSERT_TRUE(view);
    EXPECT_FALSE(host->content()->isArranging);
    EXPECT_EQ(host->content()->panes().size(), 2u);
}

TEST_F(LayoutOverviewViewTest, SpaceGoesToTheSelectedTabAndArrangesIt) {
    threeTabs();
    LayoutOverviewView* view = open(three);
    key(view, Qt::Key_Right);
    QPointer<LayoutOverviewView> weak(view);
    key(view, Qt::Key_Space);
    EXPECT_TRUE(closed(weak));
    EXPECT_TRUE(one->content()->isArranging);
    ArrangeModeView::toggle(*one->content(), DisplayAccessibility{});
}

TEST_F(LayoutOverviewViewTest, AccessibilityTreeListsPanelsAndVisibleCards) {
    threeTabs();
    LayoutOverviewView* view = open(one);
    QAccessibleInterface* group = QAccessible::queryAccessibleInterface(view);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->role(), QAccessible::Grouping);
    EXPECT_EQ(group->text(QAccessible::Name), "Layout overview");
    ASSERT_EQ(group->childCount(), 5);
    EXPECT_EQ(group->child(0)->object(), view->searchGlass());
    EXPECT_EQ(group->child(4)->object(), view->helpGlass());
    QAccessibleInterface* selected = group->child(2);
    EXPECT_EQ(selected->text(QAccessible::Name), "Tab one, 2 panes: A, B, selected");
    EXPECT_TRUE(selected->state().selected);
    view->search()->setText("D");
    ASSERT_EQ(group->childCount(), 3);
    EXPECT_EQ(group->child(1)->text(QAccessible::Name), "Tab three, 1 pane: D, selected");
}

TEST_F(LayoutOverviewViewTest, ClicksChooseAPaneAndADoubleClickGoesThere) {
    threeTabs();
    LayoutOverviewView* view = open(three);
    OverviewTabCard* card = view->cards()[1];
    const QPoint onA = card->cells()[0].frame.center().toPoint();
    QTest::mouseClick(card, Qt::LeftButton, Qt::NoModifier, onA);
    EXPECT_EQ(view->selected(), 1);
    EXPECT_EQ(card->selectedPane, pane(one, 0));
    EXPECT_EQ(card->cells()[0].borderWidth, OverviewTabCard::selectedPaneBorder);
    // Above the panes: no chosen pane.
    QTest::mouseClick(card, Qt::LeftButton, Qt::NoModifier, QPoint(card->width() / 2, 10));
    EXPECT_EQ(card->selectedPane, nullptr);
    QPointer<LayoutOverviewView> weak(view);
    QTest::mouseDClick(card, Qt::LeftButton, Qt::NoModifier, onA);
    EXPECT_TRUE(closed(weak));
    EXPECT_EQ(one->content()->focused(), pane(one, 0));
}

TEST_F(LayoutOverviewViewTest, AHostThatClosesTakesTheOverviewWithIt) {
    threeTabs();
    QPointer<LayoutOverviewView> view = open(two);
    ASSERT_TRUE(view);
    two->close();
    EXPECT_TRUE(closed(view));
}
