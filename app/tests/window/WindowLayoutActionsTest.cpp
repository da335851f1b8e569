// The window's layout actions on panes without programs: moves to a new tab or window with their
// refusals, new window sizes, the title-bar mode, saving with the replacement question and
// opening by shortcut; and the moves as the pane menu, a pane's accessibility group and arrange
// mode reach them.
#include <gtest/gtest.h>

#include <QMenu>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "OmbryLibrary/layout/LayoutLibrary.h"
#include "app/arrange/ArrangeModeView.h"
#include "app/pane/PaneMenu.h"
#include "app/pane/PaneTitleBar.h"
#include "app/pane/PaneView.h"
#include "app/profile/AppDefaults.h"
#include "app/session/PaneEffects.h"
#include "app/settings/AppConfiguration.h"
#include "app/tabgroup/TabGroupWindow.h"
#include "app/tabgroup/WorkspaceWindows.h"
#include "app/tabs/PaneAccessibilityGroup.h"
#include "app/tabs/TabContentView.h"
#include "app/tests/support/AllTerminalWindows.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/StubPaneSession.h"
#include "app/tests/support/TestPanes.h"
#include "app/tests/support/TestWorkspace.h"
#include "app/tests/support/UnreadableSettingsFile.h"
#include "app/window/SaveLayoutSheet.h"
#include "app/window/SavedLayouts.h"
#include "app/window/TerminalWindow.h"
#include "app/window/WindowLayoutActions.h"

using namespace Ombry;
using OmbryLibrary::LayoutLibrary;
using OmbryLibrary::LayoutShape;
using OmbryLibrary::LayoutSpec;
using OmbryLibrary::PaneSpec;
namespace Actions = Ombry::WindowLayoutActions;

namespace {

struct WindowLayoutActionsTest : ::testing::Test {
    void SetUp() override {
        Ombry::Testing::qtApp();
        AppDefaults::shared().set("pane.titleBar", "never");
        Ombry::Testing::useSessionPanes([](const PaneLaunchRequest&) {
            return std::make_shared<Ombry::Testing::StubPaneSession>();
        });
        prompts.beep = [this] { ++beeps; };
        prompts.question = [this](QWidget*, const QString& message, const QString&,
                                  const QString&) {
            questions << message;
            return answer;
        };
        // The settings file of this test alone: the layouts folder sits beside it.
        previousConfig = std::getenv("OMBRY_CONFIG") ? std::getenv("OMBRY_CONFIG") : "";
        ::setenv("OMBRY_CONFIG", settings.filePath("ombry.toml").toLocal8Bit().constData(), 1);
        // The windows' font and title-bar commands write into it, as into the application's.
        configuration = std::make_unique<AppConfiguration>(
            OmbryLibrary::ConfigurationFile(AppConfiguration::fileURL()),
            AppConfiguration::Options{});
        Ombry::Testing::testTabServices().setConfiguration(configuration.get());
    }
    void TearDown() override {
        ::setenv("OMBRY_CONFIG", previousConfig.c_str(), 1);
        for (auto* window : Ombry::Testing::allTerminalWindows()) window->close();
        Ombry::Testing::spinFor(std::chrono::milliseconds(0));
        Ombry::Testing::testTabServices().setConfiguration(nullptr);
    }
    TerminalWindow* window(int panes, QSize size = {960, 600}) {
        auto* tab = TabContentView::open(Ombry::Testing::testTabServices(),
                                         Ombry::Testing::testWorkspace(), {}, size);
        for (int i = 1; i < panes; ++i) tab->splitFocusedPane(OmbryLibrary::LayoutAxis::horizontal);
        auto* made = TerminalWindow::make(tab, size);
        made->layoutPrompts = prompts;
        made->makeKeyAndOrderFront();
        return made;
    }

    static TerminalWindow* windowShowing(PaneView* pane) {
        for (auto* window : Ombry::Testing::allTerminalWindows())
            if (window->content()->panes() == std::vector<PaneView*>{pane}) return window;
        return nullptr;
    }

