#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <algorithm>
#include <vector>

#include "app/entry/AppDelegate.h"
#include "app/menu/MenuBarView.h"
#include "app/menu/ShortcutsOverlay.h"
#include "app/settings/AppConfiguration.h"
#include "app/tabgroup/TabGroupWindow.h"
#include "app/tabs/TabContentView.h"
#include "app/tabs/TerminalPaneFactory.h"
#include "app/tests/support/MenuBarApplication.h"
#include "app/tests/support/PaneScreen.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/SettingsFolder.h"
#include "app/tests/support/WindowManager.h"
#include "app/window/MainMenuController.h"
#include "app/window/TerminalWindow.h"

using OmbryLibrary::LayoutAxis;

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

// The submenu with this title in the bar's menu with that title; null when none.
QMenu* submenuOf(QMenuBar* bar, const QString& top, const QString& title) {
    for (QAction* menu : bar->actions()) {
        if (!menu->menu() || menu->text() != top) continue;
        for (QAction* row : menu->menu()->actions())
            if (row->menu() && row->menu()->title() == title) return row->menu();
    }
    return nullptr;
}

// The rows of a menu as shown, shortcut column left out.
QStringList rowsOf(QMenu* menu) {
    QStringList rows;
    for (QAction* row : menu->actions())
        if (!row->isSeparator()) rows << row->text().section(QLatin1Char('\t'), 0, 0);
    return rows;
}

QAction* rowOf(QMenu* menu, const QString& text) {
    for (QAction* row : menu->actions())
        if (row->text().section(QLatin1Char('\t'), 0, 0) == text) return row;
    return nullptr;
}

// Opens a menu over a window as a person does, so it fills itself for this moment.
bool opened(QMenu* menu, QWidget* over) {
    menu->popup(over->geometry().center());
    return spinUntil([&] { return menu->isVisible(); });
}

class MainMenuDisplayTest : public ::testing::Test, protected Ombry::Testing::MenuBarApplication {};

}  // namespace

// A real window with a real bash pane under a window manager, driven by X key events: the Split
// Right keys split the pane, holding Ctrl+Shift shows the shortcuts sheet and letting go hides
// it, and the Bigger keys change the shell's terminal size.
TEST_F(MainMenuDisplayTest, KeysSplitShowTheSheetAndChangeTheFont) {
    ASSERT_TRUE(manager.up) << manager.log;
    ShortcutsOverlay overlay{delegate.workspace()};
    overlay.install([&] { return menu.bar().get(); });
    launch();
    ASSERT_EQ(delegate.windows().size(), 1u);
    TerminalWindow* window = delegate.windows().front();
    TabContentView* tab = window->content();
    PaneView* first = tab->focused();
    ASSERT_TRUE(spinUntil([&] {
        return TerminalWindow::keyTerminalWindow(*window->workspace()) == window &&
               first->surfaceHasFocus();
    }));
    ASSERT_TRUE(
        spinUntil([&] { return screenOf(first).find_first_not_of(" \n") != std::string::npos; }));

    xdotool({"key", "--clearmodifiers", "ctrl+shift+d"});
    ASSERT_TRUE(spinUntil([&] { return tab->panes().size() == 2; }));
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
    auto& writer = tab->tools().fontSizeWriter;
    const auto configurationWriter = writer;
    writer = [&](double size) {
        configuration->setValue(OmbryLibrary::ConfigurationValue::number(size),
                                OmbryLibrary::ConfigurationKey::fontSize, true);
    };
    const auto before = Ombry::Testing::sttySize(second);
    ASSERT_TRUE(before);
    xdotool({"key", "--clearmodifiers", "ctrl+shift+plus"});
    EXPECT_TRUE(spinUntil([&] { return second->toastText() == QStringLiteral("14 pt"); }));
    writer = configurationWriter;
    const auto after = Ombry::Testing::changedSize(second, *before);
    ASSERT_TRUE(after);
    // One point more may keep the cell width's whole pixels, never the height's.
    EXPECT_LT(after->first, before->first);
    EXPECT_LE(after->second, before->second);
    EXPECT_EQ(configuration->values().value(OmbryLibrary::ConfigurationKey::fontSize),
              OmbryLibrary::ConfigurationValue::number(14.0));
    EXPECT_TRUE(settings.alerts.empty());
}

