// The per-pane factory's view of this process: environment, user defaults, locale and shell.
#include <cstdlib>

#include "TermSession/session/TerminalLaunch.h"
#include "app/editor/EditorSessionServices.h"
#include "app/profile/AppValidationProfile.h"
#include "app/session/OmbrySessionLaunch.h"
#include "app/settings/AppDefaults.h"

namespace Ombry {

// Nothing is cached here: each call asks the defaults, environment and locale again, so a context
// made earlier keeps its old values.
PaneLaunchContext currentPaneLaunchContext() {
    auto& defaults = AppDefaults::shared();
    PaneLaunchContext context;
    context.applicationEnvironment = processEnvironment();
    context.profile = AppValidationProfile::active();
    context.shellIntegrationDefault = defaults.boolean("shellIntegration");
    context.wrapTypedSSHDefault = defaults.boolean("remote.wrapTypedSSH");
    context.remoteShellIntegrationDefault = defaults.boolean("remote.shellIntegration");
    context.locale = ShellLocale::current();
    context.loginShell = TermSession::TerminalLaunch::loginShellPath();
    const char* home = std::getenv("HOME");
    // An unset HOME and an empty one both give the root folder, so homeFolder is never an empty
    // string.
    context.homeFolder = home && *home ? home : "/";
    // Without a folder the field keeps its default value.
    if (auto folder = commandLineToolFolder()) context.commandLineToolFolder = folder->string();
    // A pointer to the shared object, which the context does not own.
    context.services = &EditorSessionServices::shared();
    return context;
}

}  // namespace Ombry
