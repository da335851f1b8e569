/*
 * Builds the submenu and turns a switch's tag back into its preset. Both directions use the order
 * of allCases, so tag 0 is its first preset, and a tag is meaningful only as long as that order
 * stays the same.
 */
#include "app/menu/HighlightPatternsMenu.h"

namespace Ombry::HighlightPatternsMenu {

std::optional<OmbryLibrary::HighlightPreset> presetOfTag(int tag) {
    const auto& all = OmbryLibrary::HighlightPresets::allCases();
    // A tag of -1 or one equal to the number of presets gives none instead of reading outside the
    // list.
    if (tag < 0 || static_cast<std::size_t>(tag) >= all.size()) return std::nullopt;
    return all[static_cast<std::size_t>(tag)];
}

MenuItem item() {
    auto submenu = std::make_shared<Menu>();
    submenu->title = localizedTitle("Menu", "Highlight Patterns");
    int tag = 0;
    for (const auto preset : OmbryLibrary::HighlightPresets::allCases()) {
        MenuItem item;
        item.title = localizedTitle("Menu", OmbryLibrary::HighlightPresets::title(preset).data());
        item.action = togglePresetAction;
        item.target = targetName;
        item.tag = tag++;
        submenu->add(std::move(item));
    }
    submenu->addSeparator();
    MenuItem edit;
    edit.title = localizedTitle("Menu", "Edit Highlight Rules…");
    edit.action = editRulesAction;
    edit.target = targetName;
    submenu->add(std::move(edit));

    MenuItem holder;
    // The title is set on the submenu and on the item that holds it.
    holder.title = submenu->title;
    holder.submenu = submenu;
    return holder;
}

}  // namespace Ombry::HighlightPatternsMenu
