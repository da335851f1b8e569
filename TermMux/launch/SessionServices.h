// What the per-pane session factory asks of the subsystems around a pane: the editor bridge's
// variables, the agent bridge's socket and the SSH agent setting. Each answer describes the
// state of its subsystem; AbsentSessionServices is the state while a subsystem is not part of
// this build (editor server not listening, no agent broker, the system's agent socket kept).
#pragma once

#include <map>
#include <optional>
#include <string>

namespace TermMux {

class SessionServices {
  public:
    using Environment = std::map<std::string, std::string>;
    virtual ~SessionServices() = default;

    // The editor bridge's variables to add to a shell launched with this environment; empty
    // while the editor server is not listening.
    virtual Environment editorShellEnvironment(const Environment& environment) const = 0;
    // The agent bridge broker's socket path; none when no broker runs.
    virtual std::optional<std::string> agentBrokerSocketPath() const = 0;
    // Keeps, removes or sets SSH_AUTH_SOCK according to the SSH agent setting.
    virtual void applyAgentSocket(Environment& environment) const = 0;
    // Whether the SSH agent setting chooses the Corsalis agent.
    virtual bool agentSourceIsCorsalis() const = 0;
};

class AbsentSessionServices final : public SessionServices {
  public:
    Environment editorShellEnvironment(const Environment&) const override { return {}; }
    std::optional<std::string> agentBrokerSocketPath() const override { return std::nullopt; }
    void applyAgentSocket(Environment&) const override {}
    bool agentSourceIsCorsalis() const override { return false; }
};

}  // namespace TermMux
