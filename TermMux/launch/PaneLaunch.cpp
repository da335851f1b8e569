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

namespace {

// The user's login shell (the fallback shell, with a warning, when it cannot be started) in the
// requested folder, else the home folder.
PaneProgram userShell(const PaneLaunchRequest& request, const PaneLaunchContext& context,
                      bool integrationWish, PaneLaunch& out) {
    std::string shell = context.loginShell;
    if (!isExecutableFile(shell)) {
        std::string fallback = fallbackShellPath();
        out.shellWarning = "The shell “" + shell + "” cannot be started; this pane runs " +
                           fallback + " instead.";
        shell = fallback;
    }
    auto plan = TermSession::TerminalLaunch::shell(shell, context.applicationEnvironment,
                                                   integrationWish, std::nullopt);
    return {plan.executable,
            plan.arguments,
            plan.environment,
            request.directory ? request.directory : std::optional(context.homeFolder),
            false,
            plan.integrated};
}

// The QA profile's zsh in the profile's folder; a remote pane is refused. With the QA command
// suggestion on, its integration reports under an identifier of its own.
PaneProgram profileShell(const PaneLaunchRequest& request, const PaneLaunchContext& context,
                         bool integrationWish, const PaneLaunch& out) {
    if (request.remote) refuse(context);
    std::optional<std::string> reportID;
    if (out.commandSuggestionQAEnabled) {
        std::string id = lowered(makeUUID());
        id.erase(std::remove(id.begin(), id.end(), '-'), id.end());
        reportID = id;
    }
    auto plan = TermSession::TerminalLaunch::shell("/bin/zsh", context.profile->shellEnvironment(),
                                                   integrationWish, reportID);
    return {plan.executable,
            {"zsh", "-d", "-i"},
            plan.environment,
            context.profile->workingDirectory(request.directory),
            false,
            plan.integrated};
}

// An integrated local shell is offered the agent bridge: its token (and a valid proposal token
// the request carries) go into the launch; answers the broker's socket, none when not offered.
std::optional<std::string> offerAgentBridge(const PaneLaunchRequest& request,
                                            const PaneProgram& program,
                                            const SessionServices& services, PaneLaunch& out) {
    if (request.remote || request.editorLaunch || !program.integrated) return std::nullopt;
    auto socket = services.agentBrokerSocketPath();
    if (!socket) return std::nullopt;
    auto token = makeAgentToken();
    if (!token) return std::nullopt;
    out.terminalMCPToken = token;
    if (request.proposalToken && isValidProposalToken(*request.proposalToken))
        out.terminalMCPProposalToken = request.proposalToken;
    return socket;
}

// A local pane: the editor bridge, the pane's identity and typed-ssh support.
void addLocalPaneEnvironment(const PaneLaunchContext& context, const SessionServices& services,
                             const PaneLaunch& out, Environment& env) {
    for (const auto& [key, value] : services.editorShellEnvironment(env)) env[key] = value;
    env["OMBRY_PANE_ID"] = out.paneID;
    env["OMBRY_SESSION_ID"] = out.paneID;
    if (context.applyTypedSSHEnvironment) context.applyTypedSSHEnvironment(env, context);
}

// A remote pane: ssh (or the plan's program) in the pseudo-terminal.
void runRemoteProgram(const OmbryLibrary::SSHTarget& target, const SessionServices& services,
                      PaneProgram& program) {
    program.executable = target.plan ? target.plan->executable : "/usr/bin/ssh";
    program.arguments = target.arguments();
    program.integrated = false;
    if (!target.plan) {
        if (services.agentSourceIsCorsalis()) services.applyAgentSocket(program.environment);
    } else {
        target.plan->applyEnvironment(program.environment);
    }
}

// An editor pane runs the editor on its argument, with no pane identity.
void runEditorProgram(const EditorLaunch& editor, PaneProgram& program) {
    program.executable = editor.executable;
    program.arguments = {lastComponent(editor.executable), editor.argument};
    program.integrated = false;
    program.environment.erase("OMBRY_PANE_ID");
    program.environment.erase("OMBRY_SESSION_ID");
}

}  // namespace

PaneLaunch makePaneLaunch(const PaneLaunchRequest& request, const PaneLaunchContext& context) {
    const AbsentSessionServices absent;
    const SessionServices& services = context.services ? *context.services : absent;

    PaneLaunch out;
    out.historySessionID = makeUUID();
    out.paneID = lowered(makeUUID());
    out.isEditorPane = request.editorLaunch.has_value();
    auto ghost = context.applicationEnvironment.find("OMBRY_QA_GHOST_TEXT");
    out.commandSuggestionQAEnabled = context.profile && !request.remote &&
                                     ghost != context.applicationEnvironment.end() &&
                                     ghost->second == "1";

    const bool integrationWish =
        request.remote ? false : context.shellIntegrationDefault.value_or(true);
    PaneProgram& program = out.program;
    program = context.profile ? profileShell(request, context, integrationWish, out)
                              : userShell(request, context, integrationWish, out);
    Environment& env = program.environment;
    // Agent-bridge variables inherited from the application never reach a pane.
    for (auto name : agentBridgeVariables) env.erase(name);
    const std::optional<std::string> socketPath =
        offerAgentBridge(request, program, services, out);

    if (request.remote)
        runRemoteProgram(*request.remote, services, program);
    else
        addLocalPaneEnvironment(context, services, out, env);
    if (request.editorLaunch) {
        if (request.remote) refuse(context);
        runEditorProgram(*request.editorLaunch, program);
    }

    applyShellLocaleDefault(env, context.locale);
    if (socketPath) env["OMBRY_MCP_SOCKET"] = *socketPath;
    if (out.terminalMCPToken) env["OMBRY_MCP_TOKEN"] = *out.terminalMCPToken;
    if (out.terminalMCPProposalToken)
        env["OMBRY_MCP_PROPOSAL_TOKEN"] = *out.terminalMCPProposalToken;
    program.requiresWorkingDirectory = request.requiresWorkingDirectory;
    return out;
}

}  // namespace TermMux
