// What a program in a pane and the agent bridge broker share: the environment variables that
// name the socket and the tokens, the one request line (a read with the pane token, or a
// proposal with the proposal token and a command), the one response line, and their limits.
// Pure functions, callable from any thread; every refusal is "nothing", without detail.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "OmbryLibrary/agent/TerminalMCPResponse.h"

namespace OmbryLibrary {

struct TerminalMCPWire {
    static constexpr std::string_view socketEnvironmentKey = "OMBRY_MCP_SOCKET";
    static constexpr std::string_view tokenEnvironmentKey = "OMBRY_MCP_TOKEN";
    static constexpr std::string_view proposalTokenEnvironmentKey = "OMBRY_MCP_PROPOSAL_TOKEN";
    static constexpr std::string_view proposalTokenPrefix = "ombry-proposal-";
    // Hexadecimal characters of a pane token (and of a proposal token after its prefix).
    static constexpr std::size_t tokenHexCharacters = 64;
    static constexpr std::size_t maximumCommandBytes = 768;
    // A request line without its newline is shorter than this.
    static constexpr std::size_t maximumRequestBytes = 1024;
    // An encoded response without its newline is shorter than this.
    static constexpr std::size_t maximumResponseBytes = 65536;

    struct Read {
        std::string token;
        bool operator==(const Read&) const = default;
    };
    struct Propose {
        std::string token;
        std::string command;  // exactly as sent
        bool operator==(const Propose&) const = default;
    };
    using Operation = std::variant<Read, Propose>;

    // The operation one request line (without its newline) asks for; none when the line is
    // not exactly one of the two request shapes.
    static std::optional<Operation> operation(std::string_view line);
    // The response line with its newline; none when it cannot be encoded or the JSON would be
    // maximumResponseBytes or longer.
    static std::optional<std::string> encode(const TerminalMCPResponse& response);
    // The client's request line with its newline: a read without a command, a proposal with
    // one; none when the token or the command does not fit the shape.
    static std::optional<std::string> requestLine(std::string_view token,
                                                  std::optional<std::string_view> command);

    // 64 characters of 0-9 and a-f.
    static bool isPaneToken(std::string_view token);
    // The proposal prefix followed by a pane-token-shaped string.
    static bool isProposalToken(std::string_view token);
    // The command fits a proposal: at most maximumCommandBytes and passes the hand-off rules.
    static bool isProposableCommand(std::string_view command);
};

// True when no byte lies outside 0-9 and a-f (so also for an empty string).
bool isLowercaseHexString(std::string_view text);

}  // namespace OmbryLibrary
