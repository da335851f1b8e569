// The per-pane factory's view of this process: environment, user defaults, locale and shell.
#include "app/pane/PaneLaunchContext.h"

#include <cstdlib>

#include "TermMux/launch/CommandLineToolFolder.h"
#include "TermSession/session/TerminalLaunch.h"
#include "app/profile/AppDefaults.h"
#include "app/profile/AppValidationProfile.h"
#include "app/remote/RemoteConnector.h"

namespace Ombry {

// Fills a launch context with what this process knows, from its environment and user defaults to
// the login shell. The application's two rules are set apart from that, last, so they can also be
// put on a context made elsewhere. The refuse rule does not return: it throws.
void applyApplicationLaunchRules(TermMux::PaneLaunchContext& context) {
    context.applyTypedSSHEnvironment = &RemoteConnector::applyTypedSSHEnvironment;
    context.refuse = [] { throw AppValidationProfile::Failure(); };
}

TermMux::PaneLaunchContext currentPaneLaunchContext(const TermMux::SessionServices* services) {
    auto& defaults = AppDefaults::shared();
    TermMux::PaneLaunchContext context;
    context.applicationEnvironment = processEnvironment();
    context.profile = AppValidationProfile::active();
    context.shellIntegrationDefault = defaults.boolean("shellIntegration");
    context.wrapTypedSSHDefault = defaults.boolean("remote.wrapTypedSSH");
    context.remoteShellIntegrationDefault = defaults.boolean("remote.shellIntegration");
    // Read from the copy in the context, so applicationEnvironment must be filled first.
    context.locale = TermMux::ShellLocale::ofEnvironment(context.applicationEnvironment);
    context.loginShell = TermSession::TerminalLaunch::loginShellPath();
    const char* home = std::getenv("HOME");
    // getenv answers null for an unset variable, which a string cannot be built from; HOME="" also
    // gives "/".
    context.homeFolder = home && *home ? home : "/";
    if (auto folder = TermMux::commandLineToolFolder())
        context.commandLineToolFolder = folder->string();
    context.services = services;
    applyApplicationLaunchRules(context);
    return context;
}

}  // namespace Ombry
