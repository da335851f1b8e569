// The per-pane session factory's launch decisions, step by step, and the pane's identifiers.
#include "TermMux/launch/PaneLaunch.h"

#include <uuid/uuid.h>

#include <algorithm>

#include "OmbryLibrary/agent/TerminalMCPBroker.h"
#include "OmbryLibrary/agent/TerminalMCPWire.h"
#include "TermMux/launch/PaneLaunchSteps.h"

namespace TermMux {

// Builds a pane's launch by passing one PaneLaunch through the steps in a fixed order:
// identifiers, shell, agent bridge, then the remote or editor program over the shell, and the last
// environment defaults. Later steps read what earlier ones left in the launch, so the order in
// makePaneLaunch matters.
std::string makeUUID() {
    uuid_t uuid;
    ::uuid_generate_random(uuid);
    // A UUID's text is 36 characters, and the terminating null makes 37.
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

namespace PaneLaunchSteps {

std::string lowered(std::string text) {
    // The unsigned char parameter keeps bytes above 127 from reaching tolower as negative values,
    // which is undefined.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

PaneLaunch identifiedLaunch(const PaneLaunchRequest& request, const PaneLaunchContext& context) {
    PaneLaunch launch;
    launch.historySessionID = makeUUID();
    launch.paneID = lowered(makeUUID());
    launch.isEditorPane = request.editorLaunch.has_value();
    auto ghost = context.applicationEnvironment.find("OMBRY_QA_GHOST_TEXT");
    // Needs a profile, a local pane and the variable set to exactly "1"; "true" or "01" leaves it
    // off.
    launch.commandSuggestionQAEnabled = context.profile && !request.remote &&
                                        ghost != context.applicationEnvironment.end() &&
                                        ghost->second == "1";
    return launch;
}

}  // namespace PaneLaunchSteps

PaneLaunch makePaneLaunch(const PaneLaunchRequest& request, const PaneLaunchContext& context) {
    using namespace PaneLaunchSteps;
    const AbsentSessionServices absent;
    const SessionServices& services = context.services ? *context.services : absent;

    PaneLaunch launch = identifiedLaunch(request, context);
    // The identifiers must be decided before this: the profile's shell reads
    // commandSuggestionQAEnabled, and the user's shell may leave a warning in the launch.
    launch.program = shellProgram(request, context, launch);
    // Offered on the shell's integration, before another program takes its place.
    const std::optional<std::string> socket = offerAgentBridge(request, services, launch);
    if (request.remote)
        runRemoteProgram(*request.remote, services, launch.program);
    else
        addLocalPaneEnvironment(context, services, launch, launch.program.environment);
    // Runs after the remote step, so a request with both a target and an editor still reaches the
    // refusal in here.
    if (request.editorLaunch) runEditorProgram(request, context, launch.program);
    finishEnvironment(context, socket, launch);
    launch.program.requiresWorkingDirectory = request.requiresWorkingDirectory;
    return launch;
}

}  // namespace TermMux
