// The "Highlight Patterns" submenu of the View menu: one switch per highlight preset (its tag:
// the preset's place among all presets) and "Edit Highlight Rules…", sent to the highlights'
// menu target (registered under targetName by whoever keeps the highlights).
#pragma once

#include <optional>

#include "OmbryLibrary/config/HighlightRule.h"
#include "app/menu/MenuModel.h"

namespace Ombry::HighlightPatternsMenu {

inline constexpr const char* targetName = "AppHighlights.MenuDelegate";
inline constexpr const char* togglePresetAction = "togglePreset:";
inline constexpr const char* editRulesAction = "editRules:";

MenuItem item();
// The preset a switch's tag names; none for a tag out of range.
std::optional<OmbryLibrary::HighlightPreset> presetOfTag(int tag);

}  // namespace Ombry::HighlightPatternsMenu
