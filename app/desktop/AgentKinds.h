// The coding agents the activity item knows, their states, and the agent bridge's two readings
// the hub needs: which agent a command line starts, and which state a pane's notification
// announces. Until the agent bridge is part of the build, the readings sit behind AgentKinds;
// NoAgentKinds recognises no agent.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Ombry {

enum class AgentKind { claudeCode, codex, gemini, opencode, aider, amp, other };
enum class AgentState { working, waitingForInput, waitingForPermission, error, ended };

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

class NoAgentKinds final : public AgentKinds {
  public:
    std::optional<AgentKind> detect(std::string_view) const override { return std::nullopt; }
    std::optional<AgentState> terminalSignal(std::string_view, std::string_view,
                                             AgentKind) const override {
        return std::nullopt;
    }
};

}  // namespace Ombry
