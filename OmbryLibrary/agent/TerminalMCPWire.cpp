/*
 * Checks and converts the lines exchanged with the broker. operation reads a request by its member
 * count and the shape of its token, requestLine builds one under the same token and command
 * checks, and encode frames a response. Size limits are tested on the JSON before the newline is
 * added.
 */
#include "OmbryLibrary/agent/TerminalMCPWire.h"

#include <algorithm>

#include "OmbryLibrary/agent/StrictJSONObject.h"
#include "OmbryLibrary/library/CommandHandoff.h"

namespace OmbryLibrary {

bool isLowercaseHexString(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool TerminalMCPWire::isPaneToken(std::string_view token) {
    // The length test is what rejects an empty token, which the hex test alone accepts.
    return token.size() == tokenHexCharacters && isLowercaseHexString(token);
}

bool TerminalMCPWire::isProposalToken(std::string_view token) {
    return token.starts_with(proposalTokenPrefix) &&
           isPaneToken(token.substr(proposalTokenPrefix.size()));
}

// The limit counts bytes, so 768 pass and 769 do not. The validated result is discarded, since
// only whether it throws Failure matters.
bool TerminalMCPWire::isProposableCommand(std::string_view command) {
    if (command.size() > maximumCommandBytes) return false;
    try {
        (void)CommandHandoff::validated(command);
        return true;
    } catch (const CommandHandoff::Failure&) {
        return false;
    }
}

std::optional<TerminalMCPWire::Operation> TerminalMCPWire::operation(std::string_view line) {
    // Tested before parsing, so an overlong line costs no parse; 1023 bytes is the longest
    // accepted.
    if (line.size() >= maximumRequestBytes) return std::nullopt;
    auto members = StrictJSONObject::read(line);
    if (!members) return std::nullopt;
    const auto token = members->find("token");
    if (token == members->end()) return std::nullopt;
    // The member count selects the shape, so a pane token with a command is refused, as is a
    // proposal token without one.
    if (members->size() == 1) {
        if (!isPaneToken(token->second)) return std::nullopt;
        return Read{token->second};
    }
    if (members->size() == 2) {
        const auto command = members->find("command");
        if (command == members->end() || !isProposalToken(token->second) ||
            !isProposableCommand(command->second))
            return std::nullopt;
        return Propose{token->second, command->second};
    }
    return std::nullopt;
}

std::optional<std::string> TerminalMCPWire::encode(const TerminalMCPResponse& response) {
    auto json = response.json();
    if (!json || json->size() >= maximumResponseBytes) return std::nullopt;
    json->push_back('\n');
    return json;
}

std::optional<std::string> TerminalMCPWire::requestLine(std::string_view token,
                                                        std::optional<std::string_view> command) {
    StrictJSONObject::Members members{{"token", std::string(token)}};
    if (!command) {
        if (!isPaneToken(token)) return std::nullopt;
    } else {
        if (!isProposalToken(token) || !isProposableCommand(*command)) return std::nullopt;
        members.emplace("command", std::string(*command));
    }
    auto json = StrictJSONObject::write(members);
    // Needed besides the command limit, because JSON escaping lengthens text: 600 double quotes
    // become 1200 bytes.
    if (!json || json->size() >= maximumRequestBytes) return std::nullopt;
    json->push_back('\n');
    return json;
}

}  // namespace OmbryLibrary
