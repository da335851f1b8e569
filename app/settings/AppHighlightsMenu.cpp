// The "Highlight Patterns" submenu: one switch per preset and "Edit Highlight Rules…".
#include <algorithm>

#include "app/menu/MenuModel.h"
#include "app/settings/AppHighlights.h"
#include "app/settings/HighlightsMenuTarget.h"

namespace Ombry {

namespace {

constexpr const char* togglePresetAction = "togglePreset:";
constexpr const char* editRulesAction = "editRules:";

std::optional<OmbryLibrary::HighlightPreset> presetOfTag(int tag) {
    const auto& all = OmbryLibrary::HighlightPresets::allCases();
    if (tag < 0 || static_cast<std::size_t>(tag) >= all.size()) return std::nullopt;
    return all[static_cast<std::size_t>(tag)];
}

}  // namespace

MenuItem AppHighlights::menuItem() {
    auto submenu = std::make_shared<Menu>();
    submenu->title = localizedTitle("Menu", "Highlight Patterns");
    int tag = 0;
    for (const auto preset : OmbryLibrary::HighlightPresets::allCases()) {
        MenuItem item;
        item.title = localizedTitle("Menu", OmbryLibrary::HighlightPresets::title(preset).data());
        item.action = togglePresetAction;
        item.target = menuTargetName;
        item.tag = tag++;
        submenu->add(std::move(item));
    }
    submenu->addSeparator();
    MenuItem edit;
    edit.title = localizedTitle("Menu", "Edit Highlight Rules…");
    edit.action = editRulesAction;
    edit.target = menuTargetName;
    submenu->add(std::move(edit));

    MenuItem holder;
    holder.title = submenu->title;
    holder.submenu = submenu;
    return holder;
}

bool HighlightsMenuTarget::respondsTo(std::string_view action) const {
    return action == togglePresetAction || action == editRulesAction;
}

MenuItemState HighlightsMenuTarget::validateItem(std::string_view action, int tag) {
    highlights_.reload(false);
    MenuItemState state;
    if (action != togglePresetAction) return state;
    const auto preset = presetOfTag(tag);
    const auto& on = highlights_.configuration().presets;
    state.checked = preset && std::find(on.begin(), on.end(), *preset) != on.end();
    return state;
}

void HighlightsMenuTarget::perform(std::string_view action, int tag) {
    if (action == editRulesAction) return highlights_.editRules();
    if (const auto preset = presetOfTag(tag)) highlights_.togglePreset(*preset);
}

}  // namespace Ombry
