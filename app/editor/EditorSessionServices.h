// The session services of this build: the editor server's variables for local shells; the
// agent bridge and the SSH agent choice are not part of it yet.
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
