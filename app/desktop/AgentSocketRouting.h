// The answers of the agent socket records that the `ombry` tool sends on the editor socket:
// "agentEvent" puts a coding agent's hook event (the payload, an agent event record) on the
// agent board. No method decides a permission: a permission request is shown on the board and
// the agent asks in its own prompt.
#pragma once

#include "OmbryLibrary/agent/AgentSocketRequest.h"
#include "OmbryLibrary/agent/AgentSocketResponse.h"

namespace Ombry {

class AgentHub;

inline constexpr const char* agentEventMethod = "agentEvent";

// To the given agents' board; main thread.
OmbryLibrary::AgentSocketResponse routeAgentSocketRequest(
    const OmbryLibrary::AgentSocketRequest& request, AgentHub& agents);

}  // namespace Ombry
