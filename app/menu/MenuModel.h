// The main menu as data: menus of items, each item a title, an action name (such as
// "splitRight:"), a key equivalent, an optional named target and a few flags. The menu bars
// of the windows, the shortcut remapper, the shortcuts overlay and the palette all read this one
// model; only the remapper changes it after it is built, and only key equivalents.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/menu/MenuKeys.h"

namespace Ombry {

struct Menu;

struct MenuItem {
    bool separator = false;
    QString title;       // as shown (looked up in its table)
    std::string action;  // empty: the item only holds a submenu
    KeyEquivalent keyEquivalent;
    std::optional<std::string> target;  // a named target; none: the responder chain
    bool hidden = false;                // hidden, its shortcut still active
    int tag = 0;
    std::string identifier;
    // A shortcut the system's own key settings give the item; Linux has none.
    std::string userKeyEquivalent;
    std::shared_ptr<Menu> submenu;
};

struct Menu {
    QString title;
    std::string identifier;
    std::vector<std::shared_ptr<MenuItem>> items;

    std::shared_ptr<MenuItem> add(MenuItem item);
    void addSeparator();
    // The first item, depth first, whose action is the given one; null when none.
    std::shared_ptr<MenuItem> findAction(const std::string& action) const;
};

// The text of a title in a localisation table, the English text being key and default value.
QString localizedTitle(const char* table, const char* english);

// Every item except separators, each followed at once by the items of its submenu.
std::vector<std::shared_ptr<MenuItem>> allItems(const Menu& menu);

// Every key sequence that presses an item: its equivalent's, then its action's second keys.
QList<QKeySequence> itemKeySequences(const MenuItem& item);

}  // namespace Ombry
