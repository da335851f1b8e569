// The tools' request lines, the one exchange each, and their answers as tool outcomes.
#include "cli/mcp/AgentBridgeTools.h"

#include <thread>

#include "OmbryLibrary/agent/TerminalMCPResponse.h"
#include "OmbryLibrary/agent/TerminalMCPWire.h"
#include "cli/socket/LineExchange.h"

namespace OmbryCLI {
namespace {

using OmbryLibrary::TerminalMCPWire;

// Turns each tool call into one request line, exchanges it with the bridge socket and converts the
// reply into text with an error flag. Both tools pick their own token, build the line and then
// share exchange, which owns the deadline and the resending. The failures handled here come back
// as error outcomes with a readable reason, so the agent gets an explanation in place of an
// exception.
AgentBridgeTools::Outcome failure(std::string text) {
    return {std::move(text), true};
}

}  // namespace

std::string AgentBridgeTools::variable(const char* name) const {
    const auto found = environment_.find(name);
    return found == environment_.end() ? std::string() : found->second;
}

AgentBridgeTools::Outcome AgentBridgeTools::exchange(const std::string& line) const {
    const std::string socket = variable(TerminalMCPWire::socketEnvironmentKey.data());
    if (socket.empty())
        return failure(
            "Not running in an Ombry pane with the agent bridge (OMBRY_MCP_SOCKET is not set).");
    // Fixed once before the loop, so all attempts together share the 2.5 seconds.
    const auto deadline = std::chrono::steady_clock::now() + callTimeout;
    std::string reply;
    for (int attempt = 1;; ++attempt) {
        try {
            reply = LineExchange::exchange(socket, line, TerminalMCPWire::maximumResponseBytes, deadline);
            break;
        } catch (const LineExchange::Failure& error) {
            // The bridge closes a connection unanswered only when every serving place is taken;
            // the request was not served, and each is good for one answer, so it is sent again.
            const bool closedUnanswered = error.failureCase() == LineExchange::Failure::Case::noReply;
            // Any other failure ends the call at once, since the request may already have been
            // served.
            if (!closedUnanswered || attempt == maximumAttempts || std::chrono::steady_clock::now() >= deadline)
                return failure(std::string("The agent bridge failed: ") + error.what() + ".");
        }
        // The pause grows with the attempt: 20 ms after the first, 40 ms after the second; the
        // third is the last.
        std::this_thread::sleep_for(resendPause * attempt);
    }
    const auto response = OmbryLibrary::TerminalMCPResponse::decode(reply);
    if (!response) return failure("The agent bridge's answer could not be read.");
    // An error outranks a text, and a text outranks the queued flag, should a reply carry more
    // than one.
    if (response->error) return failure(*response->error);
    if (response->text) return {*response->text, false};
    if (response->queued.value_or(false))
        return {"The draft is queued for the user's review in Ombry. It is never run; the user "
                "may copy it.",
                false};
    // Reached when the reply decodes but holds no error, no text and no true queued flag.
    return failure("The agent bridge's answer could not be read.");
}

AgentBridgeTools::Outcome AgentBridgeTools::readSharedOutput() const {
    const std::string token = variable(TerminalMCPWire::tokenEnvironmentKey.data());
    // Passing no command makes this a read request; proposeCommand passes one.
    const auto line = TerminalMCPWire::requestLine(token, std::nullopt);
    if (!line)
        return failure(
            "This pane holds no agent bridge token (OMBRY_MCP_TOKEN is not set or malformed).");
    return exchange(*line);
}

AgentBridgeTools::Outcome AgentBridgeTools::proposeCommand(const std::string& command) const {
    const std::string token = variable(TerminalMCPWire::proposalTokenEnvironmentKey.data());
    // The token is checked on its own first, so that a missing line further down can be blamed on
    // the command.
    if (!TerminalMCPWire::isProposalToken(token))
        return failure(
            "This pane is not an agent proposal window (OMBRY_MCP_PROPOSAL_TOKEN is not set).");
    const auto line = TerminalMCPWire::requestLine(token, command);
    if (!line)
        return failure(
            "The command cannot be proposed: it must be one line of at most 768 bytes without "
            "control characters or secrets.");
    return exchange(*line);
}

}  // namespace OmbryCLI
