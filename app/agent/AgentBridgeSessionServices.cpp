#include "app/agent/AgentBridgeSessionServices.h"

#include "app/agent/TerminalMCPBrokerShared.h"

namespace Ombry {

const AgentBridgeSessionServices& AgentBridgeSessionServices::shared() {
    static const AbsentSessionServices absent;
    static const AgentBridgeSessionServices services(absent);
    return services;
}

std::optional<std::string> AgentBridgeSessionServices::agentBrokerSocketPath() const {
    return TerminalMCPBrokerShared::socketPath();
}

}  // namespace Ombry
