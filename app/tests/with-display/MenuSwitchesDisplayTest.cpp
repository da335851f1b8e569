// The menus a person uses with the pointer and the keys under a window manager, driven by X
// events: the Ombry menu's switches show their state and a click turns one over; Help ▸
// Keyboard Shortcuts shows the sheet until the next key, with every key of the keyboard table;
// Help ▸ About Ombry names the version; Find Next with the find bar closed finds the last
// search again.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>

#include "app/entry/AboutOmbry.h"
#include "app/entry/HelpMenu.h"
#include "app/menu/MainMenu.h"
#include "app/menu/MenuBarView.h"
#include "app/menu/MenuDispatcher.h"
#include "app/menu/MenuRegistrations.h"
#include "app/menu/ShortcutsOverlay.h"
#include "app/pane/FindBar.h"
#include "app/tabgroup/TabGroupWindow.h"
#include "app/tabs/TabContentView.h"
#include "app/tabs/TabTools.h"
#include "app/tests/support/MenuBarApplication.h"
#include "app/tests/support/PaneScreen.h"
#include "app/tests/support/ScreenPictures.h"
#include "app/window/TerminalWindow.h"

using namespace Ombry;
using Ombry::Testing::keepPicture;
using Ombry::Testing::onScreen;
using Ombry::Testing::spinFor;
using Ombry::Testing::spinUntil;
using Ombry::Testing::xdotool;
using namespace std::chrono_literals;

namespace {

void clickAt(QPoint global) {
    xdotool({"mousemove", QString::number(global.x()), QString::number(global.y())});
    xdotool({"click", "1"});
}

class MenuSwitchesDisplayTest : public ::testing::Test,
                                protected Ombry::Testing::MenuBarApplication {
  protected:
    void SetUp() override {
        ASSERT_TRUE(manager.up) << manager.log;
        overlay.install([&] { return menu.bar().get(); });
        help.add(MainMenu::helpTarget, helpTarget);
        launch();
        ASSERT_EQ(delegate.windows().size(), 1u);
        window = delegate.windows().front();
        pane = window->content()->focused();
        ASSERT_TRUE(spinUntil([&] {
            return TerminalWindow::keyTerminalWindow(*window->workspace()) == window &&
                   pane->surfaceHasFocus();
        }));
        bar = menu.viewOf(window->tabGroup());
        ASSERT_NE(bar, nullptr);
    }

    // Opens a menu of the bar with a click on its title, as a person does.
    QMenu* openMenu(const QString& title) {
        if (!spinUntil([&] { return Ombry::Testing::placedWhereQtHasIt(*window->tabGroup()); }))
            return nullptr;
        QMenuBar* menuBar = bar->menuBar();
        for (QAction* top : menuBar->actions()) {
            if (top->text() != title || !top->menu()) continue;
            clickAt(menuBar->mapToGlobal(menuBar->actionGeometry(top).center()));
            if (!spinUntil([&] { return top->menu()->isVisible(); })) return nullptr;
            spinFor(150ms);
            return top->menu();
        }
        return nullptr;
    }
    QAction* row(QMenu* menu, const QString& title) {
        for (QAction* each : menu->actions())
            if (each->text().section(QLatin1Char('\t'), 0, 0) == title) return each;
        return nullptr;
    }
    void choose(QMenu* menu, QAction* action) {
        clickAt(menu->mapToGlobal(menu->actionGeometry(action).center()));
    }

    ShortcutsOverlay overlay{delegate.workspace()};
    MenuTarget helpTarget{HelpMenu::actions(overlay)};
    MenuRegistrations help{MenuDispatcher::shared()};
    TerminalWindow* window = nullptr;
    PaneView* pane = nullptr;
    MenuBarView* bar = nullptr;
};

}  // namespace

// Each switch of the Ombry menu shows the setting it writes; a click on Secure Keyboard Entry
// turns it on, and the menu opened again shows it checked (then off again).
TEST_F(MenuSwitchesDisplayTest, TheOmbryMenuShowsEachSwitchsState) {
    QMenu* ombry = openMenu("Ombry");
    ASSERT_NE(ombry, nullptr);
    QAction* secure = row(ombry, "Secure Keyboard Entry");
    QAction* remote = row(ombry, "Allow Remote Hosts to Copy");
    QAction* content = row(ombry, "Show Notification Content\u2026");
    ASSERT_TRUE(secure && remote && content);
    for (QAction* each : {secure, remote, content}) EXPECT_TRUE(each->isCheckable());
    EXPECT_FALSE(secure->isChecked());
    EXPECT_TRUE(remote->isChecked());  // unset reads as on
    EXPECT_FALSE(content->isChecked());
    keepPicture(onScreen(ombry), "ombry-menu-switches");
    choose(ombry, secure);
    ASSERT_TRUE(
        spinUntil([&] { return settings.defaults->boolean("secureKeyboardEntry") == true; }));

    ombry = openMenu("Ombry");
    ASSERT_NE(ombry, nullptr);
    EXPECT_TRUE(row(ombry, "Secure Keyboard Entry")->isChecked());
    keepPicture(onScreen(ombry), "ombry-menu-secure-on");
    choose(ombry, row(ombry, "Secure Keyboard Entry"));
    ASSERT_TRUE(
        spinUntil([&] { return settings.defaults->boolean("secureKeyboardEntry") == false; }));

    QMenu* view = openMenu("View");
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(row(view, "Explain Commands on Hover")->isChecked());
    EXPECT_TRUE(row(view, "Right-to-Left Text (Bidi)")->isChecked());
    choose(view, row(view, "Right-to-Left Text (Bidi)"));
    ASSERT_TRUE(spinUntil([&] { return settings.defaults->boolean("bidi") == false; }));
    view = openMenu("View");
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(row(view, "Right-to-Left Text (Bidi)")->isChecked());
    view->hide();
}