    QTemporaryDir settings;
    std::string previousConfig;
    std::unique_ptr<AppConfiguration> configuration;
    int beeps = 0;
    bool answer = true;
    QStringList questions;
    // The prompts of the windows made here: counts the beeps, records the questions.
    LayoutPrompts prompts;
};

TEST_F(WindowLayoutActionsTest, AlonePanesAreRefusedWithToastAndBeep) {
    TerminalWindow* single = window(1);
    PaneView* pane = single->content()->focused();
    Actions::movePaneToNewTab(pane, nullptr);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(pane->toastText(), QString::fromUtf8(Actions::aloneInTabText));
    Actions::movePaneToNewWindow(pane);
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(pane->toastText(), QString::fromUtf8(Actions::aloneInWindowText));
    EXPECT_EQ(single->content()->panes(), std::vector<PaneView*>{pane});

    // With a point the lone window simply moves there.
    Actions::movePaneToNewWindow(pane, QPoint(123, 77));
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(single->tabGroup()->pos(), QPoint(123, 77));
}

TEST_F(WindowLayoutActionsTest, MoveToNewTabLandsAfterTheSourceTabFocused) {
    TerminalWindow* source = window(2);
    TerminalWindow* other = window(1);
    source->addTabbedWindow(other, TabbedWindow::Order::above);
    PaneView* moving = source->content()->focused();
    Actions::movePaneToNewTab(moving, nullptr);
    const auto tabs = source->tabbedWindows();
    ASSERT_EQ(tabs.size(), 3);
    auto* made = qobject_cast<TerminalWindow*>(tabs[1]);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->content()->panes(), std::vector<PaneView*>{moving});
    EXPECT_EQ(made->content()->focused(), moving);
    EXPECT_EQ(tabs[2], other);
    EXPECT_EQ(source->content()->panes().size(), 1u);
    EXPECT_FALSE(source->content()->layoutHistory().undoStack().empty());
}

TEST_F(WindowLayoutActionsTest, NewWindowSizesAndPlacement) {
    EXPECT_EQ(Actions::newWindowSize({600, 300}), QSize(480, 320));
    EXPECT_EQ(Actions::newWindowSize({1200, 800}), QSize(720, 640));

    TerminalWindow* source = window(2, {1200, 800});
    source->tabGroup()->move(200, 100);
    PaneView* moving = source->content()->focused();
    const auto before = Ombry::Testing::allTerminalWindows().size();
    Actions::movePaneToNewWindow(moving);
    ASSERT_EQ(Ombry::Testing::allTerminalWindows().size(), before + 1);
    TerminalWindow* made = windowShowing(moving);
    ASSERT_NE(made, nullptr);
    ASSERT_NE(made, source);
    EXPECT_NE(made->tabGroup(), source->tabGroup());
    EXPECT_EQ(made->tabGroup()->pos(), QPoint(240, 140));
    EXPECT_EQ(made->contentSize(), QSize(720, 640));
}

TEST_F(WindowLayoutActionsTest, LonePaneOfATabbedWindowTakesItsTabAlong) {
    TerminalWindow* first = window(1);
    TerminalWindow* second = window(1);
    first->addTabbedWindow(second, TabbedWindow::Order::above);
    ASSERT_EQ(first->tabGroup(), second->tabGroup());
    Actions::movePaneToNewWindow(second->content()->focused(), QPoint(50, 60));
    EXPECT_NE(first->tabGroup(), second->tabGroup());
    EXPECT_EQ(second->tabGroup()->pos(), QPoint(50, 60));
    EXPECT_EQ(beeps, 0);
}

// A mode the settings file cannot take changes nothing: the alert says why, and the user
// default, the check marks and the panes keep the mode in force.
TEST_F(WindowLayoutActionsTest, TitleBarModeTheFileCannotTakeChangesNothing) {
    TerminalWindow* w = window(1);
    Ombry::Testing::UnreadableSettingsFile settings(*configuration);
    Actions::setTitleBarMode(*w, "always");
    ASSERT_EQ(settings.alerts.size(), 1u);
    EXPECT_EQ(settings.alerts.front(), "Invalid configuration value for font.size.");
    EXPECT_EQ(AppDefaults::shared().string("pane.titleBar"), "never");
    EXPECT_EQ(PaneTitleBar::visibilityMode(), PaneTitleBar::VisibilityMode::never);
    EXPECT_TRUE(*w->validate("setTitleBarsNever:").checked);
    EXPECT_FALSE(*w->validate("setTitleBarsAlways:").checked);
    EXPECT_EQ(settings.contents(), Ombry::Testing::UnreadableSettingsFile::brokenText);
}

