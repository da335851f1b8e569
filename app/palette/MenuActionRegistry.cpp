/*
 * Walks the menu depth first and turns each item that can be chosen into a catalogue entry, while
 * a map keeps the item behind each entry's id. The id links the two: a caller picks an entry from
 * the catalogue and hands its id back to have the kept item sent through the dispatcher. Both
 * halves are rebuilt together by refill(), so ids should be used against the latest fill.
 */
#include "app/palette/MenuActionRegistry.h"

#include "OmbryLibrary/config/ConfigurationKeyBinding.h"
#include "app/menu/MenuDispatcher.h"
#include "app/menu/MenuShortcutRemapper.h"
#include "app/palette/ActionPalette.h"

namespace Ombry {
namespace {

// The palette does not list the item that opens it; every other panel's item is findable.
bool isPalettesOwnItem(const MenuItem& item) {
    return item.action == "show:" && item.target == ActionPalette::targetName;
}

}  // namespace

std::string MenuActionRegistry::idOf(const MenuItem& item) {
    if (!item.target)
        if (const auto bindable = MenuShortcutRemapper::bindableAction(item))
            return std::string(OmbryLibrary::ConfigurationKeyBinding::rawValue(*bindable));
    return item.target.value_or("responder") + "." + item.action;
}

void MenuActionRegistry::refill(const Menu& bar) {
    // Must come before the walk, as collect() skips ids already in the map and would otherwise
    // leave the new catalogue without them.
    handlers_.clear();
    std::vector<OmbryLibrary::ActionDescriptor> entries;
    collect(bar, QStringLiteral("Ombry"), entries);
    catalog = OmbryLibrary::ActionCatalog(entries);
}

void MenuActionRegistry::collect(const Menu& menu, const QString& category,
                                 std::vector<OmbryLibrary::ActionDescriptor>& into) {
    for (const auto& item : menu.items) {
        if (item->hidden || item->separator) continue;
        if (item->submenu) {
            const QString title =
                item->submenu->title.isEmpty() ? item->title : item->submenu->title;
            // The category is the innermost submenu's title, not the whole path: an item under
            // View, then Panes, is listed under "Panes".
            collect(*item->submenu, title, into);
            continue;
        }
        if (item->action.empty() || isPalettesOwnItem(*item)) continue;
        const std::string id = idOf(*item);
        // Two items with the same target and action share an id, and the first in menu order wins.
        if (handlers_.contains(id)) continue;
        handlers_[id] = item;
        const auto& key = item->keyEquivalent;
        const QString shortcut =
            key.key.empty() ? QString() : shortcutLabel(key.key, key.modifiers);
        into.push_back(
            {id, item->title.toStdString(), category.toStdString(), shortcut.toStdString()});
    }
}

bool MenuActionRegistry::perform(const std::string& id, TabGroupWindow* context) const {
    const auto found = handlers_.find(id);
    if (found == handlers_.end()) return false;
    return MenuDispatcher::shared().send(*found->second, context);
}

}  // namespace Ombry
