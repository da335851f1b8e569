// The editor server's session services: its variables for local shells (the agent bridge's
// services wrap these) and the SSH agent choice. The server must outlive them.
#pragma once

#include "TermMux/launch/SessionServices.h"

namespace Ombry {

class EditorServer;

class EditorSessionServices final : public TermMux::SessionServices {
  public:
    explicit EditorSessionServices(const EditorServer& server) : server_(server) {}
    Environment editorShellEnvironment(const Environment& environment) const override;
    std::optional<std::string> agentBrokerSocketPath() const override { return std::nullopt; }
    // The SSH agent setting of the application's user defaults.
    void applyAgentSocket(Environment& environment) const override;
    bool agentSourceIsCorsalis() const override;

  private:
    const EditorServer& server_;
};

}  // namespace Ombry
