// The main menu's shortcuts as groups, one per top-level menu that has any: what the shortcuts
// overlay shows and what the library panel's shortcuts tab and the palette list.
#pragma once

#include <QString>
#include <QStringList>
#include <QUuid>
#include <vector>

#include "app/menu/MenuModel.h"

namespace Ombry {

struct ShortcutEntry {
    QUuid id = QUuid::createUuid();
    QString title;
    QString keys;  // shortcutLabel() of the item's key equivalent
    // The other keys of its action, beside the equivalent ("Ctrl+Page Down").
    QStringList alsoKeys;
    bool operator==(const ShortcutEntry& other) const {
        return title == other.title && keys == other.keys;
    }
};

struct ShortcutGroup {
    QUuid id = QUuid::createUuid();
    QString title;
    std::vector<ShortcutEntry> entries;  // never empty, in menu order
    bool operator==(const ShortcutGroup& other) const {
        return title == other.title && entries == other.entries;
    }
};

// For each top-level item with a submenu, its own visible items with a key equivalent (deeper
// submenus are not visited, disabled items are listed), each with its action's other keys; a
// group is titled with the submenu's title, or the top-level item's when that is empty. Nothing
// is sorted or merged.
std::vector<ShortcutGroup> shortcutGroups(const Menu* bar);

}  // namespace Ombry
