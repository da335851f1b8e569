// The editor server's session services: its variables for local shells (the agent bridge's
// services wrap these; the SSH agent choice is not part of this build yet).
#pragma once

#include "app/session/SessionServices.h"

namespace Ombry {

class EditorSessionServices final : public SessionServices {
  public:
    static const EditorSessionServices& shared();
    Environment editorShellEnvironment(const Environment& environment) const override;
    std::optional<std::string> agentBrokerSocketPath() const override { return std::nullopt; }
    void applyAgentSocket(Environment&) const override {}
    bool agentSourceIsCorsalis() const override { return false; }
};

}  // namespace Ombry
