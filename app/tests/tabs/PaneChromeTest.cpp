#include <gtest/gtest.h>

#include <QMenu>
#include <QTest>
#include <QToolButton>

#include "app/pane/PaneGrabHandle.h"
#include "app/pane/PaneMenu.h"
#include "app/pane/PaneTitleBar.h"
#include "app/profile/AppDefaults.h"
#include "app/tabs/TabContentView.h"
#include "app/tests/support/BashPane.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/TestWorkspace.h"

using OmbryLibrary::LayoutAxis;

using namespace Ombry;
using Ombry::Testing::bashOf;
using Ombry::Testing::spinUntil;
using Event = TermEngine::Event;

namespace {

struct PaneChromeTest : ::testing::Test {
    void SetUp() override {
        Ombry::Testing::qtApp();
        Ombry::Testing::useBashPanes();
        setMode("auto");
        tab = TabContentView::open(Ombry::Testing::testTabServices(),
                                                Ombry::Testing::testWorkspace(), {}, {800, 600});
        tab->show();
        a = tab->focused();
    }
    void TearDown() override { delete tab; }
    static void setMode(const char* mode) { AppDefaults::shared().set("pane.titleBar", mode); }
    void raise(PaneView* pane, Event::Payload payload) {
        bashOf(pane).raise(Event{std::move(payload)});
    }

    TabContentView* tab = nullptr;
    PaneView* a = nullptr;
};

}  // namespace

// The chrome rule: bars with two panes in "auto" and always with "always", handles in split
// tabs with "never", nothing on a single pane in "auto" or "never".
TEST_F(PaneChromeTest, BarsAndHandlesFollowTheRule) {
    EXPECT_EQ(tab->chrome().titleBar(a), nullptr);
    EXPECT_EQ(tab->chrome().grabHandle(a), nullptr);
    EXPECT_EQ(a->geometry(), QRect(0, 0, 800, 600));

    setMode("always");
    tab->refreshPaneChrome();
    ASSERT_NE(tab->chrome().titleBar(a), nullptr);
    EXPECT_EQ(tab->chrome().titleBar(a)->geometry(), QRect(0, 0, 800, PaneTitleBar::barHeight));
    EXPECT_EQ(a->geometry(), QRect(0, 26, 800, 574));

    setMode("never");
    tab->refreshPaneChrome();
    EXPECT_EQ(tab->chrome().titleBar(a), nullptr);
    EXPECT_EQ(tab->chrome().grabHandle(a), nullptr);

    tab->splitFocusedPane(LayoutAxis::horizontal);
    PaneView* b = tab->focused();
    for (PaneView* pane : {a, b}) {
        EXPECT_EQ(tab->chrome().titleBar(pane), nullptr);
        ASSERT_NE(tab->chrome().grabHandle(pane), nullptr);
        EXPECT_EQ(tab->chrome().grabHandle(pane)->height(), PaneGrabHandle::handleHeight);
        EXPECT_EQ(tab->chrome().grabHandle(pane)->y(), pane->y());  // over the pane's top edge
    }

    // A double click on a handle zooms its pane (and does not focus it on a single press).
    QTest::mousePress(tab->chrome().grabHandle(a), Qt::LeftButton, {}, QPoint(20, 3));
    EXPECT_EQ(tab->focused(), b);
    QTest::mouseRelease(tab->chrome().grabHandle(a), Qt::LeftButton, {}, QPoint(20, 3));
    QTest::mouseDClick(tab->chrome().grabHandle(a), Qt::LeftButton, {}, QPoint(20, 3));
    EXPECT_EQ(tab->zoomed(), a);
    ASSERT_NE(tab->chrome().grabHandle(a), nullptr);  // a zoomed pane keeps its handle
    tab->toggleZoom();
    tab->focus(b, false);

    setMode("bogus");  // any other word is automatic
    tab->refreshPaneChrome();
    for (PaneView* pane : {a, b}) {
        ASSERT_NE(tab->chrome().titleBar(pane), nullptr);
        EXPECT_EQ(tab->chrome().grabHandle(pane), nullptr);
        EXPECT_EQ(pane->y(), PaneTitleBar::barHeight);
    }
    EXPECT_TRUE(tab->chrome().titleBar(b)->isActive());
    EXPECT_FALSE(tab->chrome().titleBar(a)->isActive());
    tab->refreshTitleBar(b);
    EXPECT_TRUE(b->accessibleName().endsWith(", pane 2 of 2")) << b->accessibleName().toStdString();

    // Zoomed: only the zoomed pane's bar shows; closing back to one pane removes it.
    tab->toggleZoom();
    EXPECT_TRUE(tab->chrome().titleBar(b)->isVisible());
    EXPECT_FALSE(tab->chrome().titleBar(a)->isVisible());
    tab->toggleZoom();
    QPointer<PaneTitleBar> barOfB = tab->chrome().titleBar(b);
    tab->closePane(b);
    EXPECT_EQ(tab->chrome().titleBar(a), nullptr);
    EXPECT_EQ(tab->chrome().titleBar(b), nullptr);
    EXPECT_TRUE(spinUntil([&] { return barOfB.isNull(); }));
    EXPECT_EQ(a->geometry(), QRect(0, 0, 800, 600));
}

