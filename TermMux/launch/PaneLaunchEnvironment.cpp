// A pane's environment beyond its program's: the pane's identity, the editor bridge, typed-ssh
// support, the language default and the agent bridge.
#include <array>

#include "TermMux/launch/PaneLaunch.h"
#include "TermMux/launch/PaneLaunchSteps.h"

namespace TermMux::PaneLaunchSteps {
namespace {

// Handles the environment in three passes over one launch. offerAgentBridge clears these names and
// decides the tokens while the program is still the shell, addLocalPaneEnvironment adds what only
// a local pane gets, and finishEnvironment writes the bridge's variables back once the final
// program is in place.
constexpr std::array<const char*, 3> agentBridgeVariables = {"OMBRY_MCP_SOCKET", "OMBRY_MCP_TOKEN",
                                                             "OMBRY_MCP_PROPOSAL_TOKEN"};

}  // namespace

std::optional<std::string> offerAgentBridge(const PaneLaunchRequest& request,
                                            const SessionServices& services, PaneLaunch& launch) {
    // Done before the early returns, so a pane that is offered no bridge does not inherit the
    // application's own socket or tokens.
    for (auto name : agentBridgeVariables) launch.program.environment.erase(name);
    if (request.remote || request.editorLaunch || !launch.program.integrated) return std::nullopt;
    auto socket = services.agentBrokerSocketPath();
    if (!socket) return std::nullopt;
    auto token = makeAgentToken();
    if (!token) return std::nullopt;
    // Set only once both a socket and a token exist; finishEnvironment takes a missing token to
    // mean there is nothing to write.
    launch.terminalMCPToken = token;
    if (request.proposalToken && isValidProposalToken(*request.proposalToken))
        launch.terminalMCPProposalToken = request.proposalToken;
    return socket;
}

void addLocalPaneEnvironment(const PaneLaunchContext& context, const SessionServices& services,
                             const PaneLaunch& launch, Environment& env) {
    // The bridge's values replace variables of the same name.
    for (const auto& [key, value] : services.editorShellEnvironment(env)) env[key] = value;
    env["OMBRY_PANE_ID"] = launch.paneID;
    env["OMBRY_SESSION_ID"] = launch.paneID;
    // Comes last, so the callback sees the pane's identity and the editor bridge's variables and
    // may change them.
    if (context.applyTypedSSHEnvironment) context.applyTypedSSHEnvironment(env, context);
}

void finishEnvironment(const PaneLaunchContext& context, const std::optional<std::string>& socket,
                       PaneLaunch& launch) {
    Environment& env = launch.program.environment;
    // Does nothing when LANG or LC_ALL is present, even if empty. Otherwise language "fr" with
    // region "CA" tries fr_CA.UTF-8 first.
    applyShellLocaleDefault(env, context.locale);
    if (socket) env["OMBRY_MCP_SOCKET"] = *socket;
    if (launch.terminalMCPToken) env["OMBRY_MCP_TOKEN"] = *launch.terminalMCPToken;
    if (launch.terminalMCPProposalToken)
        env["OMBRY_MCP_PROPOSAL_TOKEN"] = *launch.terminalMCPProposalToken;
}

}  // namespace TermMux::PaneLaunchSteps
