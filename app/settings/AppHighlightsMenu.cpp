// What the "Highlight Patterns" submenu's rows do: switch a preset, edit the rules file.
#include <algorithm>

#include "app/menu/HighlightPatternsMenu.h"
#include "app/settings/AppHighlights.h"
#include "app/settings/HighlightsMenuTarget.h"

namespace Ombry {

bool HighlightsMenuTarget::respondsTo(std::string_view action) const {
    return action == HighlightPatternsMenu::togglePresetAction ||
           action == HighlightPatternsMenu::editRulesAction;
}

MenuItemState HighlightsMenuTarget::validateItem(std::string_view action, int tag) {
    // The file is examined here so that a hand edit shows up in the menu. Compiling ends later, so
    // the configuration read below may still be the previous one for this validation.
    highlights_.reload(false);
    MenuItemState state;
    if (action != HighlightPatternsMenu::togglePresetAction) return state;
    const auto preset = HighlightPatternsMenu::presetOfTag(tag);
    const auto& on = highlights_.configuration().presets;
    // A tag without a preset leaves the row unchecked; testing it first keeps the dereference
    // valid.
    state.checked = preset && std::find(on.begin(), on.end(), *preset) != on.end();
    return state;
}

void HighlightsMenuTarget::perform(std::string_view action, int tag) {
    if (action == HighlightPatternsMenu::editRulesAction) return highlights_.editRules();
    // Tags that name no preset are ignored, so the file is left alone.
    if (const auto preset = HighlightPatternsMenu::presetOfTag(tag)) highlights_.togglePreset(*preset);
}

}  // namespace Ombry
