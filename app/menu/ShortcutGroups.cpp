// Collecting the menu's shortcuts into groups.
#include "app/menu/ShortcutGroups.h"

namespace Ombry {

std::vector<ShortcutGroup> shortcutGroups(const Menu* bar) {
    std::vector<ShortcutGroup> groups;
    if (!bar) return groups;
    for (const auto& top : bar->items) {
        if (!top->submenu) continue;
        ShortcutGroup group;
        group.title = top->submenu->title.isEmpty() ? top->title : top->submenu->title;
        for (const auto& item : top->submenu->items) {
            if (item->separator || item->hidden || item->keyEquivalent.key.empty()) continue;
            group.entries.push_back(
                {QUuid::createUuid(), item->title,
                 shortcutLabel(item->keyEquivalent.key, item->keyEquivalent.modifiers),
                 linuxSecondKeyLabels(item->action)});
        }
        if (!group.entries.empty()) groups.push_back(std::move(group));
    }
    return groups;
}

}  // namespace Ombry
