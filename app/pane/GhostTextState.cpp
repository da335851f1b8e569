/*
 * Converts phases to and from their trace names through one table indexed by the enum's value.
 */
#include "app/pane/GhostTextState.h"

#include <array>

namespace Ombry {
namespace {

// Must keep the enum's order: focus has the value 3, so its name sits at index 3. A new case needs
// its name at the same place.
constexpr std::array<const char*, 13> phaseNames{
    "disabled",    "privacy",     "composition",       "focus",        "prompt",       "selection",
    "editChannel", "observation", "cursorOrDismissal", "renderCursor", "noPrediction", "proposal",
    "presented"};

}  // namespace

const char* rawValue(GhostTextPhase phase) {
    return phaseNames[static_cast<std::size_t>(phase)];
}

std::optional<GhostTextPhase> ghostTextPhase(std::string_view raw) {
    for (std::size_t index = 0; index < phaseNames.size(); ++index)
        if (raw == phaseNames[index]) return static_cast<GhostTextPhase>(index);
    return std::nullopt;
}

}  // namespace Ombry
