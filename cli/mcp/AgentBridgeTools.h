// The two tools ombry-mcp offers, each one exchange on the agent bridge socket of the pane
// (OMBRY_MCP_SOCKET): read the output the user shared from the pane once (the pane token of
// OMBRY_MCP_TOKEN), and propose one command draft from an agent proposal window (the proposal
// token of OMBRY_MCP_PROPOSAL_TOKEN). Nothing is kept between calls; each call is bounded by the
// bridge's connection deadline.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace OmbryCLI {

class AgentBridgeTools final {
  public:
    static constexpr const char* readToolName = "read_shared_output";
    static constexpr const char* proposeToolName = "propose_command";
    // The bridge answers within its two seconds; the answer gets a little more to arrive.
    static constexpr std::chrono::milliseconds callTimeout{2500};
    // A request the bridge closed unanswered is sent again, up to this many times in all.
    static constexpr int maximumAttempts = 3;
    static constexpr std::chrono::milliseconds resendPause{20};

    // What a tool call gives the agent: the text, and whether it is a tool error.
    struct Outcome {
        std::string text;
        bool isError = false;
        bool operator==(const Outcome&) const = default;
    };

    using Environment = std::map<std::string, std::string>;

    explicit AgentBridgeTools(Environment environment) : environment_(std::move(environment)) {}

    Outcome readSharedOutput() const;
    Outcome proposeCommand(const std::string& command) const;

  private:
    Outcome exchange(const std::string& line) const;
    std::string variable(const char* name) const;

    Environment environment_;
};

}  // namespace OmbryCLI
