// The per-pane session factory's launch decisions.
#include "TermMux/launch/PaneLaunch.h"

#include <unistd.h>
#include <uuid/uuid.h>

#include <algorithm>
#include <array>
#include <cstdio>

#include "OmbryLibrary/agent/TerminalMCPBroker.h"
#include "OmbryLibrary/agent/TerminalMCPWire.h"
#include "TermSession/session/TerminalLaunch.h"

namespace TermMux {
namespace {

using Environment = std::map<std::string, std::string>;

constexpr std::array<const char*, 3> agentBridgeVariables = {"OMBRY_MCP_SOCKET", "OMBRY_MCP_TOKEN",
                                                             "OMBRY_MCP_PROPOSAL_TOKEN"};

bool isExecutableFile(const std::string& path) {
    return !path.empty() && path.front() == '/' && ::access(path.c_str(), X_OK) == 0;
}

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string lastComponent(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

[[noreturn]] void refuse(const PaneLaunchContext& context) {
    if (context.refuse) context.refuse();
    throw PaneLaunchRefused();
}

}  // namespace

std::string makeUUID() {
    uuid_t uuid;
    ::uuid_generate_random(uuid);
    char text[37];
    ::uuid_unparse_upper(uuid, text);
    return text;
}

std::optional<std::string> makeAgentToken() {
    return OmbryLibrary::TerminalMCPBroker::makeToken();
}

bool isValidProposalToken(const std::string& token) {
    return OmbryLibrary::TerminalMCPWire::isProposalToken(token);
}

std::string fallbackShellPath() {
    return isExecutableFile("/bin/zsh") ? "/bin/zsh" : "/bin/sh";
}

PaneLaunch makePaneLaunch(const PaneLaunchRequest& request, const PaneLaunchContext& context) {
    const AbsentSessionServices absent;
    const SessionServices& services = context.services ? *context.services : absent;
    const LaunchProfile* profile = context.profile;

    // 1. Identifiers.
    PaneLaunch out;
    out.historySessionID = makeUUID();
    out.paneID = lowered(makeUUID());
    out.isEditorPane = request.editorLaunch.has_value();

    // 2. QA command suggestion.
    auto ghost = context.applicationEnvironment.find("OMBRY_QA_GHOST_TEXT");
    out.commandSuggestionQAEnabled = profile && !request.remote &&
                                     ghost != context.applicationEnvironment.end() &&
                                     ghost->second == "1";

    // 3. Shell integration wish.
    const bool integrationWish =
        request.remote ? false : context.shellIntegrationDefault.value_or(true);

    // 4. Base launch.
    PaneProgram& program = out.program;
    if (!profile) {
        std::string shell = context.loginShell;
        if (!isExecutableFile(shell)) {
            std::string fallback = fallbackShellPath();
            out.shellWarning = "The shell “" + shell + "” cannot be started; this pane runs " +
                               fallback + " instead.";
            shell = fallback;
        }
        auto plan = TermSession::TerminalLaunch::shell(shell, context.applicationEnvironment,
                                                       integrationWish, std::nullopt);
        program = {plan.executable,
                   plan.arguments,
                   plan.environment,
                   request.directory ? request.directory : std::optional(context.homeFolder),
                   false,
                   plan.integrated};
    } else {
        if (request.remote) refuse(context);
        std::optional<std::string> reportID;
        if (out.commandSuggestionQAEnabled) {
            std::string id = lowered(makeUUID());
            id.erase(std::remove(id.begin(), id.end(), '-'), id.end());
            reportID = id;
        }
        auto plan = TermSession::TerminalLaunch::shell("/bin/zsh", profile->shellEnvironment(),
                                                       integrationWish, reportID);
        program = {plan.executable,
                   {"zsh", "-d", "-i"},
                   plan.environment,
                   profile->workingDirectory(request.directory),
                   false,
                   plan.integrated};
    }
    Environment& env = program.environment;

    // 5. Inherited agent-bridge variables go.
    for (auto name : agentBridgeVariables) env.erase(name);

    // 6. Agent bridge offer.
    std::optional<std::string> socketPath;
    if (!request.remote && !request.editorLaunch && program.integrated) {
        if (auto socket = services.agentBrokerSocketPath()) {
            if (auto token = makeAgentToken()) {
                out.terminalMCPToken = token;
                socketPath = socket;
                if (request.proposalToken && isValidProposalToken(*request.proposalToken))
                    out.terminalMCPProposalToken = request.proposalToken;
            }
        }
    }

    if (!request.remote) {
        // 7. Local pane additions: editor bridge, pane identity, typed-ssh support.
        for (const auto& [key, value] : services.editorShellEnvironment(env)) env[key] = value;
        env["OMBRY_PANE_ID"] = out.paneID;
        env["OMBRY_SESSION_ID"] = out.paneID;
        if (context.applyTypedSSHEnvironment) context.applyTypedSSHEnvironment(env, context);
    } else {
        // 8. Remote pane: ssh (or the plan's program) in the pseudo-terminal.
        const OmbryLibrary::SSHTarget& target = *request.remote;
        program.executable = target.plan ? target.plan->executable : "/usr/bin/ssh";
        program.arguments = target.arguments();
        program.integrated = false;
        if (!target.plan) {
            if (services.agentSourceIsCorsalis()) services.applyAgentSocket(env);
        } else {
            target.plan->applyEnvironment(env);
        }
    }

    // 9. Editor pane.
    if (request.editorLaunch) {
        if (request.remote) refuse(context);
        program.executable = request.editorLaunch->executable;
        program.arguments = {lastComponent(request.editorLaunch->executable),
                             request.editorLaunch->argument};
        program.integrated = false;
        env.erase("OMBRY_PANE_ID");
        env.erase("OMBRY_SESSION_ID");
    }

    // 10. LANG default.
    applyShellLocaleDefault(env, context.locale);

    // 11. Agent-bridge variables of this pane.
    if (socketPath) env["OMBRY_MCP_SOCKET"] = *socketPath;
    if (out.terminalMCPToken) env["OMBRY_MCP_TOKEN"] = *out.terminalMCPToken;
    if (out.terminalMCPProposalToken)
        env["OMBRY_MCP_PROPOSAL_TOKEN"] = *out.terminalMCPProposalToken;

    // 12.
    program.requiresWorkingDirectory = request.requiresWorkingDirectory;
    return out;
}

}  // namespace TermMux
