// The session services of this build with the agent bridge's answer: the shared broker's socket
// path (the broker is made on this first ask). Every other answer comes from the services it
// wraps.
#pragma once

#include "TermMux/launch/SessionServices.h"

namespace Ombry {

class AgentBridgeSessionServices final : public TermMux::SessionServices {
  public:
    explicit AgentBridgeSessionServices(const TermMux::SessionServices& inner) : inner_(inner) {}
    // Around the editor server's services.
    static const AgentBridgeSessionServices& shared();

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
};

}  // namespace Ombry