// A running command starts the one-second timer and advances the running time; the prompt
// stops it at once; a failure shows its code.
TEST_F(PaneChromeTest, RunningStatusAndTimer) {
    tab->splitFocusedPane(LayoutAxis::vertical);
    PaneView* b = tab->focused();
    ASSERT_NE(tab->chrome().titleBar(a), nullptr);
    EXPECT_FALSE(tab->chrome().timerRunning());

    raise(a, Event::CommandStarted{"sleep 3"});
    ASSERT_TRUE(spinUntil([&] { return tab->chrome().timerRunning(); }));
    EXPECT_EQ(tab->chrome().titleBar(a)->statusText(), QString::fromUtf8("● 0s"));
    ASSERT_TRUE(
        spinUntil([&] { return tab->chrome().titleBar(a)->statusText() == QString::fromUtf8("● 1s"); },
                  std::chrono::seconds(5)));

    raise(a, Event::InputStarted{});
    ASSERT_TRUE(spinUntil([&] { return !tab->chrome().timerRunning(); }));
    EXPECT_EQ(tab->chrome().titleBar(a)->statusText(), "");  // this test session keeps no log
    EXPECT_TRUE(a->model().atPrompt);
    EXPECT_EQ(a->model().commandStartedAt, std::nullopt);

    // No timer while the bars are hidden, even with a command running.
    setMode("never");
    tab->refreshPaneChrome();
    raise(b, Event::CommandStarted{"sleep 9"});
    ASSERT_TRUE(spinUntil([&] { return b->model().commandStartedAt.has_value(); }));
    EXPECT_FALSE(tab->chrome().timerRunning());
}

// The title bar's gestures: a double click zooms, a short drag does not start a pane drag, a
// longer one does; the menu button pops the pane menu up below the bar.
TEST_F(PaneChromeTest, GesturesZoomDragAndMenu) {
    tab->splitFocusedPane(LayoutAxis::horizontal);
    PaneTitleBar* bar = tab->chrome().titleBar(a);
    ASSERT_NE(bar, nullptr);
    int drags = 0;
    tab->chrome().dragStarter = [&](TabContentView&, PaneView& pane) {
        EXPECT_EQ(&pane, a);
        ++drags;
    };
    QTest::mouseDClick(bar, Qt::LeftButton, {}, QPoint(100, 10));
    EXPECT_EQ(tab->zoomed(), a);
    EXPECT_EQ(tab->focused(), a);
    EXPECT_EQ(drags, 0);
    tab->toggleZoom();

    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(100, 10));
    QMouseEvent shortMove(QEvent::MouseMove, QPointF(102, 12), bar->mapToGlobal(QPointF(102, 12)),
                          Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(bar, &shortMove);
    EXPECT_EQ(drags, 0);
    QMouseEvent longMove(QEvent::MouseMove, QPointF(110, 10), bar->mapToGlobal(QPointF(110, 10)),
                         Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(bar, &longMove);
    EXPECT_EQ(drags, 1);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(110, 10));
    tab->chrome().dragStarter = nullptr;

    QString shownTitle;
    QPoint shownAt;
    tab->chrome().menuPresenter = [&](QMenu* menu, QPoint at) {
        shownTitle = menu->title();
        shownAt = at;
        delete menu;
    };
    a->model().customName = "left";
    bar->menuButton()->click();
    EXPECT_EQ(shownTitle, "left");
    EXPECT_EQ(shownAt,
              bar->menuButton()->mapToGlobal(QPoint(0, bar->menuButton()->rect().bottom() + 2)));
}