// The window's font size command reports a size the settings file cannot take in the
// configuration alert, and leaves the file as it was.
TEST_F(WindowLayoutActionsTest, FontSizeTheFileCannotTakeIsAlerted) {
    TerminalWindow* w = window(1);
    Ombry::Testing::UnreadableSettingsFile settings(*configuration);
    w->perform("biggerFont:", 0);
    ASSERT_EQ(settings.alerts.size(), 1u);
    EXPECT_EQ(settings.alerts.front(), "Invalid configuration value for font.size.");
    EXPECT_EQ(settings.contents(), Ombry::Testing::UnreadableSettingsFile::brokenText);
}

TEST_F(WindowLayoutActionsTest, TitleBarModeIsCheckedAndStored) {
    TerminalWindow* w = window(1);
    const auto file = configuration->file().url();
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::app).flush();
    std::vector<std::string> alerts;
    configuration->statusAlert = [&](const std::string& text) { alerts.push_back(text); };
    Actions::setTitleBarMode(*w, "always");
    EXPECT_TRUE(alerts.empty()) << alerts.front();
    EXPECT_EQ(AppDefaults::shared().string("pane.titleBar"), "always");
    EXPECT_EQ(PaneTitleBar::visibilityMode(), PaneTitleBar::VisibilityMode::always);
    EXPECT_TRUE(w->validate("setTitleBarsAlways:").checked);
    EXPECT_FALSE(*w->validate("setTitleBarsNever:").checked);
    std::ifstream written(file);
    EXPECT_NE(std::string(std::istreambuf_iterator<char>(written), {}).find("\"always\""),
              std::string::npos);
    Actions::setTitleBarMode(*w, "never");
    configuration->statusAlert = nullptr;
}

TEST_F(WindowLayoutActionsTest, SaveAsksBeforeReplacingAnotherLayoutsFile) {
    TerminalWindow* w = window(2);
    w->content()->focused()->model().customName = "build";
    LayoutSpec spec = Actions::startingSpec(*w->content());
    EXPECT_EQ(spec.name, "build");
    EXPECT_EQ(spec.openIn, LayoutSpec::OpenTarget::newTab);
    EXPECT_EQ(spec.panes().size(), 2u);

    spec.shortcut = 4;
    Actions::writeSavedLayout(w, spec);
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(w->content()->focused()->toastText(),
              QStringLiteral("Layout \u201Cbuild\u201D saved"));
    // The same name replaces silently.
    Actions::writeSavedLayout(w, spec);
    EXPECT_TRUE(questions.isEmpty());

    // " build" makes the same file name as "build": asked, and declining keeps the old one.
    LayoutSpec other = spec;
    other.name = " build";
    ASSERT_EQ(LayoutLibrary::fileName(other.name), LayoutLibrary::fileName(spec.name));
    answer = false;
    Actions::writeSavedLayout(w, other);
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0], QStringLiteral("Replace \u201Cbuild\u201D?"));
    EXPECT_EQ(LayoutLibrary(Actions::layoutsFolder()).layout(4)->name, "build");
    answer = true;
    Actions::writeSavedLayout(w, other);
    EXPECT_EQ(LayoutLibrary(Actions::layoutsFolder()).layout(4)->name, " build");

    // Cancelled: nothing written, nothing said.
    std::filesystem::remove_all(Actions::layoutsFolder());
    Actions::writeSavedLayout(w, std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(Actions::layoutsFolder()));
}

TEST_F(WindowLayoutActionsTest, AFailedWriteShowsItsErrorOverTheWindowAndNoToast) {
    // A plain file where the layouts folder goes: the layout cannot be written.
    std::ofstream(Actions::layoutsFolder()) << "x";
    TerminalWindow* w = window(1);
    const LayoutSpec spec = Actions::startingSpec(*w->content());
    std::vector<std::pair<QWidget*, QString>> shown;
    Actions::writeSavedLayout(w, spec, [&shown](QWidget* parent, const QString& text) {
        shown.emplace_back(parent, text);
    });
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown.front().first, w->content());
    EXPECT_FALSE(shown.front().second.isEmpty());
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_TRUE(w->content()->focused()->toastText().isEmpty());
    std::filesystem::remove(Actions::layoutsFolder());
}

