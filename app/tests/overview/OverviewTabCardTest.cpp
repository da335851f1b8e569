// The overview's tab card on stub panes: its accessibility label, the cell geometry of one pane
// and of an empty pane area, dimming and the chosen pane's outline, presses that become drags at
// 4 points, and a window that closes under the card.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMouseEvent>

#include "app/overview/OverviewTabCard.h"
#include "app/tests/overview/OverviewWindows.h"

using namespace Ombry;

namespace {

using OverviewTabCardTest = Ombry::Testing::OverviewWindows;

// Sends the event straight to the widget, so its handlers have run by the time this returns. The
// changed button is the left one even for moves; `buttons` is what is held after the event, hence
// NoButton on a release.
void mouse(QWidget* widget, QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

}  // namespace

TEST_F(OverviewTabCardTest, AccessibilityLabelCountsEveryPaneAndNamesTheMatchingOnes) {
    TerminalWindow* one = window(QString(), {"solo"});
    // With an empty window title the card calls itself "Ombry", in its title and its label alike.
    one->setTitle(QString());
    TerminalWindow* three = window("work", {"A", "B", "C"});
    OverviewTabCard single(one);
    OverviewTabCard triple(three);
    EXPECT_EQ(single.title(), "Ombry");
    EXPECT_EQ(single.accessibilityLabel(), "Tab Ombry, 1 pane: solo");
    EXPECT_EQ(triple.accessibilityLabel(), "Tab work, 3 panes: A, B, C");
    // A search narrows the names but not the count: three panes are still announced, and only B is
    // named.
    triple.matching = std::set<PaneView*>{pane(three, 1)};
    triple.isSelected = true;
    EXPECT_EQ(triple.accessibilityLabel(), "Tab work, 3 panes: B, selected");
}

TEST_F(OverviewTabCardTest, CellsFillThePaneAreaLessTheirInset) {
    OverviewTabCard card(window("one", {"solo"}));
    card.resize(200, 138);
    card.layoutCells();
    ASSERT_EQ(card.cells().size(), 1u);
    // The cell leaves 10 points at the left, right and bottom of the 200 x 138 card and 32 at the
    // top: 200 - 20 = 180, 138 - 42 = 96.
    EXPECT_EQ(card.cells()[0].frame, QRectF(10, 32, 180, 96));
    // The label sits 3 points in from the cell's sides (180 - 6 = 174) and ends 2 above its
    // bottom: 111 + 15 = 126, against 128.
    EXPECT_EQ(card.cells()[0].label->geometry(), QRect(13, 111, 174, 15));
    // Too small a card has an empty pane area.
    const auto area = OverviewTabCard::paneArea({15, 37});
    // The size stops at zero instead of going negative.
    EXPECT_EQ(area.width, 0);
    EXPECT_EQ(area.height, 0);
}

TEST_F(OverviewTabCardTest, SearchDimsTheOtherPanesAndTheChosenPaneIsOutlined) {
    TerminalWindow* three = window("work", {"A", "B", "C"});
    OverviewTabCard card(three);
    card.matching = std::set<PaneView*>{pane(three, 1)};
    card.selectedPane = pane(three, 1);
    // The two fields above are set directly; this call carries them into the cells' look.
    card.restyleCells();
    const auto& cells = card.cells();
    for (std::size_t i : {0u, 2u}) {
        EXPECT_EQ(cells[i].opacity, OverviewTabCard::dimmedOpacity);
        EXPECT_EQ(cells[i].labelAlpha, OverviewTabCard::dimmedLabelAlpha);
        EXPECT_EQ(cells[i].borderWidth, 1);
    }
    EXPECT_EQ(cells[1].opacity, 1.0);
    EXPECT_EQ(cells[1].labelAlpha, 1.0);
    EXPECT_EQ(cells[1].borderWidth, OverviewTabCard::selectedPaneBorder);
    EXPECT_TRUE(cells[1].accentBorder);
}

TEST_F(OverviewTabCardTest, APressBecomesADragAtFourPointsOnce) {
    TerminalWindow* two = window("two", {"left", "right"});
    OverviewTabCard card(two);
    card.resize(400, 260);
    std::vector<PaneView*> clicked;
    std::vector<PaneView*> dragged;
    card.onClick = [&](OverviewTabCard&, PaneView* pane, int) { clicked.push_back(pane); };
    card.onDragPane = [&](OverviewTabCard&, PaneView* pane, QPointF) { dragged.push_back(pane); };

    // Two panes split the 400-point width side by side, so x = 300 lies in the second.
    const QPointF onRight(300, 100);
    mouse(&card, QEvent::MouseButtonPress, onRight, Qt::LeftButton);
    mouse(&card, QEvent::MouseMove, onRight + QPointF(3, 0), Qt::LeftButton);
    EXPECT_TRUE(dragged.empty());
    mouse(&card, QEvent::MouseMove, onRight + QPointF(4, 0), Qt::LeftButton);
    // The drag has already begun at 4 points, so this further move must not report the pane again.
    mouse(&card, QEvent::MouseMove, onRight + QPointF(20, 0), Qt::LeftButton);
    mouse(&card, QEvent::MouseButtonRelease, onRight + QPointF(20, 0), Qt::NoButton);
    EXPECT_EQ(clicked, (std::vector<PaneView*>{pane(two, 1)}));
    EXPECT_EQ(dragged, (std::vector<PaneView*>{pane(two, 1)}));

    // Above the pane area: a click without a pane, and no drag.
    mouse(&card, QEvent::MouseButtonPress, {100, 10}, Qt::LeftButton);
    mouse(&card, QEvent::MouseMove, {150, 10}, Qt::LeftButton);
    // No release has been sent yet, so a click is reported without waiting for one.
    EXPECT_EQ(clicked.back(), nullptr);
    EXPECT_EQ(dragged.size(), 1u);
}

TEST_F(OverviewTabCardTest, AWindowThatClosesLeavesACardWithNothingToDraw) {
    TerminalWindow* two = window("gone", {"x", "y"});
    OverviewTabCard card(two);
    card.resize(300, 200);
    two->close();
    // The checks below need the window gone, which may take some turns of the event loop.
    ASSERT_TRUE(Ombry::Testing::spinUntil([&] { return card.tabWindow() == nullptr; }));
    EXPECT_TRUE(card.tabPanes().empty());
    // The card still knows its title after the window has gone.
    EXPECT_EQ(card.accessibilityLabel(), "Tab gone, 0 panes: ");
    EXPECT_EQ(card.pane({150, 100}), nullptr);
    card.refreshThumbnails();
    card.resize(320, 210);
    // Grabbing renders the card, so painting without a window is exercised too.
    EXPECT_FALSE(card.grab().isNull());
}
