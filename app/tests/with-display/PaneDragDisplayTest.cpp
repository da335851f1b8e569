// Real bash panes in real windows under a window manager, dragged by their title bars with X
// pointer events: beside another pane, onto a narrow slot (refused), onto another window's title
// bar (a new tab there) and outside every window (a new window). Also arrange mode and a drop
// preview as pictures for a person to look at.
#include <gtest/gtest.h>

#include "app/arrange/ArrangeModeView.h"
#include "app/arrange/DropZoneOverlay.h"
#include "app/arrange/LayoutCardView.h"
#include "app/pane/PaneTitleBar.h"
#include "app/profile/AppDefaults.h"
#include "app/tabgroup/TabGroupWindow.h"
#include "app/tests/support/AllTerminalWindows.h"
#include "app/tests/support/RealPointer.h"
#include "app/tests/support/ScreenPictures.h"
#include "app/tests/support/ShellWindow.h"
#include "app/tests/support/TestWorkspace.h"
#include "app/tests/support/WindowManager.h"
#include "app/widgets/AccessibilityAnnouncer.h"
#include "app/window/PaneDragController.h"
#include "app/window/TerminalWindowPanes.h"

using namespace Ombry;
using Ombry::Testing::spinFor;
using Ombry::Testing::spinUntil;

namespace {

struct PaneDragDisplayTest : ::testing::Test {
    void SetUp() override {
        Ombry::Testing::qtApp();
        ASSERT_TRUE(manager.up) << manager.log;
        AppDefaults::shared().set("pane.titleBar", "always");
        // The shell's tab starts the drags, as a window the application keeps does.
        shell.tab->chrome().dragStarter = [this](TabContentView& tab, PaneView& pane) {
            PaneDragController::start(tab, pane, drags, openPanes);
        };
        AccessibilityAnnouncer::observer() = [this](const Announcement& announcement) {
            spoken.push_back(announcement.sentence);
        };
    }
    void TearDown() override {
        if (auto* drag = drags.current()) drag->cancel();
        AccessibilityAnnouncer::observer() = nullptr;
        for (auto* window : Ombry::Testing::allTerminalWindows())
            if (window != shell.window) window->close();
        AppDefaults::shared().set("pane.titleBar", "auto");
    }
    // Shown, and placed: the window manager may still move a new window after it is mapped,
    // so its frame must hold still for a moment before positions are taken from it.
    bool shown(TerminalWindow* window) {
        if (!spinUntil([&] {
                return window->tabGroup() && window->tabGroup()->isVisible() &&
                       window->content()->mapToGlobal(QPoint(0, 0)).y() > 0;
            }))
            return false;
        QRect last;
        auto since = std::chrono::steady_clock::now();
        return spinUntil([&] {
            const QRect frame = window->tabGroup()->frameGeometry();
            const auto now = std::chrono::steady_clock::now();
            if (frame != last) {
                last = frame;
                since = now;
            }
            return now - since >= std::chrono::milliseconds(300);
        });
    }
    // Presses on the pane's title bar, moves in steps to the point and lets go there.
    void drag(PaneView* pane, QPoint to) {
        PaneTitleBar* bar = shell.tab->chrome().titleBar(pane);
        ASSERT_TRUE(bar);
        const QPoint from = bar->mapToGlobal(QPoint(bar->width() / 3, bar->height() / 2));
        pointer.moveTo(from);
        spinFor(std::chrono::milliseconds(50));
        pointer.press(1);
        spinFor(std::chrono::milliseconds(50));
        for (int step = 1; step <= 4; ++step) {
            pointer.moveTo(from + (to - from) * step / 4);
            spinFor(std::chrono::milliseconds(60));
        }
        ASSERT_TRUE(spinUntil([this] { return drags.current() != nullptr; }));
    }
    void release() {
        pointer.release(1);
        ASSERT_TRUE(spinUntil([this] { return drags.current() == nullptr; }));
        spinFor(std::chrono::milliseconds(50));
    }
    QPoint at(TabContentView* tab, PaneView* pane, double fx, double fy) {
        const QRectF slot = PaneDragController::frame(pane, tab);
        return tab->mapToGlobal(
            QPoint(int(slot.x() + fx * slot.width()), int(slot.y() + fy * slot.height())));
    }

    Ombry::Testing::WindowManager manager;
    // Lets go and goes back once the windows are gone, even after a drag that failed half-way.
    Ombry::Testing::RealPointer pointer;
    Ombry::Testing::ShellWindow shell{"bash", {900, 520}};
    std::vector<QString> spoken;
    TerminalWindowPanes openPanes{Ombry::Testing::testWorkspace()};
    PaneDragController::Running drags;
};

}  // namespace