// The Pane menu of the bar holds the colour and move-to-tab submenus, and both act on the pane
// focused at that moment: with two terminal windows, the colour goes to the focused pane of the
// key window alone and is checked when the menu opens again; "Move Pane to Tab" lists the other
// window only, and choosing it moves the focused pane there.
TEST_F(MainMenuDisplayTest, PaneColourAndMoveToTabActOnTheFocusedPane) {
    ASSERT_TRUE(manager.up) << manager.log;
    launch();
    ASSERT_EQ(delegate.windows().size(), 1u);
    TerminalWindow* first = delegate.windows().front();
    ASSERT_TRUE(delegate.openNewWindow());
    ASSERT_EQ(delegate.windows().size(), 2u);
    TerminalWindow* second = delegate.windows().back();
    ASSERT_TRUE(spinUntil(
        [&] { return TerminalWindow::keyTerminalWindow(*second->workspace()) == second; }));
    TabContentView* tab = second->content();
    tab->splitFocusedPane(LayoutAxis::horizontal);
    ASSERT_EQ(tab->panes().size(), 2u);
    PaneView* stays = tab->panes().front();
    PaneView* moving = tab->focused();
    ASSERT_NE(stays, moving);
    MenuBarView* bar = menu.viewOf(second->tabGroup());
    ASSERT_NE(bar, nullptr);
    QWidget* group = second->tabGroup();

    QMenu* colours = submenuOf(bar->menuBar(), "Pane", "Pane Colour");
    ASSERT_NE(colours, nullptr);
    ASSERT_TRUE(opened(colours, group));
    EXPECT_EQ(rowsOf(colours),
              (QStringList{"None", "Red", "Orange", "Yellow", "Green", "Blue", "Purple"}));
    ASSERT_TRUE(rowOf(colours, "None")->isChecked());
    rowOf(colours, "Green")->trigger();
    colours->hide();
    EXPECT_EQ(moving->model().color, PaneColor::green);
    EXPECT_EQ(stays->model().color, std::nullopt);
    EXPECT_EQ(first->content()->focused()->model().color, std::nullopt);
    ASSERT_TRUE(opened(colours, group));
    EXPECT_TRUE(rowOf(colours, "Green")->isChecked());
    EXPECT_FALSE(rowOf(colours, "None")->isChecked());
    Ombry::Testing::spinFor(std::chrono::milliseconds(100));
    EXPECT_TRUE(saved(group, colours, "main-menu-pane-colour.png"));
    colours->hide();

    QMenu* moves = submenuOf(bar->menuBar(), "Pane", "Move Pane to Tab");
    ASSERT_NE(moves, nullptr);
    ASSERT_TRUE(opened(moves, group));
    // Each row stands for one window; the key window's own is not among them.
    QAction* toFirst = nullptr;
    for (QAction* row : moves->actions()) {
        EXPECT_NE(row->data().value<QObject*>(), second);
        if (row->data().value<QObject*>() == first) toFirst = row;
    }
    ASSERT_NE(toFirst, nullptr) << rowsOf(moves).join(u'|').toStdString();
    EXPECT_EQ(toFirst->text(), first->title().isEmpty() ? QStringLiteral("Ombry") : first->title());
    ASSERT_TRUE(toFirst->isEnabled());
    toFirst->trigger();
    moves->hide();
    ASSERT_TRUE(spinUntil([&] { return first->content()->panes().size() == 2; }));
    const auto landed = first->content()->panes();
    EXPECT_NE(std::find(landed.begin(), landed.end(), moving), landed.end());
    EXPECT_EQ(tab->panes(), std::vector<PaneView*>{stays});
    EXPECT_EQ(moving->model().color, PaneColor::green);
    EXPECT_TRUE(settings.alerts.empty());
}
