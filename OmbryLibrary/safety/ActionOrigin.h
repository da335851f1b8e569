#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace OmbryLibrary {

// Who proposed a command for running.
enum class ActionOrigin { user, model, toolOutput, mcp, externalAgent };

inline constexpr std::array<ActionOrigin, 5> allActionOrigins{
    ActionOrigin::user, ActionOrigin::model, ActionOrigin::toolOutput, ActionOrigin::mcp,
    ActionOrigin::externalAgent};

std::string_view rawValue(ActionOrigin origin);
// Nothing for any other text.
std::optional<ActionOrigin> actionOrigin(std::string_view raw);
// Who asked, as the approval prompt names it ("you", "the local model", ...).
std::string_view requesterPhrase(ActionOrigin origin);

}  // namespace OmbryLibrary