TEST_F(WindowLayoutActionsTest, UnreadableFileOfTheSameNameIsAskedFor) {
    std::filesystem::create_directories(Actions::layoutsFolder());
    std::ofstream(Actions::layoutsFolder() / "work.toml") << "not = [ toml";
    TerminalWindow* w = window(1);
    LayoutSpec spec = Actions::startingSpec(*w->content());
    spec.name = "work";
    answer = false;
    Actions::writeSavedLayout(w, spec);
    EXPECT_EQ(questions.size(), 1);
    EXPECT_FALSE(LayoutLibrary(Actions::layoutsFolder()).load().errors.empty());
}

TEST_F(WindowLayoutActionsTest, ShortcutWithoutLayoutBeepsWithToast) {
    TerminalWindow* w = window(1);
    w->perform("openSavedLayout:", 7);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(w->content()->focused()->toastText(),
              QStringLiteral("No layout on Ctrl+Alt+Super+7"));

    LayoutSpec spec(
        "two", 7, LayoutSpec::OpenTarget::newTab,
        LayoutShape<PaneSpec>::leaf(SavedLayouts::capturePaneSpec(*w->content()->focused())));
    LayoutLibrary(Actions::layoutsFolder()).save(spec);
    const auto before = w->tabbedWindows().size();
    w->perform("openSavedLayout:", 7);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(w->tabbedWindows().size(), before + 1);
}

// The same moves as the folders below the window layer reach them: the pane menu's "Move Pane
// to Tab" rows and its focus-following menus, a pane's accessibility actions, and arrange mode's
// To Tab, To Window and Save buttons.
struct PaneMovesFromBelowTest : WindowLayoutActionsTest {
    void SetUp() override {
        WindowLayoutActionsTest::SetUp();
        // Every pane is handed the layout tools' moves, as the application's panes are.
        Actions::installPaneMenuActions(*effects);
        Ombry::Testing::useSessionPanes(
            [](const PaneLaunchRequest&) {
                return std::make_shared<Ombry::Testing::StubPaneSession>();
            },
            Ombry::Testing::plainViews(
                [effects = effects](PaneView& pane) { PaneEffects::handTo(pane, effects); }));
    }
    void TearDown() override {
        if (plain) plain->close();
        delete plain;
        WindowLayoutActionsTest::TearDown();
    }
    static QAction* action(QMenu* menu, const QString& text) {
        for (QAction* item : menu->actions())
            if (item->text() == text) return item;
        return nullptr;
    }
    // The windows the enabled rows stand for.
    static QList<QObject*> rowWindows(QMenu* menu) {
        QList<QObject*> out;
        for (QAction* item : menu->actions())
            if (item->isEnabled()) out << item->data().value<QObject*>();
        return out;
    }
    static bool perform(PaneView* pane, const QString& name) {
        auto* tab = qobject_cast<TabContentView*>(pane->parentWidget());
        for (const auto& custom : PaneAccessibilityGroup::customActions(pane, tab))
            if (custom.name == name) return custom.handler();
        return false;
    }

    std::shared_ptr<PaneEffects> effects = std::make_shared<PaneEffects>();
    TabbedWindow* plain = nullptr;
};

// Every other terminal window is a row (a tabbed window that shows no panes is none), and a
// row moves the pane into that window's tab.
TEST_F(PaneMovesFromBelowTest, MoveToTabRowsListTheOtherTerminalWindowsAndMoveThere) {
    TerminalWindow* source = window(2);
    TerminalWindow* target = window(1);
    plain = new TabbedWindow(new QWidget);
    plain->makeKeyAndOrderFront();
    PaneView* moving = source->content()->focused();

    std::unique_ptr<QMenu> menu(PaneMenu::moveToTabMenu(moving));
    ASSERT_EQ(rowWindows(menu.get()), QList<QObject*>{target});
    menu->actions().front()->trigger();
    EXPECT_EQ(target->content()->panes().size(), 2u);
    EXPECT_TRUE(target->content()->contains(moving));
    EXPECT_EQ(source->content()->panes().size(), 1u);

    // From the target's side only the source is left to list.
    menu.reset(PaneMenu::moveToTabMenu(moving));
    EXPECT_EQ(rowWindows(menu.get()), QList<QObject*>{source});

    // Alone, a window lists none.
    source->close();
    menu.reset(PaneMenu::moveToTabMenu(moving));
    EXPECT_TRUE(rowWindows(menu.get()).isEmpty());
    EXPECT_NE(action(menu.get(), "No Other Tab"), nullptr);
}

