#include "app/agent/AgentBridgeSessionServices.h"

#include "app/agent/TerminalMCPBrokerShared.h"
#include "app/editor/EditorSessionServices.h"

namespace Ombry {

const AgentBridgeSessionServices& AgentBridgeSessionServices::shared() {
    static const AgentBridgeSessionServices services(EditorSessionServices::shared());
    return services;
}

std::optional<std::string> AgentBridgeSessionServices::agentBrokerSocketPath() const {
    return TerminalMCPBrokerShared::socketPath();
}

}  // namespace Ombry
