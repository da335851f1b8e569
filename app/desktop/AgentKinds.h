// The coding agents the activity item knows, their states, and the two readings the hub needs:
// which agent a command line starts, and which state a pane's notification announces. The
// readings sit behind AgentKinds: LibraryAgentKinds answers with the library's detection and
// terminal signal; NoAgentKinds recognises no agent.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "OmbryLibrary/agent/AgentKind.h"
#include "OmbryLibrary/agent/AgentState.h"

namespace Ombry {

using AgentKind = OmbryLibrary::AgentKind;
using AgentState = OmbryLibrary::AgentState;

// "Claude Code", "Codex", ... "Agent".
const char* agentName(AgentKind kind);
// "Working", "Waiting for you", "Needs approval", "Error", "Ended".
const char* agentStateText(AgentState state);
// Waiting for the user, asking for approval and an error need attention.
bool agentStateNeedsAttention(AgentState state);

class AgentKinds {
  public:
    virtual ~AgentKinds() = default;
    // The agent a command line (as typed at a prompt) starts, or none.
    virtual std::optional<AgentKind> detect(std::string_view commandLine) const = 0;
    // The state a notification of a pane running the agent announces, or none.
    virtual std::optional<AgentState> terminalSignal(std::string_view title, std::string_view body,
                                                     AgentKind agent) const = 0;
};

class LibraryAgentKinds final : public AgentKinds {
  public:
    std::optional<AgentKind> detect(std::string_view commandLine) const override;
    std::optional<AgentState> terminalSignal(std::string_view title, std::string_view body,
                                             AgentKind agent) const override;
};

class NoAgentKinds final : public AgentKinds {
  public:
    std::optional<AgentKind> detect(std::string_view) const override { return std::nullopt; }
    std::optional<AgentState> terminalSignal(std::string_view, std::string_view,
                                             AgentKind) const override {
        return std::nullopt;
    }
};

}  // namespace Ombry