TEST_F(PaneDragDisplayTest, DragsBesideRefusesTooNarrowAndMovesToANewTabOrWindow) {
    TabContentView* tab = shell.tab;
    PaneView* a = shell.pane;
    a->model().customName = "A";
    tab->splitFocusedPane(OmbryLibrary::LayoutAxis::horizontal);
    PaneView* b = tab->focused();
    b->model().customName = "B";
    tab->refreshPaneChrome();
    ASSERT_TRUE(shown(shell.window));

    // A onto B's right band: A goes to B's right, and has the focus.
    drag(a, at(tab, b, 0.95, 0.5));
    DropZoneOverlay* overlay = drags.current()->overlay(tab);
    ASSERT_TRUE(overlay && overlay->preview);
    EXPECT_EQ(spoken.back(), QString::fromUtf8("Place to the right of \u201CB\u201D"));
    spinFor(std::chrono::milliseconds(100));
    Ombry::Testing::keepPicture(Ombry::Testing::onScreen(tab), "pane-drag-preview");
    release();
    EXPECT_EQ(tab->panes(), (std::vector<PaneView*>{b, a}));
    EXPECT_EQ(tab->focused(), a);

    // In a 600-point window, B beside C's right half would leave C and B about 150 points wide,
    // far under 20 columns.
    tab->splitFocusedPane(OmbryLibrary::LayoutAxis::horizontal);
    PaneView* c = tab->focused();
    c->model().customName = "C";
    shell.window->tabGroup()->resize(600, shell.window->tabGroup()->height());
    ASSERT_TRUE(spinUntil([&] { return tab->width() <= 600; }));
    spinFor(std::chrono::milliseconds(100));
    const auto before = tab->layoutSnapshot();
    drag(b, at(tab, c, 0.97, 0.5));
    EXPECT_EQ(spoken.back(), "Too narrow");
    EXPECT_TRUE(drags.current()->overlay(tab)->refused);
    release();
    EXPECT_EQ(spoken.back(), "Too narrow. Nothing moved.");
    EXPECT_EQ(tab->layoutSnapshot(), before);

    // Onto another window's title bar: a new tab there.
    auto* otherTab = TabContentView::open(Ombry::Testing::testTabServices(),
                                          Ombry::Testing::testWorkspace(), {}, {500, 360});
    auto* other = TerminalWindow::make(otherTab, QSize(500, 360));
    other->makeKeyAndOrderFront();
    ASSERT_TRUE(shown(other));
    other->tabGroup()->move(shell.window->tabGroup()->frameGeometry().right() + 40, 40);
    spinFor(std::chrono::milliseconds(200));
    shell.window->makeKeyAndOrderFront();
    spinFor(std::chrono::milliseconds(200));
    const QPoint titleBar(
        other->tabGroup()->frameGeometry().center().x(),
        (other->tabGroup()->frameGeometry().top() + otherTab->mapToGlobal(QPoint(0, 0)).y()) / 2);
    drag(c, titleBar);
    EXPECT_EQ(spoken.back(), "New tab");
    release();
    EXPECT_EQ(tab->panes(), (std::vector<PaneView*>{b, a}));
    ASSERT_TRUE(spinUntil([&] { return other->tabbedWindows().size() == 2; }));
    // C sits in a new tab of the other window's group.
    TerminalWindow* moved = nullptr;
    for (TerminalWindow* window : Ombry::Testing::allTerminalWindows())
        if (window->content() == c->parentWidget()) moved = window;
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->tabGroup(), other->tabGroup());
    EXPECT_EQ(moved->content()->focused(), c);

    // Outside every window: a new window of its own.
    shell.window->makeKeyAndOrderFront();
    spinFor(std::chrono::milliseconds(200));
    const auto windows = Ombry::Testing::allTerminalWindows().size();
    const QRect screen = shell.window->tabGroup()->screen()->geometry();
    drag(a, QPoint(screen.center().x(), screen.bottom() - 10));
    EXPECT_EQ(spoken.back(), "New window");
    release();
    EXPECT_EQ(Ombry::Testing::allTerminalWindows().size(), windows + 1);
    EXPECT_EQ(tab->panes(), (std::vector<PaneView*>{b}));
}

TEST_F(PaneDragDisplayTest, ArrangeModeAsAPicture) {
    TabContentView* tab = shell.tab;
    shell.pane->model().customName = "build";
    tab->splitFocusedPane(OmbryLibrary::LayoutAxis::horizontal);
    tab->focused()->model().customName = "logs";
    tab->splitFocusedPane(OmbryLibrary::LayoutAxis::vertical);
    tab->focused()->model().customName = "tests";
    ASSERT_TRUE(shown(shell.window));
    ASSERT_TRUE(Ombry::Testing::ShellWindow::waitForPrompt(shell.pane));
    ArrangeModeView::toggle(*tab, DisplayAccessibility{});
    ArrangeModeView* view = ArrangeModeView::of(*tab);
    ASSERT_TRUE(view);
    QTest::keyClick(view, Qt::Key_Space);
    // The thumbnails come from the panes' renderers.
    ASSERT_TRUE(spinUntil([&] {
        const auto cards = view->cardsInLeafOrder();
        return std::all_of(cards.begin(), cards.end(),
                           [](LayoutCardView* card) { return card->thumbnail().has_value(); });
    }));
    spinFor(std::chrono::milliseconds(400));
    Ombry::Testing::keepPicture(Ombry::Testing::onScreen(tab), "arrange-mode");
    Ombry::Testing::keepPicture(*view->cardsInLeafOrder().front()->thumbnail(),
                                "arrange-thumbnail");
    QTest::keyClick(view, Qt::Key_Escape);
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_FALSE(tab->isArranging);
}