// Help ▸ Keyboard Shortcuts shows the sheet, with the keys that are no menu row's; the next key
// press hides it. Help ▸ About Ombry names the version and the build's commit.
TEST_F(MenuSwitchesDisplayTest, TheHelpMenuShowsTheKeysAndTheVersion) {
    QMenu* helpMenu = openMenu("Help");
    ASSERT_NE(helpMenu, nullptr);
    EXPECT_EQ(helpMenu->title(), "Help");
    choose(helpMenu, row(helpMenu, "Keyboard Shortcuts"));
    ASSERT_TRUE(spinUntil([&] { return overlay.isShown(); }));
    EXPECT_TRUE(overlay.shownByCommand());
    QStringList texts;
    for (auto* label : overlay.panel()->findChildren<QLabel*>()) texts << label->text();
    for (const char* key : {"Ctrl+Page Down", "Ctrl+Page Up", "Shift+Page Up, Shift+Page Down",
                            "Ctrl+Shift+G", "Ctrl+Shift+Super+G"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(key))) << key;
    spinFor(200ms);
    keepPicture(onScreen(overlay.panel()), "help-keyboard-shortcuts");
    xdotool({"key", "x"});
    ASSERT_TRUE(spinUntil([&] { return !overlay.isShown(); }));

    QString shownText;
    bool answered = false;
    const auto answer = [&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible()) {
                shownText = box->text() + "\n" + box->informativeText();
                keepPicture(onScreen(box), "help-about-ombry");
                box->accept();
                answered = true;
            }
    };
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, answer);
    poll.start(100);
    helpMenu = openMenu("Help");
    ASSERT_NE(helpMenu, nullptr);
    choose(helpMenu, row(helpMenu, "About Ombry"));
    ASSERT_TRUE(spinUntil([&] { return answered; }, 10s));
    poll.stop();
    EXPECT_TRUE(shownText.startsWith("Ombry " OMBRY_TEST_VERSION)) << shownText.toStdString();
    EXPECT_TRUE(shownText.contains("Licence: ")) << shownText.toStdString();
    EXPECT_TRUE(shownText.contains("Built from commit ")) << shownText.toStdString();
}

// Ctrl+Shift+G (Find Next) and Ctrl+Shift+Super+G (Find Previous) with the find bar closed
// search for the last query again, select its newest match and leave the keys in the pane.
TEST_F(MenuSwitchesDisplayTest, FindNextWithTheBarClosedFindsTheLastSearchAgain) {
    ASSERT_TRUE(spinUntil([&] { return pane->model().atPrompt; }, 30s));
    Ombry::Testing::sessionOf(pane).sendText(
        "printf 'mark%s\\n' er-OLD; seq 1 5; printf 'mark%s\\n' er-NEW\r");
    ASSERT_TRUE(spinUntil([&] { return Ombry::Testing::viewportShows(pane, "marker-NEW"); }, 30s));
    TabContentView* tab = window->content();

    xdotool({"key", "--clearmodifiers", "ctrl+shift+f"});
    ASSERT_TRUE(spinUntil([&] { return tab->tools().findBar() != nullptr; }));
    ASSERT_TRUE(spinUntil([&] { return tab->tools().findBar()->field()->hasFocus(); }));
    xdotool({"type", "marker-"});
    ASSERT_TRUE(spinUntil([&] { return tab->tools().findBar()->countText() == "1 of 2"; }, 30s))
        << tab->tools().findBar()->countText().toStdString();
    xdotool({"key", "Escape"});
    ASSERT_TRUE(spinUntil([&] { return tab->tools().findBar() == nullptr; }));
    EXPECT_EQ(tab->tools().lastQuery(), "marker-");

    xdotool({"key", "--clearmodifiers", "ctrl+shift+g"});
    ASSERT_TRUE(spinUntil([&] { return tab->tools().findBar() != nullptr; }));
    FindBar* bar = tab->tools().findBar();
    EXPECT_EQ(bar->field()->text(), "marker-");
    ASSERT_TRUE(spinUntil([&] { return bar->countText() == "1 of 2"; }, 30s))
        << bar->countText().toStdString();
    EXPECT_TRUE(spinUntil([&] { return pane->surfaceHasFocus(); }));
    spinFor(200ms);
    keepPicture(onScreen(window->tabGroup()), "find-again-closed-bar");
    xdotool({"key", "--clearmodifiers", "ctrl+shift+g"});
    ASSERT_TRUE(spinUntil([&] { return bar->countText() == "2 of 2"; }))
        << bar->countText().toStdString();
    xdotool({"key", "--clearmodifiers", "ctrl+shift+super+g"});
    ASSERT_TRUE(spinUntil([&] { return bar->countText() == "1 of 2"; }))
        << bar->countText().toStdString();

    // Closed again, Find Previous finds it too.
    tab->tools().closeFindBar(true);
    xdotool({"key", "--clearmodifiers", "ctrl+shift+super+g"});
    ASSERT_TRUE(spinUntil([&] { return tab->tools().findBar() != nullptr; }));
    EXPECT_TRUE(spinUntil([&] { return tab->tools().findBar()->countText() == "1 of 2"; }, 30s));
}
