// The closed-tab memory: the shape rules, recording on real bash panes (what is left out), and
// reopening by the menu's key with fresh shells beside the anchor.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

#include "app/entry/AppDelegate.h"
#include "app/menu/MenuDispatcher.h"
#include "app/menu/MenuRegistrations.h"
#include "app/profile/AppDefaults.h"
#include "app/tabgroup/TabGroupWindow.h"
#include "app/tabs/TabContentView.h"
#include "app/tests/support/AllTerminalWindows.h"
#include "app/tests/support/EnginePane.h"
#include "app/tests/support/PaneScreen.h"
#include "app/tests/support/SettingsFolder.h"
#include "app/tests/support/StubPaneSession.h"
#include "app/tests/support/TestPanes.h"
#include "app/tests/support/TestWorkspace.h"
#include "app/window/MainMenuController.h"
#include "app/window/RecentClosedTab.h"
#include "app/window/SavedLayouts.h"
#include "app/window/TerminalWindow.h"

using namespace Ombry;
using Ombry::Testing::spinUntil;
using OmbryLibrary::LayoutAxis;

namespace {

using Shape = OmbryLibrary::LayoutShape<bool>;
constexpr auto shellWait = std::chrono::seconds(30);

// A chain of splits holding this many leaves.
Shape chain(int leaves, bool value = true, double ratio = 0.5) {
    Shape shape = Shape::leaf(value);
    for (int i = 1; i < leaves; ++i)
        shape = Shape::split(LayoutAxis::vertical, ratio, Shape::leaf(true), shape);
    return shape;
}

TEST(ClosedTabLayoutTest, ShapeRules) {
    struct Case {
        const char* what;
        Shape shape;
        int focused;
        bool made;
    };
    const Case cases[] = {
        {"one pane", Shape::leaf(true), 0, true},      {"sixteen panes", chain(16), 15, true},
        {"seventeen panes", chain(17), 0, false},      {"a false leaf", chain(3, false), 0, false},
        {"ratio zero", chain(2, true, 0.0), 0, false}, {"ratio one", chain(2, true, 1.0), 0, false},
        {"focus past the end", chain(3), 3, false},    {"negative focus", chain(3), -1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClosedTabLayout::make(c.shape, c.focused).has_value(), c.made) << c.what;
    EXPECT_EQ(ClosedTabLayout::make(chain(2), 1), ClosedTabLayout::make(chain(2), 1));
    EXPECT_NE(ClosedTabLayout::make(chain(2), 1), ClosedTabLayout::make(chain(2), 0));
}

// The delegate's services: this test's closed-tab memory alone.
struct ClosedTabServices final : AbsentAppServices {
    explicit ClosedTabServices(RecentClosedTab& memory)
        : AbsentAppServices(nullptr, &Ombry::Testing::testTabServices()), memory(memory) {}
    RecentClosedTab* recentClosedTab() override { return &memory; }
    void setWindowRegistry(TerminalWindowRegistry& windows) override {
        memory.setWindows(&windows);
    }
    RecentClosedTab& memory;
};

struct RecentClosedTabTest : ::testing::Test {
    void SetUp() override {
        Ombry::Testing::qtApp();
        AppDefaults::shared().set("pane.titleBar", "never");
        AppDefaults::shared().set("secureKeyboardEntry", false);
        useShell();
        configuration = settings.configuration();
        // The menu item reaches this test's memory, as the root registers the application's.
        targets.add(RecentClosedTab::targetName, memory);
        menu.install(*configuration);
        delegate.applicationDidFinishLaunching();
        ASSERT_EQ(delegate.windows().size(), 1u);
        anchor = delegate.windows().front();
        ASSERT_TRUE(spinUntil(
            [&] { return TerminalWindow::keyTerminalWindow(*anchor->workspace()) == anchor; }));
    }
    void TearDown() override {
        for (auto* window : Ombry::Testing::allTerminalWindows()) window->close();
        Ombry::Testing::spinFor(std::chrono::milliseconds(0));
    }
    void useShell() {
        Ombry::Testing::useLaunchedPanes(
            [this] { return Ombry::Testing::integratedBashContext(home.path().toStdString()); });
    }
    // A tab of that many panes beside the anchor, every shell at its prompt.
    TerminalWindow* tabBeside(int panes) {
        auto* tab = TabContentView::open(Ombry::Testing::testTabServices(),
                                         Ombry::Testing::testWorkspace(), {}, {800, 600});
        tab->splitFocusedPane(LayoutAxis::horizontal);
        for (int i = 2; i < panes; ++i) tab->splitFocusedPane(LayoutAxis::vertical);
        auto* window = TerminalWindow::make(tab, {800, 600});
        delegate.addWindow(window);
        anchor->addTabbedWindow(window, TabbedWindow::Order::above);
        for (PaneView* pane : tab->panes())
            EXPECT_TRUE(spinUntil([&] { return pane->model().atPrompt; }, shellWait));
        return window;
    }

    QTemporaryDir home;
    Ombry::Testing::SettingsFolder settings;
    std::unique_ptr<AppConfiguration> configuration;
    RecentClosedTab memory;
    MenuRegistrations targets{MenuDispatcher::shared()};
    MainMenuController menu{Ombry::Testing::testWorkspace(), Ombry::Testing::testTabServices()};
    AppDelegate delegate{std::make_unique<ClosedTabServices>(memory)};
    TerminalWindow* anchor = nullptr;
};

TEST_F(RecentClosedTabTest, ThreePaneTabReopensByItsKeyWithFreshShellsAndFocus) {
    TerminalWindow* closing = tabBeside(3);
    const auto oldPanes = closing->content()->panes();
    closing->content()->focus(oldPanes[1], true);
    const auto shape = closing->content()->layoutSnapshot().map([](PaneView*) { return true; });
    closing->performClose();
    ASSERT_TRUE(memory.latest());
    EXPECT_EQ(memory.latest()->layout.focusedPane, 1);
    EXPECT_TRUE(memory.canReopen());

    anchor->makeKeyAndOrderFront();
    ASSERT_TRUE(spinUntil(
        [&] { return TerminalWindow::keyTerminalWindow(*anchor->workspace()) == anchor; }));
    const auto before = anchor->tabbedWindows();
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget()
                                                : anchor->content()->focused()->surface(),
                    Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier | Qt::MetaModifier);
    ASSERT_TRUE(spinUntil([&] { return anchor->tabbedWindows().size() == before.size() + 1; }));
    const auto tabs = anchor->tabbedWindows();
    auto* reopened = qobject_cast<TerminalWindow*>(tabs[tabs.indexOf(anchor) + 1]);
    ASSERT_NE(reopened, nullptr);
    // The anchor's registry keeps the reopened tab.
    EXPECT_EQ(delegate.windows().back(), reopened);
    const auto panes = reopened->content()->panes();
    ASSERT_EQ(panes.size(), 3u);
    EXPECT_EQ(reopened->content()->layoutSnapshot().map([](PaneView*) { return true; }), shape);
    EXPECT_EQ(reopened->content()->focused(), panes[1]);
    for (PaneView* pane : panes) {
        EXPECT_EQ(std::find(oldPanes.begin(), oldPanes.end(), pane), oldPanes.end());
        EXPECT_TRUE(spinUntil([&] { return pane->model().atPrompt; }, shellWait));
    }
    EXPECT_FALSE(memory.latest());
    EXPECT_FALSE(memory.canReopen());
}

TEST_F(RecentClosedTabTest, PrivateAndOversizedTabsAreNotRecordedAndForgetThePrevious) {
    tabBeside(2)->performClose();
    ASSERT_TRUE(memory.latest());

    TerminalWindow* withPrivate = tabBeside(2);
    withPrivate->content()->panes()[1]->session().setPrivate(true);
    withPrivate->performClose();
    EXPECT_FALSE(memory.latest());

    tabBeside(2)->performClose();
    ASSERT_TRUE(memory.latest());
    // Seventeen panes: too many, whatever they hold.
    Ombry::Testing::useSessionPanes([](const PaneLaunchRequest&) {
        return std::make_shared<Ombry::Testing::StubPaneSession>();
    });
    auto* tab = TabContentView::open(Ombry::Testing::testTabServices(),
                                     Ombry::Testing::testWorkspace(), {}, {1600, 1200});
    for (int i = 1; i < 17; ++i)
        tab->splitFocusedPane(i % 2 ? LayoutAxis::horizontal : LayoutAxis::vertical);
    ASSERT_EQ(tab->panes().size(), 17u);
    auto* big = TerminalWindow::make(tab, {1600, 1200});
    delegate.addWindow(big);
    anchor->addTabbedWindow(big, TabbedWindow::Order::above);
    big->performClose();
    EXPECT_FALSE(memory.latest());
}

TEST_F(RecentClosedTabTest, ProgramClosesAndSecureEntryLeaveItAlone) {
    tabBeside(1)->performClose();
    ASSERT_TRUE(memory.latest());
    const auto kept = memory.latest();
    tabBeside(1)->close();  // not explicit: nothing recorded, nothing forgotten
    EXPECT_EQ(memory.latest(), kept);

    AppDefaults::shared().set("secureKeyboardEntry", true);
    EXPECT_FALSE(memory.canReopen());
    memory.reopenLatest();
    EXPECT_EQ(memory.latest(), kept);
    AppDefaults::shared().set("secureKeyboardEntry", false);
    EXPECT_TRUE(memory.canReopen());

    // A failing pane: the toast on the receiving window, the entry kept for another try.
    Ombry::Testing::failPaneViews(TabContentView::FailureCase::rendererUnavailable);
    memory.reopenLatest();
    EXPECT_EQ(memory.latest(), kept);
    EXPECT_EQ(anchor->content()->focused()->toastText(),
              QString::fromUtf8(RecentClosedTab::reopenFailedToast));
}

}  // namespace
