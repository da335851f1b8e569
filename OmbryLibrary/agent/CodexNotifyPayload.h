// The JSON text the second coding agent hands its notify program, and the agent event it
// announces. Nothing in a payload is ever run.
#pragma once

#include <optional>
#include <string_view>

#include "OmbryLibrary/agent/AgentEvent.h"

namespace OmbryLibrary {

struct CodexNotifyPayload {
    // Nothing when the text is not a JSON object with a string "type" naming a turn's end or an
    // approval request.
    static std::optional<AgentEvent> event(std::string_view bytes, std::string_view pane);
};

}  // namespace OmbryLibrary
