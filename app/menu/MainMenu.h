// The main menu bar, built in code from the tables of its nine menus: the application menu
// "Ombry", then "Shell", "Edit", "View", "Pane", "Library", "Remote", "Window" and "Help". Items
// with no target travel the responder chain (MenuDispatcher); the others name a shared target.
// Items that other features make themselves (quick terminal, persistent terminals, highlight
// patterns, pane colours, moving a pane to a tab) are placed by those features.
#pragma once

#include <memory>

#include "app/menu/MenuModel.h"

namespace Ombry {

struct MainMenu {
    // Identifiers of the Window menu and of the Remote menu's top-level item.
    static constexpr const char* windowsIdentifier = "ombry.windows";
    static constexpr const char* remoteIdentifier = "ombry.menu.remote";
    static constexpr int savedLayoutShortcuts = 9;
    // The Pane menu's items whose submenus the pane menu builds (PaneMenu::mainMenuPlacements).
    static constexpr const char* moveToTabIdentifier = "ombry.menu.pane.moveToTab";
    static constexpr const char* paneColourIdentifier = "ombry.menu.pane.colour";
    // The Window menu's "Menu Bar Activity" item (its title is translated).
    static constexpr const char* menuBarActivityIdentifier = "menuBarActivity";
    // The Help menu's target: the keyboard shortcuts sheet and the About window.
    static constexpr const char* helpTarget = "HelpMenu.Target";

    // The bar. isolatedQA leaves out the quick terminal's shortcut item.
    static std::shared_ptr<Menu> make(bool isolatedQA);
    // The label of the shortcut of the first item with this action (and this tag, when not 0),
    // "Ctrl+Alt+Super+3"; empty when the item has none. Windows and panels name a menu's keys
    // through it, so their texts always say what the bar does.
    static QString shortcutLabelOf(const std::string& action, int tag = 0);
    // The first submenu with the windows identifier; null when none.
    static std::shared_ptr<Menu> windowsMenu(const Menu& bar);
};

struct RemoteMenu {
    // Inserts the "Remote" menu in front of the Window menu (last when the Window menu is not
    // in the bar); does nothing when the bar has it already.
    static void install(Menu& bar, const std::shared_ptr<Menu>& windowMenu);
};

struct TimelineMenu {
    // Puts "Command Timeline…" right after "History…" (at the end when there is none); does
    // nothing when the Library menu has it already.
    static void install(Menu& library);
};

}  // namespace Ombry
