/*
 * Answers the agent socket path from the bridge, none when unavailable.
 */
#include "app/agent/AgentBridgeSessionServices.h"

#include "app/agent/AgentBridge.h"

namespace Ombry {

std::optional<std::string> AgentBridgeSessionServices::agentBrokerSocketPath() const {
    return bridge_.socketPath();
}

}  // namespace Ombry
