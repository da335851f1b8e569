// Which program runs in a pane and in which folder: the user's shell or the QA profile's zsh,
// then ssh or the editor in its place.
#include <unistd.h>

#include <algorithm>

#include "TermMux/launch/PaneLaunch.h"
#include "TermMux/launch/PaneLaunchSteps.h"
#include "TermSession/session/TerminalLaunch.h"

namespace TermMux {
namespace {

// Chooses the pane's program in two stages. shellProgram makes a complete PaneProgram from the
// profile's zsh or the user's shell, then runRemoteProgram or runEditorProgram overwrites its
// executable and arguments and clears the integrated flag, while the folder and most of the
// environment stay as the shell had them. Requests that cannot be combined end in refuse, which
// throws.
bool isExecutableShell(const std::string& path) {
    return !path.empty() && path.front() == '/' && ::access(path.c_str(), X_OK) == 0;
}

// "/usr/bin/vim" gives "vim"; a name without a slash is returned whole.
std::string lastComponent(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The callback is expected to throw; the second throw covers an unset callback or one that
// returns, so callers need no code after the call.
[[noreturn]] void refuse(const PaneLaunchContext& context) {
    if (context.refuse) context.refuse();
    throw PaneLaunchRefused();
}

PaneProgram userShell(const PaneLaunchRequest& request, const PaneLaunchContext& context,
                      bool integrationWish, PaneLaunch& launch) {
    std::string shell = context.loginShell;
    // An empty or relative login shell also counts as unusable, since the check asks for a leading
    // slash.
    if (!isExecutableShell(shell)) {
        std::string fallback = fallbackShellPath();
        // Composed before shell is overwritten, because the text names the shell that failed.
        launch.shellWarning =
            "The shell “" + shell + "” cannot be started; this pane runs " + fallback + " instead.";
        shell = fallback;
    }
    auto plan = TermSession::TerminalLaunch::shell(shell, context.applicationEnvironment,
                                                   integrationWish, std::nullopt);
    // The values follow the field order of PaneProgram. The false is requiresWorkingDirectory,
    // which makePaneLaunch fills in from the request at the end.
    return {plan.executable,
            plan.arguments,
            plan.environment,
            request.directory ? request.directory : std::optional(context.homeFolder),
            false,
            plan.integrated};
}

// With the QA command suggestion on, its integration reports under an identifier of its own.
PaneProgram profileShell(const PaneLaunchRequest& request, const PaneLaunchContext& context,
                         bool integrationWish, const PaneLaunch& launch) {
    // Refused before the profile's environment or folder is asked for.
    if (request.remote) refuse(context);
    std::optional<std::string> reportID;
    if (launch.commandSuggestionQAEnabled) {
        std::string id = PaneLaunchSteps::lowered(makeUUID());
        // Without its four hyphens the 36-character UUID becomes 32 hexadecimal digits.
        id.erase(std::remove(id.begin(), id.end(), '-'), id.end());
        reportID = id;
    }
    auto plan = TermSession::TerminalLaunch::shell("/bin/zsh", context.profile->shellEnvironment(),
                                                   integrationWish, reportID);
    // The arguments are fixed here and the plan's own are not used; executable, environment and
    // integration flag still come from the plan. workingDirectory may throw the profile's refusal.
    return {plan.executable,
            {"zsh", "-d", "-i"},
            plan.environment,
            context.profile->workingDirectory(request.directory),
            false,
            plan.integrated};
}

}  // namespace

std::string fallbackShellPath() {
    // /bin/sh is the last resort and is returned without a check.
    return isExecutableShell("/bin/zsh") ? "/bin/zsh" : "/bin/sh";
}

namespace PaneLaunchSteps {

PaneProgram shellProgram(const PaneLaunchRequest& request, const PaneLaunchContext& context,
                         PaneLaunch& launch) {
    // A remote pane starts without integration whatever the setting says; for a local one an unset
    // default means on.
    const bool integrationWish =
        request.remote ? false : context.shellIntegrationDefault.value_or(true);
    return context.profile ? profileShell(request, context, integrationWish, launch)
                           : userShell(request, context, integrationWish, launch);
}

void runRemoteProgram(const OmbryLibrary::SSHTarget& target, const SessionServices& services,
                      PaneProgram& program) {
    program.executable = target.plan ? target.plan->executable : "/usr/bin/ssh";
    program.arguments = target.arguments();
    program.integrated = false;
    if (!target.plan) {
        // Plain ssh has the agent socket applied only under this setting; a target with a plan
        // changes the environment itself instead.
        if (services.agentSourceIsCorsalis()) services.applyAgentSocket(program.environment);
    } else {
        target.plan->applyEnvironment(program.environment);
    }
}

void runEditorProgram(const PaneLaunchRequest& request, const PaneLaunchContext& context,
                      PaneProgram& program) {
    // Checked before editorLaunch is dereferenced; the caller must have made sure that it is set.
    if (request.remote) refuse(context);
    const EditorLaunch& editor = *request.editorLaunch;
    program.executable = editor.executable;
    // The first argument is argv[0]: "/usr/bin/vim" on "notes.txt" runs with "vim", "notes.txt".
    program.arguments = {lastComponent(editor.executable), editor.argument};
    program.integrated = false;
    // addLocalPaneEnvironment has already set both for this local pane, so they have to be removed
    // after it.
    program.environment.erase("OMBRY_PANE_ID");
    program.environment.erase("OMBRY_SESSION_ID");
}

}  // namespace PaneLaunchSteps
}  // namespace TermMux
