// The JSON form of a launch plan: one object with exactly the plan's twelve keys;
// "tmuxSession", "controlPath" and "agentDirective" only when present. Decoding needs every
// other key with its type.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>

#include "OmbryLibrary/ssh/SSHLaunchPlan.h"

namespace OmbryLibrary {

nlohmann::json encodeSSHLaunchPlan(const SSHLaunchPlan& plan);
// Nothing when a required key is missing or any key has the wrong type or value.
std::optional<SSHLaunchPlan> decodeSSHLaunchPlan(const nlohmann::json& object);

}  // namespace OmbryLibrary
