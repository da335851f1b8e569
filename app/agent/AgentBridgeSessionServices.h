// The session services of this build with the agent bridge's answer: its broker's socket path
// (the broker is made on this first ask). Every other answer comes from the services it wraps.
// The inner services and the bridge must outlive them.
#pragma once

#include "TermMux/launch/SessionServices.h"

namespace Ombry {

class AgentBridge;

class AgentBridgeSessionServices final : public TermMux::SessionServices {
  public:
    AgentBridgeSessionServices(const TermMux::SessionServices& inner, AgentBridge& bridge)
        : inner_(inner), bridge_(bridge) {}

    Environment editorShellEnvironment(const Environment& environment) const override {
        return inner_.editorShellEnvironment(environment);
    }
    std::optional<std::string> agentBrokerSocketPath() const override;
    void applyAgentSocket(Environment& environment) const override {
        inner_.applyAgentSocket(environment);
    }
    bool agentSourceIsCorsalis() const override { return inner_.agentSourceIsCorsalis(); }

  private:
    const TermMux::SessionServices& inner_;
    AgentBridge& bridge_;
};

}  // namespace Ombry
