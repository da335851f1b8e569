// Agent socket records to the agent hub.
#include "app/desktop/AgentSocketRouting.h"

#include <nlohmann/json.hpp>

#include "OmbryLibrary/agent/AgentEvent.h"
#include "app/desktop/AgentHub.h"

namespace Ombry {

using OmbryLibrary::AgentSocketResponse;

// Answers one socket record by passing it through checks that go from cheap to costly: version,
// method, presence of payload and pane, then the JSON itself. The first check that fails decides
// the failure text, and the hub is reached only by a record that passed them all.
AgentSocketResponse routeAgentSocketRequest(const OmbryLibrary::AgentSocketRequest& request,
                                            AgentHub& agents) {
    if (request.v != OmbryLibrary::AgentSocketRequest::currentVersion)
        return AgentSocketResponse::failure("unsupported request version");
    if (request.method != agentEventMethod) return AgentSocketResponse::failure("unknown method");
    if (!request.payload || !request.pane) return AgentSocketResponse::failure("bad request");
    // With exceptions turned off, malformed JSON gives a discarded value that is not an object, so
    // it ends as "bad request" below instead of throwing.
    const auto object = nlohmann::json::parse(*request.payload, nullptr, false);
    auto event = object.is_object() ? OmbryLibrary::AgentEvent::read(object) : std::nullopt;
    // The pane is named twice, in the record and in its payload; a disagreement is refused, so the
    // event cannot land on another pane than the record names.
    if (!event || event->pane != *request.pane) return AgentSocketResponse::failure("bad request");
    if (const auto refusal = agents.noteHookEvent(*event))
        return AgentSocketResponse::failure(*refusal);
    return {true, {}, {}, {}};
}

}  // namespace Ombry