// Without a pane of their own, the main menu's pane menus act on the key window's focused pane.
TEST_F(PaneMovesFromBelowTest, FocusFollowingMenusActOnTheKeyWindowsFocusedPane) {
    TerminalWindow* back = window(1);
    TerminalWindow* front = window(2);
    front->makeKeyAndOrderFront();
    ASSERT_TRUE(Ombry::Testing::spinUntil(
        [&] { return WorkspaceWindows::keyWindow(Ombry::Testing::testWorkspace()) == front; },
        std::chrono::seconds(2)));
    std::unique_ptr<QMenu> colours(PaneMenu::colorMenu(Ombry::Testing::testWorkspace()));
    QAction* red = action(colours.get(), "Red");
    ASSERT_NE(red, nullptr);
    EXPECT_TRUE(red->isEnabled());
    red->trigger();
    EXPECT_EQ(front->content()->focused()->model().color, PaneColor::red);
    EXPECT_EQ(back->content()->focused()->model().color, std::nullopt);

    std::unique_ptr<QMenu> rows(PaneMenu::moveToTabMenu(Ombry::Testing::testWorkspace()));
    EXPECT_EQ(rowWindows(rows.get()), QList<QObject*>{back});
}

// The pane group's "Move to new tab" and "Move to new window" are the window layer's moves.
TEST_F(PaneMovesFromBelowTest, AccessibilityActionsMoveThePaneToANewTabOrWindow) {
    TerminalWindow* source = window(3);
    const auto panes = source->content()->panes();

    EXPECT_TRUE(perform(panes[1], "Move to new tab"));
    TerminalWindow* tabbed = windowShowing(panes[1]);
    ASSERT_NE(tabbed, nullptr);
    EXPECT_EQ(tabbed->tabGroup(), source->tabGroup());

    EXPECT_TRUE(perform(panes[2], "Move to new window"));
    TerminalWindow* apart = windowShowing(panes[2]);
    ASSERT_NE(apart, nullptr);
    EXPECT_NE(apart->tabGroup(), source->tabGroup());
    EXPECT_EQ(source->content()->panes(), std::vector<PaneView*>{panes[0]});
}

// Arrange mode sends the selected pane off and keeps its own window in front; Save opens the
// window's save sheet.
TEST_F(PaneMovesFromBelowTest, ArrangeModeSendsTheSelectedPaneOffAndSavesTheLayout) {
    TerminalWindow* source = window(3);
    const auto panes = source->content()->panes();
    ArrangeModeView::toggle(*source->content(), DisplayAccessibility{});
    ArrangeModeView* overlay = ArrangeModeView::of(*source->content());
    ASSERT_NE(overlay, nullptr);

    ASSERT_TRUE(overlay->select(panes[1], false));
    overlay->toNewTab();
    TerminalWindow* tabbed = windowShowing(panes[1]);
    ASSERT_NE(tabbed, nullptr);
    EXPECT_EQ(tabbed->tabGroup(), source->tabGroup());
    EXPECT_EQ(source->tabGroup()->selectedWindow(), source);

    ASSERT_TRUE(overlay->select(panes[2], false));
    overlay->toNewWindow();
    TerminalWindow* apart = windowShowing(panes[2]);
    ASSERT_NE(apart, nullptr);
    EXPECT_NE(apart->tabGroup(), source->tabGroup());
    // The new window's activation and then the source's are both on their way.
    Ombry::Testing::spinFor(std::chrono::milliseconds(200));
    EXPECT_EQ(WorkspaceWindows::keyWindow(Ombry::Testing::testWorkspace()), source);
    EXPECT_EQ(source->content()->panes(), std::vector<PaneView*>{panes[0]});

    ASSERT_EQ(source->attachedSheet(), nullptr);
    overlay->saveLayout();
    auto* sheet = dynamic_cast<SaveLayoutSheet*>(source->attachedSheet());
    ASSERT_NE(sheet, nullptr);
    sheet->reject();
}
}  // namespace
