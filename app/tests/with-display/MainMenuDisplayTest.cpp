#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QScreen>

#include "app/entry/AppDelegate.h"
#include "app/menu/MainMenuController.h"
#include "app/menu/ShortcutsOverlay.h"
#include "app/pane/TerminalPaneFactory.h"
#include "app/settings/AppConfiguration.h"
#include "app/tabgroup/TabGroupWindow.h"
#include "app/tabs/TabContentView.h"
#include "app/tests/support/PaneScreen.h"  // first: the engine names a method emit
#include "app/tests/support/QtApp.h"
#include "app/tests/support/SettingsFolder.h"
#include "app/tests/support/WindowManager.h"
#include "app/window/TerminalWindow.h"

using namespace Ombry;
using Ombry::Testing::screenOf;
using Ombry::Testing::spinUntil;
using Ombry::Testing::WindowManager;
using Ombry::Testing::xdotool;

namespace {

// The screen around the window and the sheet, as a person sees it.
bool saved(QWidget* window, QWidget* panel, const char* name) {
    QDir().mkpath(OMBRY_TEST_PICTURES);
    QRect area = window->frameGeometry();
    if (panel && panel->isVisible()) area = area.united(panel->geometry());
    return window->screen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .save(QString::fromUtf8(OMBRY_TEST_PICTURES) + QStringLiteral("/") + name);
}

}  // namespace

// A real window with a real bash pane under a window manager, driven by X key events: the Split
// Right keys split the pane, holding Ctrl+Shift shows the shortcuts sheet and letting go hides
// it, and the Bigger keys change the shell's terminal size.
TEST(MainMenuDisplayTest, KeysSplitShowTheSheetAndChangeTheFont) {
    Ombry::Testing::qtApp();
    WindowManager manager;
    ASSERT_TRUE(manager.up) << manager.log;
    installTerminalPaneFactory();
    Ombry::Testing::SettingsFolder settings;
    auto configuration = settings.configuration();
    configuration->start();
    MainMenuController menu;
    menu.install(*configuration);
    ShortcutsOverlay overlay;
    overlay.install([&] { return menu.bar().get(); });
    AppDelegate delegate;
    delegate.setSettings(configuration.get(), settings.defaults.get());
    delegate.applicationDidFinishLaunching();
    ASSERT_EQ(delegate.windows().size(), 1u);
    TerminalWindow* window = delegate.windows().front();
    TabContentView* tab = window->content();
    PaneView* first = tab->focused();
    ASSERT_TRUE(spinUntil(
        [&] { return TerminalWindow::keyTerminalWindow() == window && first->surfaceHasFocus(); }));
    ASSERT_TRUE(
        spinUntil([&] { return screenOf(first).find_first_not_of(" \n") != std::string::npos; }));

    xdotool({"key", "--clearmodifiers", "ctrl+shift+d"});
    ASSERT_TRUE(spinUntil([&] { return tab->tree().panes().size() == 2; }));
    PaneView* second = tab->focused();
    ASSERT_NE(second, first);
    ASSERT_TRUE(spinUntil([&] { return second->surfaceHasFocus(); }));

    // Holding the Command combination alone.
    const auto pressed = std::chrono::steady_clock::now();
    xdotool({"keydown", "ctrl+shift"});
    ASSERT_TRUE(spinUntil([&] { return overlay.isShown(); }, std::chrono::seconds(5)));
    EXPECT_GE(std::chrono::steady_clock::now() - pressed, std::chrono::milliseconds(700));
    EXPECT_TRUE(overlay.shownByHold());
    EXPECT_EQ(overlay.panel()->parentWidget(), window->tabGroup());
    Ombry::Testing::spinFor(std::chrono::milliseconds(100));
    EXPECT_TRUE(saved(window->tabGroup(), overlay.panel(), "shortcuts-overlay-held.png"));
    xdotool({"keyup", "ctrl+shift"});
    ASSERT_TRUE(spinUntil([&] { return !overlay.isShown(); }));
    EXPECT_TRUE(saved(window->tabGroup(), overlay.panel(), "shortcuts-overlay-released.png"));

    // Bigger: the shell sees fewer rows and columns, and the size goes into this test's file.
    const auto writer = TabContentView::fontSizeWriter();
    TabContentView::fontSizeWriter() = [&](double size) {
        configuration->setValue(OmbryLibrary::ConfigurationValue::number(size),
                                OmbryLibrary::ConfigurationKey::fontSize, true);
    };
    const auto before = Ombry::Testing::sttySize(second);
    ASSERT_TRUE(before);
    xdotool({"key", "--clearmodifiers", "ctrl+shift+plus"});
    EXPECT_TRUE(spinUntil([&] { return second->toastText() == QStringLiteral("14 pt"); }));
    TabContentView::fontSizeWriter() = writer;
    const auto after = Ombry::Testing::changedSize(second, *before);
    ASSERT_TRUE(after);
    // One point more may keep the cell width's whole pixels, never the height's.
    EXPECT_LT(after->first, before->first);
    EXPECT_LE(after->second, before->second);
    EXPECT_EQ(configuration->values().value(OmbryLibrary::ConfigurationKey::fontSize),
              OmbryLibrary::ConfigurationValue::number(14.0));
    EXPECT_TRUE(settings.alerts.empty());

    for (auto* each : std::vector<TerminalWindow*>(delegate.windows())) each->close();
    Ombry::Testing::spinFor(std::chrono::milliseconds(100));
}
